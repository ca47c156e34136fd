/*
 * Keeps the auxiliary controller in step with the configuration and tracks what it reports.
 * auxCntrl_configureProximity compares the current aux settings with the last copy it sent, kept
 * in auxSent_ under auxSentLock_, and pushes the proximity, dusk-till-dawn and power-calibration
 * settings only on a change or when forced. auxCntrl_onDeviceReady forces that push each time the
 * module is ready and reads the host restart count only the first time. The module's fuse word is
 * stored in auxFuseWord_: fusesValid logs each check and journals each distinct bad word once,
 * while fuseNote gives a silent footer text. The rest are single-call facades.
 */
#include "aux/pk_auxCntrl.h"
#include "controller/pk_proxy.h"
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"

namespace {

// The fuse bytes the board's module must carry (low, high, extended, lock).
constexpr uint32_t kBoardFuseWord = 0xFFD9FFFFu;

// Compares field by field, including all MASTER_COUNT entries of validMasters. A setting left out
// of this list would never trigger an update by itself.
bool sameSettings(const tAuxControl& a, const tAuxControl& b) {
    for (int i = 0; i < tAuxControl::MASTER_COUNT; ++i)
        if (a.validMasters[i] != b.validMasters[i]) return false;
    return a.opMode == b.opMode && a.onTime_s == b.onTime_s && a.rangeOffset == b.rangeOffset &&
           a.minRange == b.minRange && a.proxyRate == b.proxyRate && a.considerProxyRate == b.considerProxyRate &&
           a.offVoltage == b.offVoltage && a.onVoltage == b.onVoltage && a.pwmRatio == b.pwmRatio &&
           a.fromDuskTillDawn == b.fromDuskTillDawn && a.role == b.role && a.dataRate == b.dataRate &&
           a.channelMask == b.channelMask && a.panId == b.panId && a.scanTime_ms == b.scanTime_ms &&
           a.sleepTime_ms == b.sleepTime_ms && a.authSeq == b.authSeq && a.traceLevel == b.traceLevel;
}

} // namespace

void pk_proxy::auxCntrl_configureProximity(bool force) {
    pk_proxy* p = pProxy_save.load();
    if (!p) return;
    tAuxControl cfg;
    auxCntrl_getCfg(&cfg);
    {
        std::lock_guard<std::mutex> l(p->auxSentLock_);
        // The first call compares against a default-constructed tAuxControl. A configuration equal
        // to those defaults is therefore sent only when forced.
        if (!p->auxSent_) p->auxSent_ = std::make_unique<tAuxControl>();
        const bool changed = !sameSettings(cfg, *p->auxSent_);
        if (!changed && !force) return;
        if (changed) dfi_ovra_log("prxy: aux cntrl settings changed, update them");
        if (force) dfi_ovra_log("prxy: force aux cntrl settings update");
        *p->auxSent_ = cfg;
    }
    tGlobalPosition position;
    int16_t offset1 = 0, offset2 = 0;
    uint16_t factor1 = 0, factor2 = 0;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        c.position_get(&position);
        offset1 = c.bid_getCurrentOffset_mA();
        offset2 = c.bid_getCurrentOffset2_mA();
        factor1 = c.bid_getCurrentFaktor_m();
        factor2 = c.bid_getCurrentFaktor2_m();
    });
    // opMode 0 gives 0 and opMode 1 gives 255; any other mode uses the configured onTime_s, so
    // opMode 2 with onTime_s 30 sends 30.
    const uint8_t onTime = cfg.opMode == 0 ? 0 : cfg.opMode == 1 ? 255 : cfg.onTime_s;
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) {
        a.configureProximity(onTime, cfg.rangeOffset, cfg.opMode, cfg.onVoltage, cfg.offVoltage, cfg.proxyRate,
                             cfg.considerProxyRate, cfg.minRange, cfg.pwmRatio);
        a.configureFromDuskTillDawn(cfg.fromDuskTillDawn, position.latitude, position.longitude);
        // The signed offsets are passed as uint16_t, so an offset of -5 mA arrives as 65531.
        a.configurePowerCalibration(uint16_t(offset1), uint16_t(offset2), factor1, factor2);
    });
}

void pk_proxy::auxCntrl_onDeviceReady() {
    pk_proxy* p = pProxy_save.load();
    if (!p) return;
    auxCntrl_configureProximity(true);
    // exchange returns the previous flag, so only the first ready notification reads the restart
    // count and turns debug mode off.
    if (p->auxRestartCountRead_.exchange(true)) return;
    uint16_t count = 1;
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) {
        // If the module cannot report the count it stays 1, which still journals an event below.
        if (!a.hostRestartCount(count)) count = 1;
        a.activateDebugMode(false);
    });
    dfi_ovra_log("prxy: starting host need %u restart attempts", unsigned(count));
    if (count != 0) {
        tStringList sub{tString::fromUInt(count) + " additional attemp(s) "};
        events_addEvent_("aux controller need multiple attemps to start host", 1, 1, &sub, tString());
    }
}

bool pk_proxy::auxCntrl_onNotifyFuseConfig(uint32_t word) {
    pk_proxy* p = pProxy_save.load();
    // With no controller the fuse report is accepted as valid.
    if (!p) return true;
    p->auxFuseWord_ = word;
    return fusesValid(nullptr);
}

bool pk_proxy::fusesValid(uint32_t* out) {
    pk_proxy* p = pProxy_save.load();
    // A missing controller reads as word 0, which never equals kBoardFuseWord and so is reported
    // invalid.
    const uint32_t word = p ? p->auxFuseWord_.load() : 0;
    if (out) *out = word;
    if (word == kBoardFuseWord) {
        dfi_ovra_log("prxy: fuses valid");
        return true;
    }
    const tString text = tString::sprintfmt("0x%08X", word);
    dfi_ovra_log("prxy: fuses invalid (%s)", text.c_str());
    // Pages ask on every view: the journal gets each bad word once.
    if (p && p->auxFuseJournaled_.exchange(word) != int64_t(word))
        events_addEvent_("invalid fuse configuration (" + text + ")", 1, 0, nullptr, tString());
    return false;
}

// The footer asks every second: no log line and no journal entry here (the
// fuse callback journals a bad word once), and no note before the module
// has reported a word at all.
tString pk_proxy::fuseNote() {
    pk_proxy* p = pProxy_save.load();
    const uint32_t word = p ? p->auxFuseWord_.load() : 0;
    // Word 0 means the module has not reported yet, so it gives no note; a matching word also
    // gives an empty note.
    return word == 0 || word == kBoardFuseWord ? tString() : tString("invalid fuse configuration");
}

void pk_proxy::auxCntrl_debugMode(bool on) {
    dfi_ovra_log("prxy: activate proxy debug mode (%s)", on ? "true" : "false");
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) { a.activateDebugMode(on); });
}

// Returns false with a log line when the controller or its aux controller is missing; otherwise
// the test result comes from the aux controller.
bool pk_proxy::auxCntrl_test_i2c(uint8_t address) {
    pk_proxy* p = pProxy_save.load();
    pk_auxCntrl* aux = p ? p->auxCntrl_.get() : nullptr;
    if (!aux) {
        dfi_ovra_log("prxy: invalid aux controller, can't start i2c test");
        return false;
    }
    return aux->test_i2c(address);
}

uint64_t pk_proxy::luRadio_getOwnWirelessInterfaceAddress() {
    return reach(&pk_proxy::auxCntrl_, uint64_t(0),
                 [](pk_auxCntrl& a) { return a.getOwnWirelessInterfaceAddress(); });
}

bool pk_proxy::luRadio_getConnectedInterface(unsigned index, tRfInterface* out) {
    // A null out returns false before any lock is taken.
    return out && reach(&pk_proxy::auxCntrl_, false,
                        [&](pk_auxCntrl& a) { return a.getConnectedInterface(index, *out); });
}

bool pk_proxy::illumination_activate(uint16_t duration_s) {
    return reach(&pk_proxy::auxCntrl_, false,
                 [&](pk_auxCntrl& a) { return a.task_activateIlluminationWithTimeout(duration_s); });
}
