#pragma once
// Power supervision on the "powerControl" thread, three machines:
// - power fail: a backup signal (mains supplies), a battery voltage at or
//   below the activation voltage for 30 s, or a firmware update puts the
//   sign into the emergency display mode with the configured fallback
//   images; on low voltage it may announce a low-power sleep (event 14);
// - sleep, every 2 s: with energy saving and sleep enabled and a valid
//   clock it plans the next wake-up, shows the sleep fallback images, waits
//   for pending display updates and announces the sleep (event 12);
// - high power: the CPU runs fast while any requester needs it and drops
//   back 550 ms after the last one let go.
// Sleeping itself is the controller's work on events 12, 13 and 14.
//
// The facades reach this object from other threads under the controller's
// lock "_pc" while the thread runs the machines: the values they share are
// atomic or behind the object's own short locks, none held while calling
// out to the controller.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/cfg_structs.h"
#include "core/system_state.h"
#include "core/tParam.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

enum tePfmState : int { PFM_DEACTIVATED = 0, PFM_POWER_GOOD = 1, PFM_POWER_FAIL = 2 };
enum tePfmFailureReason : int {
    PFM_REASON_NONE = 0,
    PFM_REASON_BACKUP_SIGNAL = 1,
    PFM_REASON_LOW_VOLTAGE = 2,
    PFM_REASON_FIRMWARE_UPDATE = 3,
};
enum teSleepState : int {
    SLEEP_NOT_ACTIVE = 0,
    SLEEP_ACTIVE = 1,
    SLEEP_TIME_INVALID = 2,
    SLEEP_WAIT_FINISHING_UPDATES = 3,
    SLEEP_GOTO_SLEEP = 4,
};
// Why the sign stays online (reported in the main loop's state line).
enum teOnlineReason : uint8_t {
    ONLINE_NO_TIMESLOT = 3,
    ONLINE_WAKEUP_TOO_CLOSE = 4,
    ONLINE_SLIDESHOW = 5,
    ONLINE_TIME_BECAME_VALID = 6,
    ONLINE_TIME_INVALID = 7,
    ONLINE_SLEEP_DISABLED = 8,
    ONLINE_NO_SLEEP_PLANNING = 16,
};

class pk_powerControl : public tThread {
public:
    using GetFallbackConfig = void (*)(tFallbackConfig* out);
    using SleepEnabled = bool (*)();
    using UpdatesFinished = bool (*)();
    using NextOnlineTime = int64_t (*)();

    // How long a firmware update may keep the sign in power fail without
    // the restart it announced.
    static constexpr int64_t kFirmwareUpdateTimeout_s = 15 * 60;

    // methods is the controller's table; it outlives this object.  The
    // thread is not started here.
    pk_powerControl(GetFallbackConfig getFallbackConfig, SleepEnabled sleepEnabled, UpdatesFinished updatesFinished,
                    tstPkGeneralMethods* methods, NextOnlineTime nextOnlineTime);
    ~pk_powerControl() override;

    // One pass without the idle period: the thread runs it every 50 ms, the
    // sleep machine runs at every 40th.
    void step();

    void stayOnline(uint8_t reason, int64_t seconds);
    uint8_t onlineReason() const { return onlineReason_.load(); }
    void setTimeValid();
    void invalidateTime() { timeValid_.store(false); }
    bool getTimeValid() const { return timeValid_.load(); }
    void onFirmwareUpdate() { firmwareUpdate_.store(true); }
    void setFirmwareUpdateTimeout(int64_t seconds) { firmwareUpdateTimeout_s_.store(seconds); }
    // A forced power nap of seconds (0: none).
    void setForcedNap(uint16_t seconds) { forcedNap_s_.store(seconds); }

    void enterHighPowerMode(uint32_t requestBits);
    void leaveHighPowerMode(uint32_t requestBits);
    // The high-power milliseconds since the last call.
    uint64_t highPowerModeActiveDuration();

    tePfmState powerFailState() const { return pfmState_.load(); }
    teSleepState sleepState() const { return sleepState_.load(); }
    tString getStateStr() const;
    static tString sleepStateName(int state);
    // The last planned wake-up in seconds from then (0: none) and its source.
    int64_t nextWakeupTime(tString* source) const;

protected:
    int loop() override;

private:
    void runMachines();
    void countTick();
    void runHighPowerMachine();
    void stm_powerFailMode();
    void changePowerFailModeState(tePfmState state, const char* text, tePfmFailureReason reason);
    void showFallbackImages(const tStringList& images);
    void stm_sleep();
    void changeSleepState(teSleepState state);
    int64_t calculateNextWakeupTime(tString* source);
    bool stayOnlineOver() const;
    void journal(const char* text, uint8_t level, const tString& subText);
    void raise(tePkEvent event, int64_t argument);

    tstPkGeneralMethods* methods_;  // the controller's table, lives longer than this object
    GetFallbackConfig getFallbackConfig_;
    SleepEnabled sleepEnabled_;
    UpdatesFinished updatesFinished_;
    NextOnlineTime nextOnlineTime_;

    // Shared with the facades.
    std::atomic<tePfmState> pfmState_{PFM_DEACTIVATED};
    std::atomic<tePfmFailureReason> pfmReason_{PFM_REASON_NONE};
    std::atomic<teSleepState> sleepState_{SLEEP_TIME_INVALID};
    std::atomic<bool> timeValid_{false};
    std::atomic<bool> firmwareUpdate_{false};
    std::atomic<int64_t> firmwareUpdateTimeout_s_{kFirmwareUpdateTimeout_s};
    std::atomic<uint16_t> forcedNap_s_{0};
    std::atomic<uint8_t> onlineReason_{0};
    std::atomic<bool> powerDownCpu_{false};
    mutable std::mutex wakeupLock_;
    int64_t nextWakeup_s_ = 0;  // guarded by wakeupLock_
    tString nextWakeupSource_;  // guarded by wakeupLock_
    mutable std::mutex stayOnlineLock_;
    tTimeout stayOnlineTimer_{tTimeout::SECONDS};  // guarded by stayOnlineLock_

    // The thread's own.
    int tick_ms_ = 0;
    tTimeout lowVoltageTimer_{tTimeout::SECONDS};
    tTimeout gotoSleepTimer_{tTimeout::SECONDS};
    tTimeout firmwareUpdateTimer_{tTimeout::SECONDS};
    bool firmwareUpdateHighPower_ = false;  // bit 64 is held for the update
    bool sleepRequested_ = false;
    tFallbackConfig fallback_;
    tBasicConfig basic_;

    // High-power machine.
    std::mutex hpmLock_;
    bool hpmActive_ = false;         // guarded by hpmLock_
    uint32_t hpmMask_ = 0;           // guarded by hpmLock_
    uint32_t hpmMaskBefore_ = 0;     // guarded by hpmLock_
    int64_t hpmEntry_ms_ = 0;        // guarded by hpmLock_
    uint64_t hpmAccumulated_ms_ = 0;  // guarded by hpmLock_
    tTimeout hpmLeaveDelay_{tTimeout::MILLISECONDS};  // guarded by hpmLock_
};
