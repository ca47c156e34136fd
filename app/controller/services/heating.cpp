// Panel temperatures into the system state, once a second, and the
// heating switches.  The heating supplies 230 V on a real sign: every run
// is bounded by the engine and, independently, by the safety timer here.
#include "aux/pk_auxCntrl.h"
#include "core/dfi_ovra_log.h"
#include "core/ntc.h"
#include "core/pk_config.h"
#include "core/pk_statistics.h"
#include "core/tParam.h"
#include "facade.h"
#include "pk_gpio.h"
#include "refresh/pk_platform.h"

namespace {

// Each activation restarts this timer; heating_check switches off after it runs out.
constexpr int kHeatingSafety_s = 140;
// The value given for an analog reading of 0.
constexpr double kNotMeasured = 120.0;
enum { HEATING_12V = 0, HEATING_230V = 1 };

} // namespace

// The simulated-temperature flag or an ignored source takes the four configured test temperatures;
// the board source reads the four analog ports; any other source leaves the state as it was.
void pk_proxy::updateDisplayTemperature() {
    tEpdcConfig cfg;
    getEpdcConfig(&cfg);
    if (get_globalBool(CFG_BOOL_SIM_TEMP) || cfg.measTempSource == tEpdcConfig::TEMP_SOURCE_IGNORE) {
        setTempertureMeasureValues(get_globalInt(CFG_INT_TEST_TEMP_D1), get_globalInt(CFG_INT_TEST_TEMP_D2),
                                   get_globalInt(CFG_INT_TEST_TEMP_D3), get_globalInt(CFG_INT_TEST_TEMP_D4));
    } else if (cfg.measTempSource == tEpdcConfig::TEMP_SOURCE_BOARD) {
        setTempertureMeasureValues(getTempFromAnalogIn(0), getTempFromAnalogIn(1), getTempFromAnalogIn(2),
                                   getTempFromAnalogIn(3));
    }
}

// Does nothing while no proxy is stored.
void pk_proxy::setTempertureMeasureValues(double t0, double t1, double t2, double t3) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tEpdcConfig cfg;
    getEpdcConfig(&cfg);
    // "top display": one sensor, the second, stands for every panel.
    const double t[4] = {t0, t1, t2, t3};
    tLockGuard guard(proxy->stateLock_, "temperature");
    // With spreading 1 the second value stands for all four panels; otherwise each panel keeps its
    // own.
    for (int i = 0; i < 4; ++i) proxy->state_.panelTemperature[i] = cfg.measTempSpreading == 1 ? t1 : t[i];
}

double pk_proxy::getTempFromAnalogIn(uint8_t port) {
    // Ports map to channels: port 0 reads channel 1, port 2 channel 3; a port of 4 or more reads
    // channel 0.
    static const uint8_t kChannelOfPort[4] = {1, 0, 3, 2};
    const int raw = getAnalogInValue(port < 4 ? kChannelOfPort[port] : 0);
    // A reading of 0 is a sensor that is missing or cut off.
    if (raw == 0) return kNotMeasured;
    // Bits 4 to 11 of the reading go to the NTC table, e.g. 0x0A50 gives 0xA5.
    return OVRA_ntc_tempFromAnalog((raw >> 4) & 0xFF);
}

int pk_proxy::getAnalogInValue(uint8_t channel) {
    return reach(&pk_proxy::config_, 0, [&](pk_config& c) { return static_cast<int>(c.getAnalogInValue(channel)); });
}

// Off switches everything off; without a hardware config it also switches off.
void pk_proxy::heating_enable(bool on) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    if (!on) {
        heating_deactivateHeating();
        return;
    }
    tHwConfig hw;
    if (!getHwCfg(&hw)) {
        dfi_ovra_log("prxy: ERROR enable heating - can't get hw config to decide which heating");
        heating_deactivateHeating();
        return;
    }
    // Above revision 2 the heating type picks one supply (0 or 2: 12 V, 1: 230 V, anything else:
    // off); revision 2 or below switches on both.
    if (hw.baseRevision > 2) {
        if (hw.heatingType == 0 || hw.heatingType == 2) {
            dfi_ovra_log("prxy: enable heating (12V)");
            heating_activateHeating(HEATING_12V);
        } else if (hw.heatingType == 1) {
            dfi_ovra_log("prxy: enable heating (230V)");
            heating_activateHeating(HEATING_230V);
        } else {
            dfi_ovra_log("prxy: ERROR enable heating - invalid heating type");
            heating_deactivateHeating();
            return;
        }
    } else {
        dfi_ovra_log("prxy: enable heating (all)");
        heating_activateHeating(HEATING_12V);
        heating_activateHeating(HEATING_230V);
    }
    // The last heating time is stored only on a path that switched on.
    const auto now = static_cast<uint32_t>(tTime::nowUncritical());
    reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) { s.setLastHeating(now); });
}

void pk_proxy::heating_activateHeating(int kind) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    // An unknown kind switches everything off instead of picking a supply.
    if (kind != HEATING_12V && kind != HEATING_230V) {
        heating_deactivateHeating();
        return;
    }
    {
        tLockGuard guard(proxy->heatingSafetyLock_, "activate");
        // The timer restarts before the supply is switched, so each activation gives a full 140 s.
        proxy->heatingSafety_.setTimeout(kHeatingSafety_s);
    }
    bool on12V = false, on230V = false;
    {
        tLockGuard guard(proxy->heatingLock_, "activate");
        if (kind == HEATING_12V) proxy->heating12V_ = true;
        if (kind == HEATING_230V) proxy->heating230V_ = true;
        // The flags add up: 230 V after 12 V keeps both on; the snapshot is passed on because
        // switchHeating takes heatingLock_ itself.
        on12V = proxy->heating12V_;
        on230V = proxy->heating230V_;
    }
    proxy->switchHeating(on12V, on230V);
    reachVoid(&pk_proxy::auxCntrl_, [](pk_auxCntrl& a) { a.activateHeating(true); });
}

void pk_proxy::heating_deactivateHeating() {
    if (pk_proxy* proxy = pProxy_save.load()) proxy->switchHeatingOff();
}

// The pins are always driven off and the timer cleared; the log line and the aux notice come only
// when a flag was set, so repeated calls stay quiet.
void pk_proxy::switchHeatingOff() {
    switchHeating(false, false);
    {
        tLockGuard guard(heatingSafetyLock_, "deactivate");
        heatingSafety_.clear();
    }
    {
        tLockGuard guard(heatingLock_, "deactivate");
        if (!heating12V_ && !heating230V_) return;
        heating12V_ = false;
        heating230V_ = false;
    }
    dfi_ovra_log("prxy: deactivate heating");
    reachVoid(&pk_proxy::auxCntrl_, [](pk_auxCntrl& a) { a.activateHeating(false); });
}

// Writes both lines under the gpio lock and reads them back; success needs the write and both
// readbacks to match the request. Without a gpio it returns before touching the failure state.
void pk_proxy::switchHeating(bool on12V, bool on230V) {
    bool ok = false;
    bool is12V = false, is230V = false;
    {
        tLockGuard guard(gpio_.lock, "heating");
        pk_gpio* gpio = gpio_.get();
        if (!gpio) return;
        const bool written = gpio->heating_enable(on12V, on230V);
        is12V = gpio->get(gpio->lines().heating12V);
        is230V = gpio->get(gpio->lines().heating230V);
        ok = written && is12V == on12V && is230V == on230V;
    }
    {
        // The engine switches every second: a failure is told once for each
        // state asked for, not every second again.
        tLockGuard guard(heatingLock_, "switch");
        // The requested state as a number, e.g. 12 V on with 230 V off is 1, both on is 3, both
        // off is 0; after a success -1 lets the next failure of any state be told.
        const int asked = (on12V ? 1 : 0) | (on230V ? 2 : 0);
        const int toldBefore = heatingSwitchFailedFor_;
        heatingSwitchFailedFor_ = ok ? -1 : asked;
        if (ok || toldBefore == asked) return;
    }
    // A supply that does not follow its switch is a fault of the board the
    // service has to see, not only a log line.
    dfi_ovra_log("prxy: ERROR heating switch failed (12V: %s, reads %s; 230V: %s, reads %s)", on12V ? "on" : "off",
                 is12V ? "on" : "off", on230V ? "on" : "off", is230V ? "on" : "off");
    tStringList details{tString("12V requested ") + (on12V ? "on" : "off") + ", reads " + (is12V ? "on" : "off"),
                        tString("230V requested ") + (on230V ? "on" : "off") + ", reads " + (is230V ? "on" : "off")};
    events_addEvent_("heating switch failed", 1, 0, &details, tString());
}

// Clearing the timer under its lock means one expiry is reported and switched off only once.
void pk_proxy::heating_check() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    {
        tLockGuard guard(proxy->heatingSafetyLock_, "check");
        if (!proxy->heatingSafety_.initialized() || !proxy->heatingSafety_.timeoutOccured()) return;
        proxy->heatingSafety_.clear();
    }
    dfi_ovra_log("prxy: heating timed out, deactivate heating");
    events_addEvent_("heating was active for more than " + tString::fromInt(kHeatingSafety_s) +
                         " seconds, deactivated heating",
                     1, 1, nullptr, tString());
    heating_deactivateHeating();
}

bool pk_proxy::heatingEnabled(bool* on12V, bool* on230V) { return heatingEnabled_test(on12V, on230V, false); }

// Reports the flags, then: while the engine heats, any flag means enabled. Flags set without need
// count as on only for a test call; otherwise the heating is switched off, e.g. 12 V on with the
// engine not heating gives false after switching off.
bool pk_proxy::heatingEnabled_test(bool* on12V, bool* on230V, bool allowWithoutNeed) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    bool is12V = false, is230V = false;
    {
        tLockGuard guard(proxy->heatingLock_, "enabled");
        is12V = proxy->heating12V_;
        is230V = proxy->heating230V_;
    }
    if (on12V) *on12V = is12V;
    if (on230V) *on230V = is230V;
    const bool engineHeats = reach(&pk_proxy::platform_, false, [](pk_platform& p) { return p.deviceIsHeating(); });
    if (engineHeats) return is12V || is230V;
    if (!is12V && !is230V) return false;
    if (allowWithoutNeed) return true;
    dfi_ovra_log("heating should not be active, but it is, deactivate heating");
    heating_deactivateHeating();
    return false;
}
