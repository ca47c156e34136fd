// Panel temperatures as the engine judges them, the heating state machine
// (once a second) and the wide-temperature waveform mode (every idle step).
#include <memory>

#include "core/dfi_ovra_log.h"
#include "core/tDisplayConfig.h"
#include "core/tParam.h"
#include "refresh/pk_platform.h"

namespace {

// Reading that marks a panel without a measurement. meanDisplayTemp skips it, and returns it when
// no active panel was measured.
constexpr double kNotMeasured = 120.0;
// Any active panel above this counts as over-temperature. An unmeasured panel at 120 always
// exceeds it.
constexpr double kOverTemperature = 30.0;
// Longest heating run, in seconds. After that the run is stopped as timed out.
constexpr unsigned kHeatingRun_s = 120;
// Seconds to wait after a heating timeout or an unknown state before heating may start again.
constexpr int kHeatingPause_s = 25;
// Seconds each switch to normal or wide waveforms holds before a temperature-driven switch may
// follow.
constexpr unsigned kWtwfHold_s = 10;
constexpr int kWideTempEnter = 0;  // below: wide-temperature waveforms
constexpr int kWideTempLeave = 2;  // at or above on every panel: back to normal
// Temperature offset handed to the library with the wide-temperature waveform files. Normal files
// get 0.
constexpr int kWideTempOffset = 20;

} // namespace

// Returns false when any active port reads below p.minTemp. Inactive ports are ignored, and an
// unmeasured port (120) always passes.
bool pk_platform::tempValid() {
    tUpdateParameter p;
    if (methods_->getUpdateParameter) methods_->getUpdateParameter(&p);
    tEpdcConfig cfg;
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&cfg);
    double t[4];
    readTemperatures(t);
    for (int port = 0; port < 4; ++port)
        if (cfg.port[port].active && t[port] < p.minTemp) return false;
    return true;
}

// Sufficient only when every active port reaches threshold. For example, threshold 5 with ports at
// 3 and 8 gives false. *overTemperature is only ever set to true here, so callers must start it at
// false.
bool pk_platform::tempSufficient(int threshold, bool* overTemperature) {
    tEpdcConfig cfg;
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&cfg);
    double t[4];
    readTemperatures(t);
    bool sufficient = true;
    for (int port = 0; port < 4; ++port) {
        if (!cfg.port[port].active) continue;
        if (t[port] < threshold) sufficient = false;
        // An unmeasured panel (120) counts as over-temperature for the
        // heating but never holds an update back.
        if (overTemperature && t[port] > kOverTemperature) *overTemperature = true;
    }
    return sufficient;
}

// Each reading is truncated before summing. For example, 20.7 and 21.9 give (20 + 21) / 2 = 20.
int pk_platform::meanDisplayTemp() {
    tEpdcConfig cfg;
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&cfg);
    double t[4];
    readTemperatures(t);
    int sum = 0, count = 0;
    for (int port = 0; port < 4; ++port) {
        if (!cfg.port[port].active || t[port] == kNotMeasured) continue;
        sum += static_cast<int>(t[port]);
        ++count;
    }
    return count ? sum / count : static_cast<int>(kNotMeasured);
}

void pk_platform::heatingSwitch(bool on) {
    if (methods_->heating_enable) methods_->heating_enable(on);
}

void pk_platform::stateMachineHeating() {
    tUpdateParameter p;
    if (methods_->getUpdateParameter) methods_->getUpdateParameter(&p);
    // While waveform switching runs (normal or wide), heating is forced off and temperature always
    // counts as sufficient, so updates are never held back for heating.
    if (wtwfModeEnabled()) {
        if (heatingState_.load() != HEATING_OFF) {
            heatingState_.store(HEATING_OFF);
            heatingSwitch(false);
        }
        tempSufficientFlag_.store(true);
        return;
    }
    const int updateTemp = p.updateTemp;
    // A panel below minTemp switches heating off in any state. Any running timer is left
    // untouched.
    if (!tempValid()) {
        heatingState_.store(HEATING_OFF);
        heatingSwitch(false);
        return;
    }
    bool over = false;
    switch (heatingState_.load()) {
    case HEATING_ON: {
        // With permanent heating, the heater stops 4 degrees above updateTemp but starts only
        // below updateTemp + 1. For example, with updateTemp 10 it starts while a panel is under
        // 11 and stops once all reach 14.
        const bool sufficient = tempSufficient(p.permanentHeating ? updateTemp + 4 : updateTemp, &over);
        if (over) {
            // overTemperature_ latches, so each journal entry is written once per over-temperature
            // episode.
            if (!overTemperature_) {
                overTemperature_ = true;
                journal("overtemperature recognized", 1, 1);
            }
            heatingSwitch(false);
            heatingState_.store(HEATING_OFF);
            break;
        }
        if (overTemperature_) {
            journal("overtemperature gone", 1, 2);
            overTemperature_ = false;
        }
        // The timeout is checked before sufficiency, so a run that hits its limit never enters
        // balancing. The pause timer it sets blocks the OFF branch from restarting.
        if (heatingTimer_.timeoutOccured()) {
            heatingTimer_.clear();
            dfi_ovra_log("plat: heating timed out (wait at least %d seconds before heating again)", kHeatingPause_s);
            journal("heating timeout occured", 1, 1);
            heatingState_.store(HEATING_OFF);
            heatingSwitch(false);
            heatingTimer_.setTimeout(kHeatingPause_s);
        } else if (sufficient) {
            footer("deactivate heating");
            heatingSwitch(false);
            // The heater stays off for balanceTime before updates are allowed, letting the panels
            // even out.
            heatingTimer_.setTimeout(p.balanceTime);
            dfi_ovra_log("plat: stop heating, start balancing");
            heatingState_.store(HEATING_BALANCING);
        }
        break;
    }
    // tempSufficientFlag_ turns true only after balancing, not when heating stops.
    case HEATING_BALANCING:
        if (heatingTimer_.timeoutOccured()) {
            heatingTimer_.clear();
            dfi_ovra_log("plat: balancing finished");
            tempSufficientFlag_.store(true);
            heatingSwitch(false);
            heatingState_.store(HEATING_OFF);
        }
        break;
    case HEATING_OFF: {
        const bool sufficient = tempSufficient(p.permanentHeating ? updateTemp + 1 : updateTemp, &over);
        // With permanent heating, the flag reflects the raised threshold, updateTemp + 1.
        tempSufficientFlag_.store(sufficient);
        if (over) {
            if (!overTemperature_) {
                overTemperature_ = true;
                journal("overtemperature recognized", 1, 1);
                // In the OFF state the heater is switched off only when over-temperature is first
                // seen.
                heatingSwitch(false);
            }
            break;
        }
        if (overTemperature_) {
            journal("overtemperature gone", 1, 2);
            overTemperature_ = false;
        }
        // Without permanent heating, heating starts only while the engine is in
        // STATE_CHECK_TEMPERATURE.
        if (sufficient || (!p.permanentHeating && state_.load() != STATE_CHECK_TEMPERATURE)) {
            heatingSwitch(false);
            break;
        }
        // Any timer still set blocks a restart until it expires. This covers a timeout pause, or a
        // run timer left over from an over-temperature or minTemp stop.
        if (heatingTimer_.initialized()) {
            if (!heatingTimer_.timeoutOccured()) break;
            heatingTimer_.clear();
            dfi_ovra_log("plat: wait for reactivating heating finished");
        }
        heatingState_.store(HEATING_ON);
        dfi_ovra_log("plat: activate heating");
        footer("activate heating");
        heatingSwitch(true);
        heatingTimer_.setTimeout(kHeatingRun_s);
        break;
    }
    // Unknown states fall back to OFF with the same pause as a timeout.
    default:
        heatingState_.store(HEATING_OFF);
        heatingSwitch(false);
        heatingTimer_.setTimeout(kHeatingPause_s);
        break;
    }
}

bool pk_platform::wtwfModeEnabled() const {
    const teWtwfState s = wtwfState_.load();
    return s == WTWF_NORMAL || s == WTWF_WIDE;
}

tString pk_platform::wtwfStateName(int32_t state) {
    switch (state) {
    case WTWF_DEACTIVATED: return "deactivated";
    case WTWF_NORMAL: return "normal wf";
    case WTWF_WIDE: return "wide temp wf";
    default: return "invalid";
    }
}

// Runs every idle step. With useWtwf cleared, WIDE first returns to NORMAL so the normal waveforms
// are reloaded, then DEACTIVATED follows on a later step. Wide mode starts when any active port is
// below 0 and ends when all reach 2, each only after the hold time.
void pk_platform::stateMachine_wtwf() {
    tBasicConfig basic;
    if (methods_->getBasicConfig) methods_->getBasicConfig(&basic);
    switch (wtwfState_.load()) {
    case WTWF_DEACTIVATED:
        if (basic.useWtwf) wtwf_changeState(WTWF_NORMAL);
        break;
    case WTWF_NORMAL:
        if (!basic.useWtwf)
            wtwf_changeState(WTWF_DEACTIVATED);
        else if (!tempSufficient(kWideTempEnter, nullptr) && wtwfTimer_.timeoutOccured())
            wtwf_changeState(WTWF_WIDE);
        break;
    case WTWF_WIDE:
        // Turning the feature off leaves wide mode without waiting for the hold timer.
        if (!basic.useWtwf)
            wtwf_changeState(WTWF_NORMAL);
        else if (tempSufficient(kWideTempLeave, nullptr) && wtwfTimer_.timeoutOccured())
            wtwf_changeState(WTWF_NORMAL);
        break;
    }
}

// Entering NORMAL or WIDE restarts the hold timer, clears the framebuffer cache and loads the
// matching waveforms. DEACTIVATED keeps whichever waveforms were loaded last.
void pk_platform::wtwf_changeState(int32_t next) {
    dfi_ovra_log("luB3: wtwf_changeState");
    dfi_ovra_log("plat: wtwf transition '%s' --> '%s'", wtwfStateName(wtwfState_.load()).c_str(),
                 wtwfStateName(next).c_str());
    switch (next) {
    case WTWF_NORMAL:
    case WTWF_WIDE:
        wtwfTimer_.setTimeout(kWtwfHold_s);
        wtwfState_.store(static_cast<teWtwfState>(next));
        // What the cache holds was rendered for the other waveforms.
        if (methods_->clearFramebuffer) methods_->clearFramebuffer();
        setWaveforms(next == WTWF_WIDE);
        break;
    case WTWF_DEACTIVATED:
        wtwfState_.store(WTWF_DEACTIVATED);
        break;
    default:
        dfi_ovra_log("plat: invalid wtwf transition (%d)", next);
        wtwfState_.store(WTWF_DEACTIVATED);
        break;
    }
}

// Does nothing if the display configuration cannot be copied or has no selected hardware.
// Otherwise each of the four ports gets its wide file (offset 20, id 1) or its normal file (offset
// 0, id -1). setWaveFormFile skips ports whose file is missing.
void pk_platform::setWaveforms(bool wide) {
    tEpdcConfig cfg;
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&cfg);
    auto display = std::make_unique<tDisplayConfig>();
    if (!methods_->dispCfg_getCopy || !methods_->dispCfg_getCopy(display.get())) return;
    if (!display->selectedHwConfig()) return;
    for (uint8_t port = 0; port < 4; ++port) {
        if (wide)
            setWaveFormFile(port, cfg.port[port].wtwfWaveform, kWideTempOffset, 1);
        else
            setWaveFormFile(port, cfg.port[port].waveform, 0, -1);
    }
}
