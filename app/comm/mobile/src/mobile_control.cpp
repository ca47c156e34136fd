// Construction, the pass, the requests of other threads and the state texts.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "mobile/pk_mobileControl.h"

namespace {
// The pass adds 1000 to its counter and checks the tunnels once the counter exceeds this value, so
// on every fifth pass: 1000, 2000, 3000, 4000, then 5000 > 4999.
constexpr unsigned kVpnCheckEveryMs = 4999;
// Size in bytes above which wvdial.log is renamed to wvdial.log.old.
constexpr off_t kDialerLogLimit = 1000000;
} // namespace

// The services object comes from the factory, which is handed this control. Without a factory,
// services_ stays empty and every use of it below is skipped.
pk_mobileControl::pk_mobileControl(tString workDir, tCallbacks callbacks, tstPkGeneralMethods* methods,
                                   const tServicesFactory& services)
    : tThread(false, "mobileControl"), workDir_(std::move(workDir)), callbacks_(std::move(callbacks)),
      methods_(methods) {
    if (services) services_ = services(*this);
    dfi_ovra_log("umts: o.k.");
}

// The thread is stopped before the link, so no pass runs during teardown. Credit promises still in
// the queue are then answered, so that no waiter blocks forever.
pk_mobileControl::~pk_mobileControl() {
    stopAndWaitForExit(3000);
    stopLink("exit", tString(), false);
    std::lock_guard<std::mutex> l(requestLock_);
    for (auto& p : creditRequests_) p->set_value("device is not online");
}

// Any thread may ask. The promise is queued and answered by the next pass in runRequests, or by
// the destructor. The shared future lets several holders wait on one answer.
std::shared_future<tString> pk_mobileControl::requestRemainingCredit() {
    auto p = std::make_shared<std::promise<tString>>();
    std::shared_future<tString> answer = p->get_future().share();
    std::lock_guard<std::mutex> l(requestLock_);
    creditRequests_.push_back(std::move(p));
    return answer;
}

// Recording today's day keeps the first pass from seeing a day change. The thread then begins in
// the stopped state, with the modem off and the restart timeout armed.
void pk_mobileControl::pre_start() {
    refreshSettings();
    lastDay_ = currentDay();
    stopLink("initial", tString(), false);
}

// Returns the day of the month in local time, from 1 to 31. Each pass compares it with the last
// one to detect midnight.
int pk_mobileControl::currentDay() const {
    const time_t now = time_t(tTime::nowUncritical());
    struct tm local {};
    localtime_r(&now, &local);
    return local.tm_mday;
}

// Without the callbacks, the default-built configs are used. cfg_ is replaced under cfgLock_ so
// that mobileConfigCopy can read it from other threads.
void pk_mobileControl::refreshSettings() {
    tMobileConfig mobile;
    if (methods_ && methods_->getMobileConfig) methods_->getMobileConfig(&mobile);
    tBasicConfig basic;
    if (methods_ && methods_->getBasicConfig) methods_->getBasicConfig(&basic);
    useUart_ = basic.useMobileUart;
    std::lock_guard<std::mutex> l(cfgLock_);
    cfg_ = mobile;
}

tMobileConfig pk_mobileControl::mobileConfigCopy() const {
    std::lock_guard<std::mutex> l(cfgLock_);
    return cfg_;
}

// Mobile use is on only if it is enabled, the user wants data or SMS, and the time slot is active.
bool pk_mobileControl::enabled() const {
    return cfg_.mobileEna && (cfg_.umtsControl.userEnabled || cfg_.smsEnabled) && cfg_.timeSlotActive;
}

int pk_mobileControl::loop() {
    refreshSettings();
    const bool on = enabled();
    idle(1000);
    runRequests();
    passCounter_ += 1000;
    if (passCounter_ > kVpnCheckEveryMs) {
        passCounter_ = 0;
        if (services_) services_->checkOpenVpn();
    }
    rotateDialerLog();
    const int day = currentDay();
    // exchange stores today's day and returns the last one, so a day change is seen only once. The
    // reset is journaled as a non-error event.
    if (day != lastDay_.exchange(day) && cfg_.umtsControl.resetAtMidnight) stopLink(tString(), "reset at midnight", false);
    // When disabled, deactivation powers the modem off only on the first such pass; later passes
    // just wait.
    if (!on) {
        changeState(MS_DEACTIVATED, tString());
        idle(1000);
        return 1;
    }
    // Any value beyond the known states is forced to stopped.
    if (state_ > MS_IDLE) {
        changeState(MS_STOPPED, "invalid state");
    } else {
        handleState();
    }
    return 1;
}

void pk_mobileControl::idle(int ms) {
    // The thread idles in real time, and a stop request cuts it short; a
    // pass its owner runs itself (on a test clock) sleeps on the clock.
    if (isRunning())
        stayIdle(ms);
    else
        tTime::sleep(ms);
}

// Nothing is done when the file is missing or its size is within the limit. On POSIX the rename
// replaces an earlier .old file, so at most one old log is kept.
void pk_mobileControl::rotateDialerLog() {
    const tString log = workDir_ + "wvdial.log";
    struct stat st {};
    if (::stat(log.c_str(), &st) != 0 || st.st_size <= kDialerLogLimit) return;
    dfi_ovra_log("umts: rotate wvdial.log");
    if (std::rename(log.c_str(), (log + ".old").c_str()) != 0) dfi_ovra_log("umts: rotating wvdial.log failed");
}

// Queued for the thread; runRequests applies it in the next pass.
void pk_mobileControl::pause(bool on) {
    std::lock_guard<std::mutex> l(requestLock_);
    requests_.push_back({tRequest::PAUSE, on, tString(), tString()});
}

void pk_mobileControl::stopMobile(const tString& reason, const tString& eventText, bool error) {
    std::lock_guard<std::mutex> l(requestLock_);
    requests_.push_back({tRequest::STOP, error, reason, eventText});
}

// Both queues are swapped out under the lock, so other threads can queue again while the pass
// handles them. Credit answers come first, then the requests in the order they were queued.
void pk_mobileControl::runRequests() {
    std::vector<tRequest> pending;
    std::vector<std::shared_ptr<std::promise<tString>>> credit;
    {
        std::lock_guard<std::mutex> l(requestLock_);
        pending.swap(requests_);
        credit.swap(creditRequests_);
    }
    for (auto& p : credit) p->set_value(getRemainingCredit());
    for (const tRequest& r : pending) {
        if (r.kind == tRequest::STOP) {
            stopLink(r.reason, r.eventText, r.flag);
        } else if (r.flag && state_ != MS_PAUSE) {
            changeState(MS_PAUSE, "pause activated");
        } else if (!r.flag && state_ == MS_PAUSE) {
            restartDelay_ = 2;
            changeState(MS_STOPPED, "pause deactivated");
        }
    }
}

// Re-reads the day so that a clock jump is not taken as midnight.
void pk_mobileControl::onSystemTimeChanged() { lastDay_ = currentDay(); }

// The PUK is stored only if digitsOnly accepts it with both bounds set to 8. Otherwise the old PUK
// stays and false is returned.
bool pk_mobileControl::setPuk(const tString& puk) {
    if (!digitsOnly(puk, 8, 8)) {
        dfi_ovra_log("umts: PUK refused (8 digits expected)");
        return false;
    }
    std::lock_guard<std::mutex> l(pukLock_);
    puk_ = puk;
    return true;
}

bool pk_mobileControl::getState(tMobileState* out) const {
    if (!out) return false;
    std::lock_guard<std::mutex> l(stateLock_);
    *out = mobileState_;
    return true;
}

// The texts are indexed by state value, up to MS_IDLE; anything outside that range gives INVALID.
const char* pk_mobileControl::stateText(int state) {
    static const char* const kTexts[] = {"deactivated",    "stopped",           "enable device",
                                         "set pin",        "wait for carrier",  "start daemon",
                                         "start connections", "pause",          "idle"};
    return state >= 0 && state <= MS_IDLE ? kTexts[state] : "INVALID";
}

tString pk_mobileControl::state(bool details) const {
    const int s = state_;
    // Remaining seconds are rounded up: 1500 ms left gives (1500 + 999) / 1000 = 2 s. An expired
    // deadline gives 0.
    if (details && s == MS_STOPPED) {
        const int64_t leftMs = stateDeadlineMs_.load() - tTime::sysTime_ms();
        return "stopped (restart in " + tString::fromInt(leftMs > 0 ? (leftMs + 999) / 1000 : 0) + " s)";
    }
    // The detailed idle text reads the last mobile state under its lock. Uart mode gives no signal
    // details.
    if (s == MS_IDLE) {
        if (useUart_) return "idle (uart mode)";
        if (!details) return "idle (usb mode)";
        tMobileState m;
        getState(&m);
        return "idle (rssi: " + tString::fromInt(m.rssi_dbm()) + "dBm, " + m.condition() + ")<br/>" +
               m.regState_str() + " - " + m.mode_str();
    }
    return stateText(s);
}
