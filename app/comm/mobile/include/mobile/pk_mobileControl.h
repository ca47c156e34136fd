#pragma once
// The mobile modem: powers it, finds its serial devices, unlocks the SIM,
// waits for a network, has the data link dialled and watched, reads SMS
// commands, and starts the whole sequence again after a failure.  One pass
// a second on the thread "mobileControl".
//
// Everything that changes the state runs on that thread: pause and
// stopMobile, called from the controller, are posted and carried out at the
// start of the next pass, so each state change runs whole with its entry
// actions.  The web console, the self-test and the state texts are called
// from other threads; every AT exchange holds the serial lock while the
// port is open.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "core/cfg_structs.h"
#include "core/mobile_operators.h"
#include "core/mobile_state.h"
#include "core/tParam.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"
#include "mobile/mobile_services.h"

struct tstPkGeneralMethods;

class pk_mobileControl : public tThread {
public:
    enum teMobileState : int {
        MS_DEACTIVATED = 0,
        MS_STOPPED = 1,
        MS_ENABLE_DEVICE = 2,
        MS_SET_PIN = 3,
        MS_WAIT_FOR_CARRIER = 4,
        MS_START_DAEMON = 5,
        MS_START_CONNECTIONS = 6,
        MS_PAUSE = 7,
        MS_IDLE = 8,
    };
    enum teDeviceType : int { DT_UNKNOWN = 0, DT_ME909S = 1, DT_NL668 = 2, DT_OTHER = 3 };

    // Controller callbacks: switch mobile communication off (SMS and data
    // link) and save; switch the data link on and save; switch the modem
    // supply.  Nulls are allowed.
    struct tCallbacks {
        std::function<void()> disableMobile;
        std::function<void()> enableMobileData;
        std::function<bool(bool)> enableMobileDevice;
        // The configured OpenVPN tunnels, by index: task 0 copies tunnel
        // index into the record (false past the last), 1 counts a failure,
        // 2 clears the failures, 3 clears the run state.
        std::function<bool(int task, unsigned index, tOpenVpn* tunnel)> openVpn;
        std::function<bool(unsigned index, bool process, bool interface, int pid)> openVpn_setState;
    };
    // Makes the link duties for this modem control (called once, in the
    // constructor); null or a null result: none.
    using tServicesFactory = std::function<std::unique_ptr<tMobileServices>(pk_mobileControl&)>;

    // methods: the controller's table, lives as long as the controller,
    // which outlives this object.  The thread is not started.
    pk_mobileControl(tString workDir, tCallbacks callbacks, tstPkGeneralMethods* methods,
                     const tServicesFactory& services);
    ~pk_mobileControl() override;

    // One pass of the state machine (the thread's loop; tests call it).
    int loop() override;

    // The state text; with details the status page's form.
    tString state(bool details) const;
    teMobileState currentState() const { return teMobileState(state_.load()); }
    static const char* stateText(int state);
    bool getState(tMobileState* out) const;

    // Posted to the mobile thread.
    void pause(bool on);
    void stopMobile(const tString& reason, const tString& eventText, bool error);
    void onSystemTimeChanged();

    // The SIM asked for its PUK: the web page shows a notice until a PUK is
    // given.  A PUK of 8 digits is kept for the next PIN procedure; other
    // texts are refused (false).
    bool pukRequired() const { return pukRequired_.load(); }
    bool setPuk(const tString& puk);

    // The prepaid credit by USSD: the network's answer, or why there is
    // none.  The query waits up to 10 s for the network; it runs on the
    // mobile thread (requestRemainingCredit) so a caller need not keep the
    // controller's modem lock while it waits: the answer comes through the
    // future, also when this object is deleted first.
    tString getRemainingCredit();
    std::shared_future<tString> requestRemainingCredit();
    // Copies of the operators; false for null.
    bool getOperatorList(tOperatorList* out) const;
    // Operator scan and current operator, from the modem.
    void parseCopsList();
    void parseCopsCurrent();
    // One ping over the data link; false without link duties.
    bool ping(const tString& host);

    // The web AT console: one printable command line, only in idle.
    bool atCmd(tString* answer, const tString& command, int timeout_ms, bool waitForOk);
    // Production self-test of the UART: switches the modem line to
    // 3,000,000 baud.  The line is "/dev/ttyO5" unless the program puts it
    // elsewhere (a root prefix for tests and the demo).
    bool testUartOperation();
    void setSelfTestUart(const tString& path) { selfTestUart_ = path; }

    // The AT engine (also for the link duties on this thread).
    bool atCommand(tString* answer, const tString& command, int timeout_ms, bool toLowerCase,
                   const tString& prefix = tString(), tStringList* lines = nullptr, bool waitForOk = false,
                   bool* timedOut = nullptr, bool slow = false);
    bool atCommandWaitOk(const tString& command, tString* answer = nullptr);
    tString atInfo(const tString& command);
    bool setBaudrate(unsigned rate, const tString& device);
    static bool testDevice(const tString& path);

    // What the link duties read and ask of the modem control (mobile
    // thread).
    const tMobileConfig& mobileConfig() const { return cfg_; }
    tMobileConfig mobileConfigCopy() const;
    bool usesUart() const { return useUart_.load(); }
    tString dataDevice() const;
    tString controlDevice() const;
    const tString& workDir() const { return workDir_; }
    tstPkGeneralMethods* methods() const { return methods_; }
    const tCallbacks& callbacks() const { return callbacks_; }
    // Stops the link now (mobile thread): stopMobile's work.
    void stopLink(tString reason, const tString& eventText, bool error);

    // Texts that end up inside AT command lines (PIN, PUK, user, password,
    // USSD code): no quote, no control character, bounded.
    static bool safeAtArgument(const tString& text);
    static bool digitsOnly(const tString& text, size_t minLength, size_t maxLength);

protected:
    void pre_start() override;

private:
    struct tRequest {
        enum Kind { PAUSE, STOP } kind;
        bool flag = false;
        tString reason;
        tString eventText;
    };

    void idle(int ms);
    void refreshSettings();
    bool enabled() const;
    bool dataLinkOn() const { return cfg_.umtsControl.userEnabled; }
    void runRequests();
    void changeState(int next, const tString& reason);
    void enterState(int next);
    void handleState();
    void handleEnableDevice();
    void handleWaitForCarrier();
    void handleStartDaemon();
    void idleDuties();
    void rotateDialerLog();
    bool ifacePresent(const char* name) const;
    void modemPower(bool on);
    void armStateTimeout(int64_t seconds);
    void journal(const tString& text, uint8_t category, const tString& subEvent = tString());
    int hardwareRestartDelay() const;
    int currentDay() const;

    // PIN procedure (entering "set pin").
    void pinProcedure();
    void pinDecide(const tString& answer);
    void pinSetResult(bool opened, const tString& answer);

    // AT engine helpers.
    void resolveDevices();
    bool atWaitOkFast();
    bool atWaitOkSlow();
    bool checkDeviceType();
    void retrieveManufacturer();
    void setNetworkAuthentication();
    tString retrieveOwnNumber();
    void retrieveIdentity();
    bool retrieveSignalQuality();
    void invalidateState();

    const tString workDir_;
    tString selfTestUart_ = "/dev/ttyO5";  // set before the thread starts
    const tCallbacks callbacks_;
    tstPkGeneralMethods* const methods_;  // the controller's table, outlives this object
    std::unique_ptr<tMobileServices> services_;

    // Settings copies: written on the mobile thread under cfgLock_.
    mutable std::mutex cfgLock_;
    tMobileConfig cfg_;
    std::atomic<bool> useUart_{false};

    std::atomic<int> state_{MS_STOPPED};
    std::atomic<int64_t> stateDeadlineMs_{0};  // the state time-out for the status text
    std::mutex requestLock_;
    std::vector<tRequest> requests_;  // guarded by requestLock_
    std::vector<std::shared_ptr<std::promise<tString>>> creditRequests_;  // guarded by requestLock_

    mutable std::mutex pathLock_;
    tString dataDevice_;     // guarded by pathLock_
    tString controlDevice_;  // guarded by pathLock_
    int deviceType_ = DT_UNKNOWN;
    bool telit_ = false;

    // Mobile thread only.
    tTimeout stateTimeout_{tTimeout::SECONDS};
    tTimeout uartProbeDelay_{tTimeout::SECONDS};
    tTimeout uartGiveUp_{tTimeout::SECONDS};
    tTimeout ppp0Timer_{tTimeout::SECONDS};
    tTimeout signalTimeout_{tTimeout::SECONDS};
    int64_t lastBadSignalLogMs_ = -1000;
    unsigned restartDelay_ = 15;
    unsigned dialTimeout_ = 40;
    unsigned dialAttempts_ = 0;
    unsigned pinRetries_ = 0;
    bool devicesFound_ = false;
    unsigned ppp0Misses_ = 0;
    bool identityWanted_ = true;
    int64_t startTime_ = 0;
    unsigned passCounter_ = 0;
    std::atomic<int> lastDay_{-1};

    std::atomic<bool> pukRequired_{false};
    mutable std::mutex pukLock_;
    tString puk_;  // guarded by pukLock_

    std::mutex serialLock_;  // held by every AT exchange while the port is open
    mutable std::mutex operatorLock_;
    tOperatorList operators_;  // guarded by operatorLock_
    mutable std::mutex stateLock_;
    tMobileState mobileState_;  // guarded by stateLock_
};
