// The sleep road's device events: announcing the sleep to the server,
// going to sleep with a wake-up order, and the environment record.
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "dab/dab_metrics.h"
#include "core/pk_log.h"
#include "core/pk_statistics.h"
#include "core/pk_sys.h"
#include "environment_record.h"
#include "event_args.h"
#include "aux/pk_auxCntrl.h"
#include "facade.h"
#include "refresh/pk_platform.h"
#include "wakeup.h"

using ovra::eventArg;
using ovra::eventNumber;

// In the low-power case, argument 0 plus kWakeVoltageMargin_mV is the wake voltage. For example,
// "11800" becomes 11800 + kWakeVoltageMargin_mV.
void pk_proxy::onEv_announceSleep(const tStringList& args, bool lowPower) {
    // The server hears of the sleep first; its answer (or its silence)
    // raises the sleep event.  Without a link the sleep goes on at once.
    if (!lowPower) {
        // A false result means the server was not told. The sleep is then queued with the same
        // arguments, and argument 0 is taken as seconds.
        if (!notifyServerOfSleep(static_cast<uint32_t>(eventNumber(args, 0, 0)), false))
            addDeviceEvent(PK_EVENT_GO_TO_SLEEP, args);
        return;
    }
    const int64_t wakeVoltage = eventNumber(args, 0, 0) + ovra::kWakeVoltageMargin_mV;
    if (notifyServerOfSleep(static_cast<uint32_t>(wakeVoltage), true)) return;
    // The kPowerRelatedWakeup marker goes first so that onEv_goToSleep takes the voltage path with
    // the voltage in argument 1.
    addDeviceEvent(PK_EVENT_GO_TO_SLEEP,
                   tStringList{tString::fromUInt(ovra::kPowerRelatedWakeup), tString::fromInt(wakeVoltage)});
}

void pk_proxy::onEv_goToSleep(const tStringList& args) {
    dfi_ovra_log("prxy: finally goto sleep");
    // When the first argument equals the marker, the voltage is in argument 1. Otherwise the first
    // argument is the number of seconds until wake-up.
    const int64_t first = eventNumber(args, 0, 0);
    if (first == ovra::kPowerRelatedWakeup) {
        dfi_ovra_log("prxy: finally goto sleep (power related)");
        onEv_wakeupPower(static_cast<uint32_t>(eventNumber(args, 1, 0)), true);
    } else {
        dfi_ovra_log("prxy: finally goto sleep (time related)");
        onEv_wakeup(static_cast<uint32_t>(first), true);
    }
}

void pk_proxy::onEv_wakeup(uint32_t seconds, bool flag) {
    // The log shows both the requested and the corrected seconds, but only the corrected value
    // reaches the aux controller.
    dfi_ovra_log("prxy: wake up in %u seconds (modified: %u)", seconds, ovra::correctedWakeupSeconds(seconds));
    // The journal is saved unconditionally here, while statistics are saved only when saving is
    // not prohibited.
    saveJournal();
    if (!savingProhibited_.load()) {
        reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) {
            s.setWakeUpValues(seconds);
            s.save();
        });
    }
    tTime::sleep(150);
    reachVoid(&pk_proxy::auxCntrl_,
              [&](pk_auxCntrl& a) { a.wakeup(ovra::correctedWakeupSeconds(seconds), flag); });
}

void pk_proxy::onEv_wakeupPower(uint32_t mV, bool flag) {
    // With 0 mV the method returns before saving anything or arming a wake-up.
    if (mV == 0) return;
    dfi_ovra_log("prxy: wake up if sys voltage is greater than %u", mV);
    saveJournal();
    tTime::sleep(150);
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) { a.wakeupPower(mV, flag); });
}

void pk_proxy::onEv_environmentRecord() {
    tLogConfig config;
    getLogConfig(&config);
    if (!config.envLog) return;
    ovra::tEnvironmentInputs in;
    {
        // The values are copied under stateLock_, so the record's fields all come from one
        // snapshot of state_.
        tLockGuard guard(stateLock_, "");
        in.caseTemperature = state_.caseTemperature;
        in.humidity = state_.humidity_percent;
        in.voltage1_mV = state_.voltage1_mV;
        in.current1_mA = state_.current1_mA;
        in.voltage2_mV = state_.voltage2_mV;
        in.current2_mA = state_.current2_mA;
        in.cpuLoad_percent = state_.cpuLoad;
    }
    // Without a platform, the display temperature and heating keep their default values.
    reachVoid(&pk_proxy::platform_, [&](pk_platform& p) {
        in.displayTemperature = p.meanDisplayTemp();
        in.heating = p.deviceIsHeating();
    });
    in.mobileRssi_dBm = static_cast<int16_t>(mobile_rssi_dBm());
    in.deviceSerial = getDeviceSerial();
    dab_metrics_digital radio;
    dab_getMetrics(&radio);
    in.dabSnr = radio.snr;
    in.dabRssi = radio.rssi;
    in.appRam = getApplicationRam();
    const unsigned long total = pk_sys::ram_total();
    // The percentage stays at its default when the total is 0. Using 100ull keeps the product in
    // 64 bits; for example, 256 free of 1024 gives 25.
    if (total > 0) in.ramFree_percent = static_cast<uint8_t>(pk_sys::ram_free() * 100ull / total);
    const tstOvraLog record = ovra::environmentRecord(in);
    reachVoid(&pk_proxy::log_, [&](pk_log& l) { l.logEvent(&record); });
}
