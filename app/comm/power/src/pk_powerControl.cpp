/*
 * Runs the three power machines of pk_powerControl in passes of 50 ms. Each pass reads the basic
 * and fallback configuration again, lets a pending high-power drop take effect and steps the
 * power-fail machine, and every 40th pass also steps the sleep machine. Facade calls from other
 * threads only set atomics or fields under short locks (the stay-online timer, the planned wake-up
 * and the high-power mask), which the next pass reads. Power-fail and sleep changes reach the
 * controller only through its method table: emergency mode and fallback images, journal entries,
 * and device events whose argument is a single decimal string.
 */
#include "power/pk_powerControl.h"

#include <limits>

#include "core/dfi_ovra_log.h"
#include "core/pk_sys.h"
#include "core/tFrameList.h"
#include "kt/clock.h"

namespace {

// 40 passes of kPassMs make one kSleepMachineMs, so the sleep machine runs once every 2 s.
constexpr int kPassMs = 50;
constexpr int kSleepMachineMs = 2000;
// Low-voltage delays in seconds: 30 after the voltage was last above the activation voltage, 120
// when it was low from the first good pass on, and 10 after battery heating stopped.
constexpr int64_t kLowVoltage_s = 30;
constexpr int64_t kLowFromBeginning_s = 120;
constexpr int64_t kLowUnderHeating_s = 10;
// Hysteresis for leaving a low-voltage fail: the voltage must be above the activation voltage plus
// this margin, so with 11800 mV it must be above 12000 mV.
constexpr uint32_t kRecoveryMargin_mV = 200;
constexpr int64_t kGotoSleepRepeat_s = 20;
constexpr int64_t kHighPowerLeaveDelay_ms = 550;
constexpr int64_t kForcedNapPause_ms = 2000;
// A planned wake-up is announced 60 s early, and what is left must still be at least 180 s.
constexpr int64_t kWakeEarly_s = 60;
constexpr int64_t kShortestSleep_s = 180;
constexpr int64_t kDefaultStayOnline_s = 120;
// Marks that no candidate was found; a candidate that is not below this value is ignored too.
constexpr int64_t kNoCandidate = 0xFFFFFFFFll;
constexpr uint16_t kNoFrame = 0xFFFF;
// Values compared with tHwConfig::heatingType: battery supplies fail on the low-voltage timer and
// the two mains kinds on the backup signal, while any other value never fails on supply.
constexpr int kSupplyBattery = 0;
constexpr int kSupplyMains = 1;
constexpr int kSupplyMainsAdapter = 2;
// Journal category of the power supervision.
constexpr uint16_t kJournalPower = 1;

// Reason texts for getStateStr; an unknown reason gives an empty text.
const char* reasonText(int reason) {
    switch (reason) {
    case PFM_REASON_NONE: return "none";
    case PFM_REASON_BACKUP_SIGNAL: return "backup signal";
    case PFM_REASON_LOW_VOLTAGE: return "low voltage";
    case PFM_REASON_FIRMWARE_UPDATE: return "firmware update";
    default: return "";
    }
}

// Local time of day in seconds, from 0 to 86399.
int64_t secondsOfDay() {
    const tTime now = tTime::now();
    return now.hour() * 3600 + now.minute() * 60 + now.second();
}

} // namespace

pk_powerControl::pk_powerControl(GetFallbackConfig getFallbackConfig, SleepEnabled sleepEnabled,
                                 UpdatesFinished updatesFinished, tstPkGeneralMethods* methods,
                                 NextOnlineTime nextOnlineTime)
    : tThread(false, "powerControl"),
      methods_(methods),
      getFallbackConfig_(getFallbackConfig),
      sleepEnabled_(sleepEnabled),
      updatesFinished_(updatesFinished),
      nextOnlineTime_(nextOnlineTime) {}

// The thread is stopped here, before the members its passes use are destroyed.
pk_powerControl::~pk_powerControl() { stopAndWaitForExit(6000); }

// One pass of the thread: the machines, then the 50 ms idle, then the sleep tick. When stayIdle
// returns false the pass returns 0 and the tick is not counted.
int pk_powerControl::loop() {
    runMachines();
    if (!stayIdle(kPassMs)) return 0;
    countTick();
    return 1;
}

// The same pass without the idle period, for callers that advance the clock themselves; the tick
// is counted after the machines, as in loop.
void pk_powerControl::step() {
    runMachines();
    countTick();
}

// The configuration is read again on every pass, so a change takes effect within 50 ms; if a
// getter is absent, the values from the last read stay. powerDownCpu is copied into an atomic
// because enterHighPowerMode reads it from other threads. The high-power machine runs before the
// power-fail machine, so a release requested by a power-fail change lowers the CPU on a later pass
// at the earliest.
void pk_powerControl::runMachines() {
    if (methods_->getBasicConfig) methods_->getBasicConfig(&basic_);
    powerDownCpu_.store(basic_.powerDownCpu);
    if (getFallbackConfig_) getFallbackConfig_(&fallback_);
    runHighPowerMachine();
    stm_powerFailMode();
}

// The sleep machine runs on the pass that brings the count to 2000 ms, that is passes 40, 80, 120
// and so on, and the count then restarts from zero.
void pk_powerControl::countTick() {
    tick_ms_ += kPassMs;
    if (tick_ms_ < kSleepMachineMs) return;
    tick_ms_ = 0;
    stm_sleep();
}

// Restarts the stay-online timer with the given seconds. SLEEP_ACTIVE moves on to waiting for
// updates only once this timer has run out. The reason is stored outside the lock and is used only
// for reporting.
void pk_powerControl::stayOnline(uint8_t reason, int64_t seconds) {
    onlineReason_.store(reason);
    std::lock_guard<std::mutex> guard(stayOnlineLock_);
    stayOnlineTimer_.setTimeout(seconds);
}

bool pk_powerControl::stayOnlineOver() const {
    std::lock_guard<std::mutex> guard(stayOnlineLock_);
    return stayOnlineTimer_.timeoutOccured();
}

// Only the change from invalid to valid holds the sign online for 10 s; calls while the time is
// already valid change nothing.
void pk_powerControl::setTimeValid() {
    if (!timeValid_.load()) stayOnline(ONLINE_TIME_BECAME_VALID, 10);
    timeValid_.store(true);
}

tString pk_powerControl::getStateStr() const {
    switch (pfmState_.load()) {
    case PFM_DEACTIVATED: return "deactivated";
    case PFM_POWER_GOOD: return "power good";
    case PFM_POWER_FAIL: return tString("power fail (") + reasonText(pfmReason_.load()) + ")";
    default: return tString();
    }
}

tString pk_powerControl::sleepStateName(int state) {
    switch (state) {
    case SLEEP_NOT_ACTIVE: return "not active";
    case SLEEP_ACTIVE: return "active";
    case SLEEP_TIME_INVALID: return "time invalid";
    case SLEEP_WAIT_FINISHING_UPDATES: return "wait finishing updates";
    case SLEEP_GOTO_SLEEP: return "goto sleep";
    default: return "invalid state";
    }
}

// Both values are copied under one lock, so the seconds and their source always match; 0 means
// there is no plan.
int64_t pk_powerControl::nextWakeupTime(tString* source) const {
    std::lock_guard<std::mutex> guard(wakeupLock_);
    if (source) *source = nextWakeupSource_;
    return nextWakeup_s_;
}

// An empty subText is passed as no list (nullptr), not as a list with one empty entry.
void pk_powerControl::journal(const char* text, uint8_t level, const tString& subText) {
    if (!methods_->events_addEvent_) return;
    tStringList subTexts;
    if (!subText.empty()) subTexts.push_back(subText);
    methods_->events_addEvent_(text, kJournalPower, level, subTexts.empty() ? nullptr : &subTexts, tString());
}

// The argument becomes one decimal string, so a voltage of 11000 mV is sent as "11000".
void pk_powerControl::raise(tePkEvent event, int64_t argument) {
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(event, tStringList{tString::fromInt(argument)});
}

// --- high power ---

void pk_powerControl::enterHighPowerMode(uint32_t requestBits) {
    // With CPU power-down off, as read on the last pass, the request is dropped and no bits are
    // recorded, so a later leave for those bits does nothing.
    if (!powerDownCpu_.load()) return;
    std::lock_guard<std::mutex> guard(hpmLock_);
    // Any request cancels a pending drop, even a request for bits that are already held.
    hpmLeaveDelay_.clear();
    // Only the first requester switches the speed and starts the timing; later requesters only
    // widen the mask, so 0004 followed by 0002 logs "add (0006)". During a pending drop the mask
    // is 0, so a new request goes to the add branch and the speed stays high without a second
    // switch.
    if (!hpmActive_) {
        hpmActive_ = true;
        hpmMask_ = requestBits;
        hpmEntry_ms_ = tTime::sysTime_ms();
        dfi_ovra_log("pwr : hpm enter (%04x)", hpmMask_);
        pk_sys::setHighSpeed();
    } else if ((requestBits & ~hpmMask_) != 0) {
        hpmMask_ |= requestBits;
        dfi_ovra_log("pwr : hpm add   (%04x)", hpmMask_);
    }
}

// Bits that are not held are ignored. Clearing the last bit does not drop the speed at once: it
// starts the 550 ms delay that runHighPowerMachine acts on. hpmMaskBefore_ keeps the mask from
// before this call, so the leave log shows the bits released last.
void pk_powerControl::leaveHighPowerMode(uint32_t requestBits) {
    std::lock_guard<std::mutex> guard(hpmLock_);
    if ((requestBits & hpmMask_) == 0) return;
    hpmMaskBefore_ = hpmMask_;
    hpmMask_ &= ~requestBits;
    if (hpmActive_ && hpmMask_ == 0)
        hpmLeaveDelay_.setTimeout(kHighPowerLeaveDelay_ms);
    else
        dfi_ovra_log("pwr : hpm sub   (%04x)", hpmMask_);
}

// Only periods that have ended are summed, so time in a period still running is not included;
// reading resets the sum to 0.
uint64_t pk_powerControl::highPowerModeActiveDuration() {
    std::lock_guard<std::mutex> guard(hpmLock_);
    const uint64_t ms = hpmAccumulated_ms_;
    hpmAccumulated_ms_ = 0;
    return ms;
}

// The drop happens on the first pass after the delay ran out. The period is counted from entry
// until this pass, so holding for 1000 ms plus the 550 ms delay counts at least 1550 ms.
void pk_powerControl::runHighPowerMachine() {
    std::lock_guard<std::mutex> guard(hpmLock_);
    if (!hpmActive_ || !hpmLeaveDelay_.timeoutOccured()) return;
    hpmLeaveDelay_.clear();
    hpmActive_ = false;
    hpmAccumulated_ms_ += static_cast<uint64_t>(tTime::sysTime_ms() - hpmEntry_ms_);
    dfi_ovra_log("pwr : hpm leave (%04x)", hpmMaskBefore_);
    pk_sys::setLowSpeed();
}

// --- power fail ---

void pk_powerControl::stm_powerFailMode() {
    // Without a getter, the default values of tSystemState and tHwConfig are used.
    tSystemState sys;
    if (methods_->getSystemState) methods_->getSystemState(&sys);
    tHwConfig hw;
    if (methods_->getHwCfg) methods_->getHwCfg(&hw);
    const uint32_t voltage = sys.voltage1_mV;
    const bool heating = sys.heatingStage12On || sys.heatingStage34On;

    // exchange consumes the request, so each onFirmwareUpdate acts once. Each request enters power
    // fail again and restarts the timeout with the current setting, but the high-power bit is
    // requested only once until power fail is left.
    if (firmwareUpdate_.exchange(false)) {
        if (!firmwareUpdateHighPower_) {
            firmwareUpdateHighPower_ = true;
            enterHighPowerMode(HIGH_POWER_FIRMWARE_UPDATE);
        }
        changePowerFailModeState(PFM_POWER_FAIL, "firmware update", PFM_REASON_FIRMWARE_UPDATE);
        firmwareUpdateTimer_.setTimeout(firmwareUpdateTimeout_s_.load());
    }

    // Every pass with the voltage above the activation voltage restarts the 30 s timer, so the
    // timer runs out only after 30 s in which every pass saw the voltage at or below it; a voltage
    // equal to the activation voltage counts as low.
    if (voltage > fallback_.activationVoltage) {
        lowVoltageTimer_.setTimeout(kLowVoltage_s);
    } else {
        // A reading of 0 starts nothing, so an unmeasured voltage alone never leads to a fail. A
        // timer that was never started gets the longer 120 s once the machine is in power good;
        // the first pass is still deactivated, so this happens on the second pass.
        if (voltage != 0 && pfmState_.load() == PFM_POWER_GOOD && !lowVoltageTimer_.initialized()) {
            dfi_ovra_log("pwr : voltage low from beginning, initialize low voltage timeout");
            lowVoltageTimer_.setTimeout(kLowFromBeginning_s);
        }
        // A drop under heating load counts only from 10 s after the heating stopped.
        if (hw.heatingType == kSupplyBattery && heating) lowVoltageTimer_.setTimeout(kLowUnderHeating_s);
    }

    switch (pfmState_.load()) {
    case PFM_DEACTIVATED:
        // Turning off powerFailEna in any state returns the machine to deactivated on the next
        // pass.
        if (fallback_.powerFailEna) changePowerFailModeState(PFM_POWER_GOOD, nullptr, PFM_REASON_NONE);
        break;
    case PFM_POWER_GOOD:
        if (!fallback_.powerFailEna) {
            changePowerFailModeState(PFM_DEACTIVATED, nullptr, PFM_REASON_NONE);
        } else if (hw.heatingType == kSupplyBattery) {
            if (lowVoltageTimer_.timeoutOccured())
                changePowerFailModeState(PFM_POWER_FAIL, "low volt", PFM_REASON_LOW_VOLTAGE);
        } else if (hw.heatingType == kSupplyMains || hw.heatingType == kSupplyMainsAdapter) {
            if (sys.auxPowerFail != 0)
                changePowerFailModeState(PFM_POWER_FAIL, "backUp sig", PFM_REASON_BACKUP_SIGNAL);
        }
        break;
    case PFM_POWER_FAIL:
        if (!fallback_.powerFailEna) {
            changePowerFailModeState(PFM_DEACTIVATED, nullptr, PFM_REASON_NONE);
            break;
        }
        // Recovery depends on the stored reason, so a firmware update during a low-voltage fail
        // replaces that reason, and the fail then ends on the firmware timeout.
        switch (pfmReason_.load()) {
        case PFM_REASON_BACKUP_SIGNAL:
            // BACKUP_SIGNAL is passed on recovery so that changePowerFailModeState releases the
            // saving prohibition that was raised on entry.
            if (sys.auxPowerFail == 0)
                changePowerFailModeState(PFM_POWER_GOOD, nullptr, PFM_REASON_BACKUP_SIGNAL);
            break;
        case PFM_REASON_LOW_VOLTAGE:
            // With an activation voltage of 11800 mV, 12000 mV keeps the fail and 12001 mV ends
            // it.
            if (voltage > fallback_.activationVoltage + kRecoveryMargin_mV) {
                changePowerFailModeState(PFM_POWER_GOOD, nullptr, PFM_REASON_NONE);
            } else if (!sleepRequested_) {
                const bool sleepOnLowVoltage =
                    methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE);
                if (!sleepOnLowVoltage) {
                    sleepRequested_ = true;
                } else if (!updatesFinished_ || updatesFinished_()) {
                    dfi_ovra_log("pwr : pending updates finished, try to sleep");
                    sleepRequested_ = true;
                    raise(PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP, voltage);
                }
            }
            break;
        case PFM_REASON_FIRMWARE_UPDATE:
            // The update announced a restart; without one the sign would
            // show its fallback images for good.
            if (firmwareUpdateTimer_.timeoutOccured()) {
                dfi_ovra_log("pwr : firmware update without restart, leave power fail mode");
                journal("firmware update without restart", 1, tString());
                changePowerFailModeState(PFM_POWER_GOOD, nullptr, PFM_REASON_NONE);
            }
            break;
        default: break;
        }
        break;
    // An unknown stored state falls back to deactivated.
    default: changePowerFailModeState(PFM_DEACTIVATED, nullptr, PFM_REASON_NONE); break;
    }
}

// Pairs the k-th image with the k-th frame of the list; images beyond the last frame get kNoFrame,
// so two images and one frame with id 3 give frames 3 and 65535. Without addToEmergencyMode
// nothing is shown.
void pk_powerControl::showFallbackImages(const tStringList& images) {
    tFrameList frames;
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);
    if (!methods_->addToEmergencyMode) return;
    for (unsigned k = 0; k < images.size(); ++k) {
        const tFrameList::tFrameSet* frame = frames.get(k);
        methods_->addToEmergencyMode(images[k], frame ? static_cast<uint16_t>(frame->id) : kNoFrame);
    }
}

// The reason is stored first and the state last, after all calls to the controller, so every
// branch still sees the previous state in from.
void pk_powerControl::changePowerFailModeState(tePfmState state, const char* text, tePfmFailureReason reason) {
    const tePfmState from = pfmState_.load();
    pfmReason_.store(reason);
    switch (state) {
    case PFM_POWER_GOOD: {
        tSystemState sys;
        if (methods_->getSystemState) methods_->getSystemState(&sys);
        // Coming from deactivated only logs: emergency mode was never entered, so nothing is left
        // and nothing is journaled.
        if (from != PFM_DEACTIVATED) {
            dfi_ovra_log("pwr : leave_ power fail mode (sys: %u mV)", sys.voltage1_mV);
            if (methods_->leaveEmergencyMode) methods_->leaveEmergencyMode();
            if (reason == PFM_REASON_BACKUP_SIGNAL) raise(PK_EVENT_RELEASE_SAVING_PROHIBITION, 0);
            journal("leave_ power fail mode", 2, tString());
        } else {
            dfi_ovra_log("pwr : activate power fail control");
        }
        break;
    }
    case PFM_POWER_FAIL: {
        tSystemState sys;
        if (methods_->getSystemState) methods_->getSystemState(&sys);
        tString subText;
        if (text) {
            dfi_ovra_log("pwr : enter_ power fail mode (sys: %u mV, '%s')", sys.voltage1_mV, text);
            subText = tString("reason: ") + text;
        } else {
            dfi_ovra_log("pwr : enter_ power fail mode (sys: %u mV)", sys.voltage1_mV);
        }
        journal("enter_ power fail mode", 1, subText);
        if (reason == PFM_REASON_BACKUP_SIGNAL) raise(PK_EVENT_SAVE_AND_PROHIBIT_SAVING, 0);
        // Fallback images are shown only when entering emergency mode succeeds. sleepRequested_ is
        // reset in either case, which allows a new low-power sleep announcement.
        if (methods_->enterEmergencyMode && methods_->enterEmergencyMode())
            showFallbackImages(fallback_.powerFailImages);
        else
            dfi_ovra_log("pwr : entering emergency mode failed");
        sleepRequested_ = false;
        break;
    }
    case PFM_DEACTIVATED:
        dfi_ovra_log("pwr : deactivate power fail control");
        if (methods_->leaveEmergencyMode) methods_->leaveEmergencyMode();
        break;
    default: dfi_ovra_log("pwr : invalid power fail state"); break;
    }
    // Any state other than power fail ends a firmware-update episode: the timer is cleared and the
    // firmware-update bit is released, and the high-power machine lowers the CPU 550 ms later.
    if (state != PFM_POWER_FAIL && firmwareUpdateHighPower_) {
        firmwareUpdateHighPower_ = false;
        firmwareUpdateTimer_.clear();
        leaveHighPowerMode(HIGH_POWER_FIRMWARE_UPDATE);
    }
    pfmState_.store(state);
}

// --- sleep ---

void pk_powerControl::stm_sleep() {
    // A forced nap enters goto sleep from any state, even without a valid time. The switch below
    // still runs in the same call, so with an invalid time the state falls back to not active
    // right after the announcement.
    if (forcedNap_s_.load() != 0 && sleepState_.load() != SLEEP_GOTO_SLEEP) changeSleepState(SLEEP_GOTO_SLEEP);
    const bool enabled = sleepEnabled_ && sleepEnabled_();
    const bool valid = timeValid_.load();
    switch (sleepState_.load()) {
    // While sleep is disabled, each sleep pass renews the 120 s stay-online with the current
    // reason and clears the planned wake-up, so none is reported.
    case SLEEP_NOT_ACTIVE:
        if (!valid) {
            changeSleepState(SLEEP_TIME_INVALID);
        } else if (enabled) {
            changeSleepState(SLEEP_ACTIVE);
        } else {
            stayOnline(ONLINE_SLEEP_DISABLED, kDefaultStayOnline_s);
            std::lock_guard<std::mutex> guard(wakeupLock_);
            nextWakeup_s_ = 0;
        }
        break;
    // Planning runs on every sleep pass in this state and publishes its result. Every result of 0
    // comes with a stayOnline call that restarts the timer, so the state cannot move on while
    // there is no plan.
    case SLEEP_ACTIVE:
        if (!enabled || !valid) {
            changeSleepState(SLEEP_NOT_ACTIVE);
            break;
        }
        {
            tString source;
            const int64_t wakeup = calculateNextWakeupTime(&source);
            std::lock_guard<std::mutex> guard(wakeupLock_);
            nextWakeup_s_ = wakeup;
            nextWakeupSource_ = source;
        }
        if (stayOnlineOver()) changeSleepState(SLEEP_WAIT_FINISHING_UPDATES);
        break;
    case SLEEP_TIME_INVALID:
        if (valid)
            changeSleepState(SLEEP_NOT_ACTIVE);
        else
            stayOnline(ONLINE_TIME_INVALID, kDefaultStayOnline_s);
        break;
    // A missing updatesFinished callback counts as finished.
    case SLEEP_WAIT_FINISHING_UPDATES:
        if (!valid)
            changeSleepState(SLEEP_NOT_ACTIVE);
        else if (!updatesFinished_ || updatesFinished_())
            changeSleepState(SLEEP_GOTO_SLEEP);
        break;
    // If nothing reacts to the announcement within 20 s, changeSleepState repeats it and also
    // restarts the 20 s timer.
    case SLEEP_GOTO_SLEEP:
        if (!valid) {
            changeSleepState(SLEEP_NOT_ACTIVE);
        } else if (gotoSleepTimer_.timeoutOccured()) {
            dfi_ovra_log("pwr : nothing happend, goto sleep again");
            changeSleepState(SLEEP_GOTO_SLEEP);
        }
        break;
    default: changeSleepState(SLEEP_NOT_ACTIVE); break;
    }
}

// The entry work runs before the new state is stored, so sleepState still reports the old state
// while the announcement is raised.
void pk_powerControl::changeSleepState(teSleepState state) {
    const teSleepState from = sleepState_.load();
    switch (state) {
    case SLEEP_NOT_ACTIVE: dfi_ovra_log("pwr : deactivate sleep control"); break;
    // Entering active sets the 120 s stay-online directly and keeps the current reason, so
    // planning runs for at least 120 s before the sign may sleep.
    case SLEEP_ACTIVE:
        dfi_ovra_log(from == SLEEP_TIME_INVALID ? "pwr : activate sleep control, time is now valid"
                                                : "pwr : activate sleep control");
        {
            std::lock_guard<std::mutex> guard(stayOnlineLock_);
            stayOnlineTimer_.setTimeout(kDefaultStayOnline_s);
        }
        break;
    case SLEEP_TIME_INVALID: dfi_ovra_log("pwr : stall sleep control, time is not valid"); break;
    case SLEEP_WAIT_FINISHING_UPDATES:
        // The sleep images need sleepFbEna and a successful entry into emergency mode; the wait
        // for updates starts in either case.
        if (fallback_.sleepFbEna) {
            if (methods_->enterEmergencyMode && methods_->enterEmergencyMode())
                showFallbackImages(fallback_.sleepImages);
            dfi_ovra_log("pwr : enter_ sleep mode, advise to show fallback images, wait update end");
        } else {
            dfi_ovra_log("pwr : enter_ sleep mode, wait update end");
        }
        break;
    // A nonzero forced nap replaces the planned wake-up and first pauses this thread for 2 s.
    // Otherwise the last published plan is announced; it is not recalculated while waiting for
    // updates.
    case SLEEP_GOTO_SLEEP: {
        gotoSleepTimer_.setTimeout(kGotoSleepRepeat_s);
        int64_t seconds = 0;
        const uint16_t nap = forcedNap_s_.load();
        if (nap != 0) {
            dfi_ovra_log("pwr : force power napping (%u sec)", static_cast<unsigned>(nap));
            tTime::sleep(kForcedNapPause_ms);
            seconds = nap;
        } else {
            dfi_ovra_log("pwr : goto sleep");
            seconds = nextWakeupTime(nullptr);
        }
        raise(PK_EVENT_ANNOUNCE_SLEEP, seconds);
        break;
    }
    }
    sleepState_.store(state);
}

// Collects at most three candidates, in seconds from now: the ones for the operation mode plus the
// online timeslot. It takes the smallest positive one and wakes 60 s early. Every case without a
// usable plan calls stayOnline and returns 0, and leaves source unchanged.
int64_t pk_powerControl::calculateNextWakeupTime(tString* source) {
    const tePkDeviceOperationMode mode = methods_->opMode ? methods_->opMode() : PK_OPMODE_NORMAL;
    const tstSchedulerState scheduler = methods_->getSchedulerState ? methods_->getSchedulerState() : tstSchedulerState();
    const int64_t now = kt::clock().wallSeconds();

    struct tCandidate {
        int64_t seconds;
        const char* source;
    };
    tCandidate candidates[4];
    int count = 0;
    switch (mode) {
    // The render-engine time counts only when it is set (not the int64 maximum) and still in the
    // future.
    case PK_OPMODE_DPI:
    case PK_OPMODE_DYNAMIC:
        if (scheduler.nextRenderEngineTime != std::numeric_limits<int64_t>::max() &&
            scheduler.nextRenderEngineTime > now)
            candidates[count++] = {scheduler.nextRenderEngineTime - now, "render engine"};
        break;
    case PK_OPMODE_NORMAL: {
        // A scheduled update that is already past gives a negative candidate, which the positive
        // filter below drops.
        if (scheduler.nextScheduledImageUpdate != std::numeric_limits<int64_t>::max())
            candidates[count++] = {scheduler.nextScheduledImageUpdate - now, "scheduler"};
        const int64_t updateAt = methods_->daylyUpdateTime ? methods_->daylyUpdateTime() : 0;
        // A daily update time already past today counts from tomorrow: 3600 at a time of day of
        // 7200 gives -3600 + 86400 = 82800 s. Without the getter the update time is 0.
        int64_t untilUpdate = updateAt - secondsOfDay();
        if (untilUpdate < 0) untilUpdate += 86400;
        candidates[count++] = {untilUpdate, "dayly update"};
        break;
    }
    case PK_OPMODE_SLIDESHOW: stayOnline(ONLINE_SLIDESHOW, kDefaultStayOnline_s); return 0;
    default: stayOnline(ONLINE_NO_SLEEP_PLANNING, kDefaultStayOnline_s); return 0;
    }

    const int64_t timeslot = nextOnlineTime_ ? nextOnlineTime_() : 0;
    // Without a timeslot the sign stays online for only 5 s, which each 2 s planning pass renews.
    if (timeslot == 0) {
        stayOnline(ONLINE_NO_TIMESLOT, 5);
        return 0;
    }
    candidates[count++] = {timeslot, "timeslot"};

    int64_t smallest = kNoCandidate;
    const char* from = "";
    for (int i = 0; i < count; ++i) {
        if (candidates[i].seconds > 0 && candidates[i].seconds < smallest) {
            smallest = candidates[i].seconds;
            from = candidates[i].source;
        }
    }
    // No candidate in reach is no plan at all: the sign stays online
    // instead of sleeping for the largest time the module could take.
    const int64_t wakeup = smallest == kNoCandidate ? 0 : smallest - kWakeEarly_s;
    // A timeslot of 600 s gives 540; 240 gives exactly 180, which is still accepted; 150 gives 90,
    // which keeps the sign online.
    if (wakeup < kShortestSleep_s) {
        stayOnline(ONLINE_WAKEUP_TOO_CLOSE, kDefaultStayOnline_s);
        return 0;
    }
    *source = from;
    return wakeup;
}
