// Facades of the keys and of power supervision, and their construction.
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"
#include "keys/pk_keyControl.h"
#include "power/pk_powerControl.h"
#include "refresh/pk_platform.h"

tstKeyInfo pk_proxy::getKeyInfo(tePkUserInterface key) {
    // All three key settings are read under one configuration lock, so they come from the same
    // state. A default-constructed info is returned when the configuration is unreachable.
    return reach(&pk_proxy::config_, tstKeyInfo(), [&](pk_config& c) {
        tstKeyInfo info;
        info.usage = c.key_getUsage(key);
        info.event = c.key_getEvent(key);
        info.logicalDisplay = c.key_getLogicalDisplay(key);
        return info;
    });
}

tString pk_proxy::getKeyUsageStr(tePkUserInterface key) {
    // The usage text is derived from getKeyInfo. When the configuration cannot be reached, it is
    // the text for a default-constructed usage.
    return pk_keyControl::usageText(static_cast<int>(getKeyInfo(key).usage));
}

void pk_proxy::key_setTestState(int key, bool pressed) {
    reachVoid(&pk_proxy::keyControl_, [&](pk_keyControl& k) { k.setTestState(key, pressed); });
}

void pk_proxy::enterHighPowerMode(teHighPowerRequest request) {
    reachVoid(&pk_proxy::powerControl_, [&](pk_powerControl& p) { p.enterHighPowerMode(request); });
}

void pk_proxy::leaveHighPowerMode(teHighPowerRequest request) {
    reachVoid(&pk_proxy::powerControl_, [&](pk_powerControl& p) { p.leaveHighPowerMode(request); });
}

bool pk_proxy::getTimeValid() {
    return reach(&pk_proxy::powerControl_, false, [](pk_powerControl& p) { return p.getTimeValid(); });
}

void pk_proxy::pwrCntrl_waitForNewTime() {
    // Waiting is expressed as invalidating the time in power control; getTimeValid then reports
    // what power control decides.
    reachVoid(&pk_proxy::powerControl_, [](pk_powerControl& p) { p.invalidateTime(); });
}

int64_t pk_proxy::nextWakeupTime(tString* source) {
    return reach(&pk_proxy::powerControl_, int64_t(0), [&](pk_powerControl& p) { return p.nextWakeupTime(source); });
}

tString pk_proxy::simpleState() {
    // The online reason is formatted as a number. For example, reason 2 gives "(or:2)", and an
    // unreachable power control gives "(or:0)".
    const unsigned reason =
        reach(&pk_proxy::powerControl_, 0u, [](pk_powerControl& p) { return unsigned(p.onlineReason()); });
    return tString::sprintfmt("(or:%u)", reason);
}

tString pk_proxy::powerFailMode_state() {
    return reach(&pk_proxy::powerControl_, tString(), [](pk_powerControl& p) { return p.getStateStr(); });
}

bool pk_proxy::sleep_enabled() {
    // Sleep needs both energy saving in the basic settings and the user switch. The result of
    // getBasicConfig is not checked. Power control calls this back, since it is handed over in
    // createPowerControl.
    return reach(&pk_proxy::config_, false, [](pk_config& c) {
        tBasicConfig basic;
        c.getBasicConfig(&basic);
        return basic.saveEnergyEna && c.sleep_getUserEnabled();
    });
}

bool pk_proxy::updatesFinished() {
    // The default is true. Without a refresh engine, pending updates do not count as holding
    // anything back.
    return reach(&pk_proxy::platform_, true, [](pk_platform& p) { return p.updatesFinished(); });
}

int64_t pk_proxy::sleep_nextOnlineTime_sec_ts() {
    // The store answers 0 itself while energy saving or sleep is off.
    return reach(&pk_proxy::config_, int64_t(0),
                 [](pk_config& c) { return int64_t(c.timeSlot_durationToNextTimeSlot_sec_ts()); });
}

void pk_proxy::createKeyControl() {
    // The object is built under its own lock, so facades reaching keyControl_ see either no object
    // or a complete one. The handlers are passed as static member function pointers.
    tLockGuard guard(keyControl_.lock, "");
    keyControl_.object =
        std::make_unique<pk_keyControl>(&pk_proxy::key_pressed, &pk_proxy::showImageByIndexNotCurrentByKey,
                                        &pk_proxy::activateVisuallyHandicappedMode, &pk_proxy::onNotifyKeyPressEvent,
                                        &methods_);
}

void pk_proxy::createPowerControl() {
    tLockGuard guard(powerControl_.lock, "");
    // Power control gets the fallback configuration, the sleep switch, the update state and the
    // time to the next slot as callbacks. It asks for them instead of holding copies.
    powerControl_.object =
        std::make_unique<pk_powerControl>(&pk_proxy::getFallbackConfig, &pk_proxy::sleep_enabled,
                                          &pk_proxy::updatesFinished, &methods_, &pk_proxy::sleep_nextOnlineTime_sec_ts);
}
