// The state machine: entering a state and the handling of each state in a
// pass.
#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "mobile/pk_mobileControl.h"

namespace {
// Journal number passed with every entry this file writes.
constexpr int kJournalMobile = 4;
// The dial timeout starts at 40 s and grows by 5 s after each failed attempt. After 6 attempts (40
// + 45 + 50 + 55 + 60 + 65 = 315 s), the link is stopped.
constexpr unsigned kDialTimeoutStart_s = 40;
constexpr unsigned kDialTimeoutStep_s = 5;
constexpr unsigned kDialAttempts = 6;
// In idle, ppp0 is checked every 10 s, so three misses in a row mean about 30 s without the
// interface.
constexpr unsigned kPpp0Misses = 3;
} // namespace

// Arms the state timer and records the deadline in ms; state() uses that deadline to show the
// seconds left.
void pk_mobileControl::armStateTimeout(int64_t seconds) {
    stateTimeout_.setTimeout(seconds);
    stateDeadlineMs_ = tTime::sysTime_ms() + seconds * 1000;
}

void pk_mobileControl::modemPower(bool on) {
    if (callbacks_.enableMobileDevice) callbacks_.enableMobileDevice(on);
}

bool pk_mobileControl::ifacePresent(const char* name) const {
    return methods_ && methods_->networkInterfacePresent && methods_->networkInterfacePresent(name);
}

// The sub-event list is passed only when a sub-event is given; otherwise null is passed.
void pk_mobileControl::journal(const tString& text, uint8_t category, const tString& subEvent) {
    if (!methods_ || !methods_->events_addEvent_) return;
    tStringList sub;
    if (!subEvent.empty()) sub.push_back(subEvent);
    methods_->events_addEvent_(text, kJournalMobile, category, subEvent.empty() ? nullptr : &sub, tString());
}

// Gives 300 s for a known base revision up to 2. Otherwise it gives 25 s, also when the hardware
// config cannot be read.
int pk_mobileControl::hardwareRestartDelay() const {
    tHwConfig hw;
    const bool known = methods_ && methods_->getHwCfg && methods_->getHwCfg(&hw);
    return known && hw.baseRevision <= 2 ? 300 : 25;
}

// A non-empty event text replaces the reason and is journaled, with category 1 for errors and 2
// otherwise. The dialer is stopped and stopped is entered even if it already holds, which powers
// the modem off again and re-arms the restart timeout.
void pk_mobileControl::stopLink(tString reason, const tString& eventText, bool error) {
    if (!eventText.empty()) {
        reason = eventText;
        journal("connection stopped, " + eventText, error ? 1 : 2);
    }
    if (services_) services_->stopDialer();
    changeState(MS_STOPPED, reason);
}

void pk_mobileControl::changeState(int next, const tString& reason) {
    const int current = state_;
    // Only real changes are logged, except set pin, which logs each retry.
    if (next != current || next == MS_SET_PIN) {
        if (reason.empty())
            dfi_ovra_log("umts: %s -> %s", stateText(current), stateText(next));
        else
            dfi_ovra_log("umts: %s -> %s (reason: %s)", stateText(current), stateText(next), reason.c_str());
    }
    // pinRetries_ counts entries in a row: 0 on the first entry, and one more for each re-entry
    // from set pin itself.
    if (next == MS_SET_PIN) {
        // The procedure may enter another state itself; that one stands.
        pinRetries_ = current == MS_SET_PIN ? pinRetries_ + 1 : 0;
        state_ = MS_SET_PIN;
        pinProcedure();
        return;
    }
    enterState(next);
}

// The side effects run while state_ still holds the old state; the new state is assigned at the
// end.
void pk_mobileControl::enterState(int next) {
    const int current = state_;
    switch (next) {
    case MS_DEACTIVATED:
        // The modem is powered off only on the way in, so repeated deactivation passes do nothing.
        if (current != MS_DEACTIVATED) {
            dfi_ovra_log("umts: deactivate mobile connection");
            modemPower(false);
            deviceType_ = DT_UNKNOWN;
        }
        break;
    case MS_STOPPED:
        // The restart delay was chosen by the caller beforehand (2, 15 or 35 s, or the hardware
        // delay). When the timer expires, handleState re-enables the device.
        dfi_ovra_log("umts: disable umts device (for %u seconds)", restartDelay_);
        modemPower(false);
        deviceType_ = DT_UNKNOWN;
        armStateTimeout(restartDelay_);
        invalidateState();
        if (services_) services_->linkStopped();
        break;
    case MS_ENABLE_DEVICE:
        // The counters for one bring-up start over here. startTime_ holds the uptime now and
        // becomes the elapsed seconds once the devices are found.
        dialAttempts_ = 0;
        devicesFound_ = false;
        ppp0Misses_ = 0;
        deviceType_ = DT_UNKNOWN;
        dialTimeout_ = kDialTimeoutStart_s;
        startTime_ = tim_upTime_sec();
        if (enabled()) {
            resolveDevices();
            if (callbacks_.enableMobileDevice && callbacks_.enableMobileDevice(true))
                dfi_ovra_log("umts: umts device enabled (desired hw: data: '%s', cfg: '%s')", dataDevice().c_str(),
                             controlDevice().c_str());
            else
                dfi_ovra_log("umts: enable umts device failed");
            // Allows 80 s to find the devices. In uart mode the first probe waits 10 s, and
            // probing gives up after 70 s.
            armStateTimeout(80);
            uartGiveUp_.setTimeout(70);
            uartProbeDelay_.setTimeout(10);
        }
        break;
    case MS_WAIT_FOR_CARRIER:
        armStateTimeout(120);
        break;
    case MS_START_DAEMON:
        retrieveSignalQuality();
        // Without a data link, state_ is set first so that the nested change logs from this state.
        // The return keeps the idle state that the nested change entered.
        if (!dataLinkOn()) {
            state_ = next;
            changeState(MS_IDLE, "no data connection required");
            return;
        }
        // The attempt number is passed to the dialer, and the timeout armed here grows with each
        // retry.
        if (services_) services_->startDialer(dialAttempts_);
        armStateTimeout(dialTimeout_);
        break;
    case MS_START_CONNECTIONS:
        dialAttempts_ = 0;
        if (!dataLinkOn()) {
            state_ = next;
            changeState(MS_IDLE, "no data connection required");
            return;
        }
        // Allows 15 s for the connections to come up before moving to idle.
        armStateTimeout(15);
        break;
    // Pause turns the modem and dialer off and arms no timeout; it lasts until a pause-off
    // request.
    case MS_PAUSE:
        modemPower(false);
        deviceType_ = DT_UNKNOWN;
        if (services_) services_->stopDialer();
        break;
    case MS_IDLE:
        // In idle, ppp0 is first checked after 10 s. The signal timeout is 180 s in uart mode, or
        // the configured value otherwise.
        identityWanted_ = true;
        ppp0Timer_.setTimeout(10);
        signalTimeout_.setTimeout(useUart_ ? 180 : cfg_.sigQualityTimeout_s);
        break;
    default:
        break;
    }
    state_ = next;
}

void pk_mobileControl::handleState() {
    switch (state_) {
    case MS_DEACTIVATED:
        dfi_ovra_log("umts: activate mobile communication");
        changeState(MS_ENABLE_DEVICE, tString());
        break;
    case MS_STOPPED:
        // Leaves stopped only once the restart delay armed on entry has run out.
        if (stateTimeout_.timeoutOccured()) changeState(MS_ENABLE_DEVICE, "service was stopped");
        break;
    case MS_ENABLE_DEVICE: handleEnableDevice(); break;
    // Still being here after the pin procedure means the pin is done, so the machine goes on to
    // wait for carrier.
    case MS_SET_PIN: changeState(MS_WAIT_FOR_CARRIER, "set pin ready"); break;
    case MS_WAIT_FOR_CARRIER: handleWaitForCarrier(); break;
    case MS_START_DAEMON: handleStartDaemon(); break;
    case MS_START_CONNECTIONS:
        if (stateTimeout_.timeoutOccured())
            changeState(MS_IDLE, "connections running (check openvpn connection in idle state)");
        break;
    case MS_PAUSE:
    case MS_IDLE: idleDuties(); break;
    default: break;
    }
}

// Stays in this state, returning early, until both devices test fine or the 80 s timer runs out.
// In uart mode the port is probed after 10 s, first in slow mode and then in fast mode. If neither
// gets an OK, it waits until the 70 s give-up and then assumes the modem is there.
void pk_mobileControl::handleEnableDevice() {
    resolveDevices();
    const tString data = dataDevice(), control = controlDevice();
    if (!devicesFound_ && testDevice(data) && testDevice(control)) {
        if (useUart_) {
            if (!uartProbeDelay_.timeoutOccured()) return;
            if (atWaitOkSlow()) {
                dfi_ovra_log("umts: uart device is available, responded 'OK' in slow mode");
            } else if (atWaitOkFast()) {
                dfi_ovra_log("umts: uart device is available, responded 'OK' in fast mode");
            } else {
                if (!uartGiveUp_.timeoutOccured()) return;
                dfi_ovra_log("umts: uart device is available, assume device is online");
            }
        }
        if (dataLinkOn() && services_) services_->writeDialFile(data);
        // Turns the entry uptime into seconds taken: entered at 100 s uptime and found at 112 s
        // gives 12 s.
        startTime_ = tim_upTime_sec() - startTime_;
        dfi_ovra_log(useUart_ ? "umts: uart device is modem (auto, data: '%s', control: '%s', took: %lld s)"
                              : "umts: usb devices are available (auto, data: '%s', control: '%s', took: %lld s)",
                     data.c_str(), control.c_str(), static_cast<long long>(startTime_));
        if (useUart_) setBaudrate(3000000, tString());
        devicesFound_ = true;
        // Later stops restart after 15 s, now that the devices have answered.
        restartDelay_ = 15;
        changeState(MS_SET_PIN, "device ready, check sim pin");
        return;
    }
    if (!stateTimeout_.timeoutOccured()) return;
    // The devices were not found in time, so the hardware delay is waited before the next try.
    restartDelay_ = unsigned(hardwareRestartDelay());
    dfi_ovra_log("umts: devices should be: data: %s, cfg: %s", data.c_str(), control.c_str());
    changeState(MS_STOPPED, "devices not online, wait longer");
}

void pk_mobileControl::handleWaitForCarrier() {
    if (stateTimeout_.timeoutOccured()) {
        changeState(MS_STOPPED, "waiting for carrier timed out");
        return;
    }
    tString a;
    if (!atCommand(&a, "at+csq", 2000, true)) return;
    // A reply with no +csq, or with 99,99 (signal not known in the AT standard), means no carrier
    // yet. The next pass asks again, until the 120 s timeout.
    if (!a.contains("+csq") || a.strAfter("+csq").contains("99,99")) return;
    if (!checkDeviceType()) dfi_ovra_log("umts: error while retrieving device type");
    if (deviceType_ == DT_ME909S) setNetworkAuthentication();
    changeState(MS_START_DAEMON, "carrier detected");
}

void pk_mobileControl::handleStartDaemon() {
    if (stateTimeout_.timeoutOccured()) {
        dfi_ovra_log("umts: opening ppp iface timed out");
        retrieveSignalQuality();
        tMobileState m;
        getState(&m);
        dfi_ovra_log("umts: registration state is: %s (signal: %s)", m.regState_str(), m.condition());
        restartDelay_ = 35;
        // Each timeout lengthens the next dial wait by 5 s, and re-entering start daemon restarts
        // the dialer.
        dialTimeout_ += kDialTimeoutStep_s;
        if (++dialAttempts_ >= kDialAttempts) {
            dfi_ovra_log("umts: wvdial did not open a ppp interface within %u attempts", kDialAttempts);
            stopLink(tString(), "wvdial did not open a ppp interface", true);
        } else {
            changeState(MS_START_DAEMON, "try to start wvdial");
        }
        return;
    }
    // A present ppp0 moves the machine on; otherwise later passes wait for it or for the timeout.
    if (ifacePresent("ppp0")) changeState(MS_START_CONNECTIONS, "wvdial opened a ppp interface");
}

// A failed ping check step stops the link as an error before anything else runs.
void pk_mobileControl::idleDuties() {
    if (services_ && !services_->pingCheckStep()) {
        stopLink("ping check failed", "ping check failed", true);
        return;
    }
    // Without a data link, a ppp0 left over is closed by stopping the dialer.
    if (!dataLinkOn()) {
        if (ifacePresent("ppp0")) {
            dfi_ovra_log("umts: ppp0 iface present, but should not be, close it");
            if (services_) services_->stopDialer();
        }
    } else if (ppp0Timer_.timeoutOccured()) {
        ppp0Timer_.setTimeout(10);
        if (ifacePresent("ppp0")) {
            ppp0Misses_ = 0;
        } else if (++ppp0Misses_ >= kPpp0Misses) {
            // Counted afresh from here: the next three misses lead here again.
            ppp0Misses_ = 0;
            // After three misses, the link redials through start daemon.
            changeState(MS_START_DAEMON, "no ppp interface present");
            return;
        }
    }
    // The modem is off in pause: a signal query could only fail and would
    // end the pause as "very poor signal quality".
    if (state_ == MS_PAUSE) return;
    // In uart mode no signal query is made here. Once the signal timeout has run out, the stored
    // state is invalidated and the timer is cleared.
    if (useUart_) {
        if (signalTimeout_.initialized() && signalTimeout_.timeoutOccured()) {
            dfi_ovra_log("umts: invalidate mobile rssi");
            invalidateState();
            signalTimeout_.clear();
        }
        return;
    }
    // In usb mode a failed signal query stops the link as an error; otherwise SMS are checked when
    // enabled.
    if (!retrieveSignalQuality()) {
        stopLink(tString(), "very poor signal quality", true);
        return;
    }
    if (cfg_.smsEnabled && services_) services_->checkForSms();
}
