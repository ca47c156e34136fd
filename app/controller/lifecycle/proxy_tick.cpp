// The controller's tick, once a second on the main thread: the per-second
// and per-minute duties and the outside commands.
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_fileList.h"
#include "core/pk_log.h"
#include "core/pk_statistics.h"
#include "core/pk_sys.h"
#include "facade.h"
#include "kt/clock.h"
#include "kt/tProcessState.h"
#include "pcdi/pk_customerDeviceInterface.h"
#include "network_supervision.h"
#include "power/pk_powerControl.h"
#include "refresh/pk_platform.h"
#include "pk_networkState.h"

// Returns false only when a soft off has been requested. By that point the heating check, the
// log-collector check and the LED handling have already run for this tick, while the time check,
// the per-minute and per-second duties, network supervision and messages are skipped.
bool pk_proxy::poll() {
    // Read once, before anything else, so the LED handling and the per-second duties act on the
    // same second change.
    const bool secondChanged = tim_secondChanged(lastSecond_);
    if (firstPoll_) {
        firstPoll_ = false;
        // The first-poll flag is cleared before the check, so the demo initialisation runs at most
        // once per instance, and only when the test-demo option is set.
        if (get_globalBool(CFG_BOOL_TEST_DEMO_KQ)) reachVoid(&pk_proxy::platform_, [](pk_platform& p) { p.demo_kqInit(); });
    }

    heating_check();

    // -1 means no log collection is running. When the recorded process is gone, the high-power
    // request taken for it is released and the marker reset, so the release happens only once.
    const int collector = logCollectionPid_.load();
    if (collector != -1 && !pk_sys::processRunning(collector, tString())) {
        leaveHighPowerMode(HIGH_POWER_LOG_COLLECTION);
        logCollectionPid_.store(-1);
    }

    doLedStuff(secondChanged);

    if (softOff_.load()) {
        dfi_ovra_log("prxy: soft off requested");
        return false;
    }

    tTime::checkForTimeChange();
    if (tim_minuteChanged(lastMinute_)) perMinute();
    if (secondChanged) perSecond();
    countHighPowerTime();
    superviseNetwork();
    checkMessages();
    return true;
}

// Runs on the tick that sees the minute change. It comes before the per-second duties of the same
// tick.
void pk_proxy::perMinute() {
    reachVoid(&pk_proxy::statistics_, [](pk_statistics& s) { s.incrementOperatingMinuteCounter(); });
    reachVoid(&pk_proxy::processState_, [](tProcessState& s) { s.refresh(); });
    checkPresentImages();
    refreshImgInfoList(false);
    auxCntrl_configureProximity(false);
}

void pk_proxy::countHighPowerTime() {
    const uint64_t highPower_ms =
        reach(&pk_proxy::powerControl_, uint64_t(0), [](pk_powerControl& p) { return p.highPowerModeActiveDuration(); });
    int16_t caseTemperature = 120;
    {
        tLockGuard guard(stateLock_, "");
        caseTemperature = state_.caseTemperature;
    }
    // Gathered before the statistics' lock is taken: both reach other
    // components, whose threads ask the statistics while holding their own.
    tSystemState state;
    getSystemState(&state);
    // Asking the heating state also ends a heating the engine did not ask
    // for; that happens only where the heating is counted.
    pk_statistics::Heating heating;
    // The heating is only queried while the statistics count it. Otherwise heating keeps its
    // defaults and the side effect described above does not happen.
    if (reach(&pk_proxy::statistics_, false, [](pk_statistics& s) { return s.countsHeating(); }))
        heating.on = heatingEnabled(&heating.first, &heating.second);
    reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) {
        s.poll_1s(caseTemperature, static_cast<long long>(highPower_ms), state, heating);
    });
}

// The config and file-list flags are each read under their own lock, and the notifications go out
// only after both locks are released. This way the customer interface is never called while a
// config or file-list lock is held.
void pk_proxy::perSecond() {
    sysState_updateLoadAndUpTimes();
    updateDisplayTemperature();

    bool configChanged = false;
    tString configStamp;
    tLogConfig logConfig;
    {
        tLockGuard guard(config_.lock, "");
        if (pk_config* config = config_.get()) {
            configChanged = config->configChanged();
            if (configChanged) configStamp = config->configChanged_timeStamp();
            // The log config is copied every second, whether or not anything changed, and pushed
            // to log_ below, outside the config lock.
            config->getLogConfig(&logConfig);
        }
    }
    bool filesChanged = false;
    tString filesStamp;
    {
        tLockGuard guard(fileList_.lock, "");
        if (pk_fileList* files = fileList_.get()) {
            filesChanged = files->configChanged();
            if (filesChanged) filesStamp = files->configChanged_timeStamp();
        }
    }
    if (configChanged) {
        dfi_ovra_log("prxy: cfg changed (%s)", configStamp.c_str());
        reachVoid(&pk_proxy::customerInterface_, [](pk_customerDeviceInterface& p) {
            p.notifyChange(pk_customerDeviceInterface::CHANGED_CONFIG);
        });
    }
    if (filesChanged) {
        dfi_ovra_log("prxy: file cfg changed (%s)", filesStamp.c_str());
        reachVoid(&pk_proxy::customerInterface_, [](pk_customerDeviceInterface& p) {
            p.notifyChange(pk_customerDeviceInterface::CHANGED_IMAGES);
        });
    }
    reachVoid(&pk_proxy::log_, [&](pk_log& l) { l.updateLogConfig(logConfig); });
    dm_stm();
    checkRealtime();
}

// Interface names and byte counters are copied while networkState_.lock is held, and the
// statistics are fed only after that lock is released, so the two locks are never held together.
// When there is no network state, the method returns early and no traffic is counted.
void pk_proxy::superviseNetwork() {
    tStringList names;
    std::vector<std::pair<uint64_t, uint64_t>> traffic;
    bool refreshed = false;
    {
        tLockGuard guard(networkState_.lock, "");
        pk_networkState* network = networkState_.get();
        if (!network) {
            dfi_ovra_log("prxy: no network state");
            return;
        }
        refreshed = network->refresh();
        tNetworkInterface interface;
        // The loop stops at the first index getInterfaceByIndex rejects. names and traffic grow
        // together, which keeps entry i of both lists describing the same interface.
        for (unsigned i = 0; network->getInterfaceByIndex(i, &interface); ++i) {
            names.push_back(interface.name());
            traffic.emplace_back(interface.txBytes(), interface.rxBytes());
        }
    }
    // The supervision is given whether the refresh succeeded and the wall time. Only REBOOT and
    // HELD_BACK lead to action here; any other result just falls through to traffic counting.
    const tNetworkSupervision::Action action =
        networkSupervision_->onRefresh(refreshed, kt::clock().wallSeconds());
    const unsigned failures = networkSupervision_->failures();
    if (action == tNetworkSupervision::REBOOT) {
        dfi_ovra_log("prxy: refreshing interfaces failed %u times consecutively, reboot", failures);
        addDeviceEvent(PK_EVENT_REBOOT,
                       tStringList{"refreshing interfaces failed " + tString::fromUInt(failures) +
                                   " times consecutively"});
    } else if (action == tNetworkSupervision::HELD_BACK) {
        const long long since =
            static_cast<long long>(networkSupervision_->sinceLastReboot(kt::clock().wallSeconds()));
        dfi_ovra_log("prxy: refreshing interfaces failed %u times consecutively, no reboot (last one %lld s ago)",
                     failures, since);
        tStringList sub{"last network reboot " + tString::fromInt(since) + " s ago"};
        events_addEvent_("network failure reboot held back", 1, 1, &sub, tString());
    }
    tLockGuard guard(statistics_.lock, "");
    if (pk_statistics* statistics = statistics_.get())
        for (size_t i = 0; i < names.size(); ++i)
            statistics->incrementTraffic(names[i], traffic[i].first, traffic[i].second);
}
