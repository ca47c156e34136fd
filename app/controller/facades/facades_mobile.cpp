// The mobile modem in the controller: its creation, the callbacks it is
// built with and the facades that reach it under "_mc".
#include <chrono>
#include <future>

#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "core/mobile_state.h"
#include "core/pk_config.h"
#include "facade.h"
#include "kt/html_escape.h"
#include "mobile/mobile_link.h"
#include "mobile/pk_mobileControl.h"
#include "pk_gpio.h"

namespace {

// The modem thread may be in a pass of its own before it asks the network,
// which has 10 s to answer.
constexpr int kCreditWait_s = 25;

// A data link or SMS setting switched in the stored settings, then saved.
void storeMobileSwitches(bool dataLink, bool sms, const char* reason) {
    tMobileConfig m;
    pk_proxy::getMobileConfig(&m);
    m.umtsControl.userEnabled = dataLink;
    m.smsEnabled = sms;
    pk_proxy::setMobileConfig(&m);
    pk_proxy::saveConfig(reason);
}

} // namespace

void pk_proxy::createMobileControl() {
    switchModemSupply(false);
    pk_mobileControl::tCallbacks callbacks;
    callbacks.disableMobile = [] { storeMobileSwitches(false, false, "disable mobile"); };
    callbacks.enableMobileData = [] {
        tMobileConfig m;
        getMobileConfig(&m);
        storeMobileSwitches(true, m.smsEnabled, "enable mobile");
    };
    // Reaches the GPIO through this object, not the facade: the modem is
    // switched off while the controller is torn down, after the facades
    // stopped answering.
    callbacks.enableMobileDevice = [this](bool on) { return switchModemSupply(on); };
    callbacks.openVpn = [](int task, unsigned index, tOpenVpn* tunnel) { return openVpn(task, index, tunnel); };
    callbacks.openVpn_setState = [](unsigned index, bool process, bool iface, int pid) {
        return reach(&pk_proxy::config_, false,
                     [&](pk_config& c) { return c.openVpn_setState_ts(index, process, iface, pid); });
    };
    tLockGuard guard(mobileControl_.lock, "");
    mobileControl_.object = std::make_unique<pk_mobileControl>(
        s_sWorkDirectory, callbacks, &methods_,
        [](pk_mobileControl& mc) { return std::unique_ptr<tMobileServices>(new tMobileLink(mc)); });
    mobileControl_.object->setSelfTestUart(ovra::systemPath("/dev/ttyO5"));
    mobileControl_.object->start();
}

bool pk_proxy::openVpn(int task, unsigned index, tOpenVpn* tunnel) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        switch (task) {
        case 0: return c.openVpn_get_ts(index, tunnel);
        case 1: return c.openVpn_incrementErrCnt_ts(index);
        case 2: return c.openVpn_resetErrorCount_ts(index);
        case 3: return c.openVpn_clearState_ts(index);
        default: return false;
        }
    });
}

bool pk_proxy::switchModemSupply(bool on) {
    tBasicConfig basic;
    const bool uart = getBasicConfig(&basic) && basic.useMobileUart;
    tLockGuard guard(gpio_.lock, "");
    pk_gpio* gpio = gpio_.get();
    bool followed = false;
    if (gpio) {
        followed = gpio->miniPciExpressEnable(on) == on;
        gpio->mobileWakeupEna(uart ? on : false);
    }
    if (!followed) dfi_ovra_log("prxy: %s mobile device failed", on ? "ena" : "disEna");
    return gpio != nullptr;
}

bool pk_proxy::enableMobileDevice(bool on) {
    pk_proxy* proxy = pProxy_save.load();
    return proxy && proxy->switchModemSupply(on);
}

void pk_proxy::getMobileConfig(tMobileConfig* out) {
    if (!out) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        c.getMobileConfig(out);
        tBasicConfig basic;
        c.getBasicConfig(&basic);
        out->mobileEna = basic.mobileEna;
        out->timeSlotActive = c.timeSlot_featureActive_ts(tTimeSlot::ACT_MOBILE);
        out->mobileCfgFile = ovra::systemPath(c.bid_getMobileConfigFile().c_str());
        out->sigQualityTimeout_s = c.bid_getMobileSignalStrengthTimeout_s();
    });
}

bool pk_proxy::getMobileState(tMobileState* out) {
    return reach(&pk_proxy::mobileControl_, false, [&](pk_mobileControl& m) { return m.getState(out); });
}

tString pk_proxy::mobile_state() {
    return reach(&pk_proxy::mobileControl_, tString(), [](pk_mobileControl& m) { return m.state(true); });
}

int pk_proxy::mobile_rssi_dBm() {
    tMobileState state;
    if (!getMobileState(&state)) return -1;
    // No reading yet is no signal, not +99 dBm.
    const int dBm = state.rssi_dbm();
    return dBm == tMobileState::RSSI_INVALID ? -1 : dBm;
}

bool pk_proxy::mobile_pukRequired() {
    return reach(&pk_proxy::mobileControl_, false, [](pk_mobileControl& m) { return m.pukRequired(); });
}

bool pk_proxy::mobile_setPuk(const tString& puk) {
    return reach(&pk_proxy::mobileControl_, false, [&](pk_mobileControl& m) { return m.setPuk(puk); });
}

bool pk_proxy::mobile_atCmd(tString* answer, const tString& command) {
    // The operator scan takes long and ends with "ok".
    const bool scan = command.toLower().contains("at+cops=?");
    return reach(&pk_proxy::mobileControl_, false,
                 [&](pk_mobileControl& m) { return m.atCmd(answer, command, scan ? 30000 : 500, scan); });
}

bool pk_proxy::mobile_testUartOperation() {
    return reach(&pk_proxy::mobileControl_, false, [](pk_mobileControl& m) { return m.testUartOperation(); });
}

void pk_proxy::mobile_pause(bool on) {
    reachVoid(&pk_proxy::mobileControl_, [&](pk_mobileControl& m) { m.pause(on); });
}

void pk_proxy::mobile_stop(const tString& eventText) {
    reachVoid(&pk_proxy::mobileControl_, [&](pk_mobileControl& m) { m.stopMobile(tString(), eventText, false); });
}

void pk_proxy::mobile_onSystemTimeChanged() {
    reachVoid(&pk_proxy::mobileControl_, [](pk_mobileControl& m) { m.onSystemTimeChanged(); });
}

bool pk_proxy::mobile_getOperatorList(tOperatorList* out) {
    return reach(&pk_proxy::mobileControl_, false, [&](pk_mobileControl& m) { return m.getOperatorList(out); });
}

bool pk_proxy::mobile_ping(const tString& host) {
    return reach(&pk_proxy::mobileControl_, false, [&](pk_mobileControl& m) { return m.ping(host); });
}

tString pk_proxy::mobile_getRemainingCredit() {
    // "_mc" only to ask: the modem thread runs the query while the lock is free.
    std::shared_future<tString> pending;
    const bool asked = reach(&pk_proxy::mobileControl_, false, [&](pk_mobileControl& m) {
        pending = m.requestRemainingCredit();
        return true;
    });
    tString answer;
    if (asked)
        answer = pending.wait_for(std::chrono::seconds(kCreditWait_s)) == std::future_status::ready
                     ? pending.get()
                     : tString("no answer from the modem");
    // The answer is the network's text; footer messages are markup.
    addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{"mobile, remaining credit: " + kt::htmlEscape(answer)});
    return answer;
}
