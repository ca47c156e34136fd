// The engine's thread pass, its states and the display update itself.
#include "refresh/pk_platform.h"

#include <chrono>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "core/tFbcontainer.h"
#include "kt/tFile.h"
#include "tImage.h"

namespace {

// Longest single idle wait in loop, cut short by a new task or a stop request.
constexpr int kIdleMs = 40;
// Default time-out that every changeState sets first; the states below override it, except 'update
// display'.
constexpr unsigned kStateTimeout_s = 10;
constexpr unsigned kIdleTimeout_s = 5;
constexpr unsigned kFilePresentTimeout_s = 4;
constexpr unsigned kTemperatureTimeout_s = 90;
constexpr unsigned kShowImageTimeout_s = 90;
constexpr unsigned kFirstLog_s = 25;
// Consecutive post-update CRC failures after which the controller is deactivated.
constexpr uint8_t kCrcFailuresToPowerDown = 3;
// Wait passed to stopAndWaitForExit in the destructor.
constexpr int kStopWait_ms = 10250;

// The program's one-off display images: shown once, then deleted.
const char* const kTemporaryDisplayImages[] = {"test_console.png", "test_slfInfo.png"};

tString yesNo(bool b) { return b ? "yes" : "no"; }

} // namespace

// Set by the constructor; cleared by the destructor only if it still names that engine.
std::atomic<pk_platform*> pk_platform::s_instance{nullptr};

pk_platform::pk_platform(const tString& name, tstPkGeneralMethods* methods, pk_gpio* gpio,
                         tEpdControl::portOfBridgeSerial_fn portLookup, epdc_getVcom_fn getVcom)
    : tThread(false, (tString("platform - ") + name).c_str()), name_(name), methods_(methods), gpio_(gpio) {
    // Invalid until a task is taken, so pendingUpdateCount does not count it and endTask ignores
    // it.
    task_.setInvalid();
    // The hooks may be called while the port controllers are set up.
    s_instance.store(this);
    createPortManager(portLookup);
    // The first measurement-log record is due 25 s after construction; after that, checkLog keeps
    // the timer to the log interval.
    logTimer_.setTimeout(kFirstLog_s);
    initEpdController(getVcom);
}

pk_platform::~pk_platform() {
    // The thread stops first, so no pass uses control_ or s_instance while they are torn down.
    stopAndWaitForExit(kStopWait_ms);
    pk_platform* self = this;
    // Clears s_instance only while it still points at this engine; a newer engine's registration
    // stays.
    s_instance.compare_exchange_strong(self, nullptr);
    tLockGuard guard(controlLock_, "~pk_platform");
    // Reset under controlLock_, so it waits until another thread holding that lock is done.
    control_.reset();
}

void pk_platform::sendKelosData(const uint8_t*, unsigned) {}

tString pk_platform::stateName(int32_t state) {
    switch (state) {
    case STATE_IDLE: return "idle";
    case STATE_UPDATE_DISPLAY: return "update display";
    case STATE_CHECK_FILE_PRESENT: return "check file present";
    case STATE_CHECK_TEMPERATURE: return "check temperature";
    case STATE_SHOW_IMAGE: return "show image";
    default: return "INVALID";
    }
}

// Matches the bare name exactly: "/work/test_console.png" is one, "my_test_console.png" is not.
bool pk_platform::isTemporaryDisplayImage(const tString& file) {
    const tString name = file.fileName();
    for (const char* t : kTemporaryDisplayImages)
        if (name == t) return true;
    return false;
}

int pk_platform::loop() {
    // A verdict of 0 means the state machine has its next step ready, so loop returns and the next
    // pass runs without idling.
    if (pass() != 1) return 1;
    // The idle period of the thread library, cut short by a new task: a
    // picture asked for goes to the panels without waiting out the idle.
    std::unique_lock<std::mutex> lock(wakeMutex_);
    // A wake requested during the pass leaves wakeRequested_ set, so this wait returns at once;
    // otherwise it waits at most 40 ms.
    wake_.wait_for(lock, std::chrono::milliseconds(kIdleMs), [this] { return wakeRequested_ || stopRequested(); });
    // Cleared under the mutex after each wait, so one queued task ends one idle period.
    wakeRequested_ = false;
    return 1;
}

int pk_platform::pass() {
    checkLog();
    const int verdict = stateMachineStep();
    // Heating runs at most once per second, on passes where tim_secondChanged reports a change
    // against lastSecond_.
    if (tim_secondChanged(lastSecond_)) stateMachineHeating();
    demoStep();
    return verdict;
}

void pk_platform::raise(tePkEvent event, const tStringList& args) {
    // A missing entry of the controller's table is skipped; optionBool and optionInt below answer
    // false and 0 for missing ones.
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(event, args);
}

void pk_platform::footer(const char* text) { raise(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{text}); }

void pk_platform::journal(const tString& text, uint16_t category, uint8_t level, tStringList* details) {
    if (methods_->events_addEvent_) methods_->events_addEvent_(text, category, level, details, tString());
}

bool pk_platform::optionBool(teCfgValueBool index) {
    return methods_->get_globalBool ? methods_->get_globalBool(index) : false;
}

int pk_platform::optionInt(teCfgVlaueInt index) { return methods_->get_globalInt ? methods_->get_globalInt(index) : 0; }

// ---- update tasks ----------------------------------------------------------

bool pk_platform::updateDisplay(const tString& file, uint16_t logicalDisplay, bool queueWhileBusy, bool clearScreen,
                                bool invert, bool removeFile, bool realtime, teUpdateSource updateSource,
                                bool omitImageComparisson, const tString& id, const tString& ttsText) {
    // In emergency mode only addToEmergencyMode gets a task in, by clearing the flag around its
    // own call.
    if (emergencyModeActive()) {
        dfi_ovra_log("plat: error: can't show image, power fail mode is active");
        return false;
    }
    const uint8_t display = static_cast<uint8_t>(logicalDisplay);
    const ePlatformState now = state_.load();
    // While the engine is idle no task is in work, so the request is queued without the
    // running-task check.
    if (now != STATE_IDLE) {
        if (!queueWhileBusy) {
            dfi_ovra_log("plat: error: can't show image, platform state (%s) is not idle", stateName(now).c_str());
            return false;
        }
        // The running task is read under the queue lock, which the engine
        // holds while it takes a new one.
        bool running = false;
        {
            tLockGuard guard(tasks_.lock(), "updateDisplay");
            running = task_.isValid() && task_.compare(file, display, invert);
        }
        // The same file, display and invert flag already in work counts as done and is not queued
        // again.
        if (running) {
            dfi_ovra_log("plat: update task for this file currently running");
            return true;
        }
    }
    // A request equal to one still queued is not added twice. Both outcomes return true, so false
    // means only emergency mode, or a busy engine without queueWhileBusy.
    if (tasks_.addUpdateTask(file, display, clearScreen, invert, removeFile, realtime, updateSource,
                             omitImageComparisson, id, ttsText)) {
        dfi_ovra_log("plat: added update task (disp/frm: %u, clr: %u, file %s, omit img comp: %s)", display,
                     clearScreen ? 1u : 0u, file.c_str(), yesNo(omitImageComparisson).c_str());
        {
            // The flag is set under wakeMutex_, so loop's wait predicate cannot miss it between
            // its check and its sleep.
            std::lock_guard<std::mutex> lock(wakeMutex_);
            wakeRequested_ = true;
        }
        wake_.notify_one();
    } else
        dfi_ovra_log("plat: update task allready enqueued");
    return true;
}

bool pk_platform::enterEmergencyMode() {
    tLockGuard guard(emergencyLock_, "enterEmergencyMode");
    // A second call while the mode is active returns false and leaves the queue alone.
    if (emergency_) return false;
    emergency_ = true;
    // Only queued tasks are dropped; a task already in work runs to its end.
    tasks_.clearUpdateTasks();
    return true;
}

void pk_platform::addToEmergencyMode(const tString& file, uint16_t logicalDisplay) {
    tLockGuard guard(emergencyLock_, "addToEmergencyMode");
    // Cleared so that updateDisplay's emergency check lets the power-fail image through, then set
    // again.
    emergency_ = false;
    updateDisplay(file, logicalDisplay, true, false, false, false, false, UPD_SRC_POWER_FAIL, false, tString(),
                  tString());
    emergency_ = true;
}

void pk_platform::leaveEmergencyMode() {
    tLockGuard guard(emergencyLock_, "leaveEmergencyMode");
    emergency_ = false;
}

bool pk_platform::emergencyModeActive() {
    tLockGuard guard(emergencyLock_, "emergencyModeActive");
    return emergency_;
}

uint16_t pk_platform::pendingUpdateCount() {
    tLockGuard guard(tasks_.lock(), "pendingUpdateCount");
    // Queued tasks plus the one in work, read under the queue lock so that a task being taken is
    // counted once.
    return static_cast<uint16_t>(tasks_.count() + (task_.isValid() ? 1 : 0));
}

tStringList pk_platform::errorSummary() {
    tLockGuard guard(errorLock_, "errorSummary");
    // Returns a copy, so the caller reads it without errorLock_.
    return errors_;
}

// ---- states -----------------------------------------------------------------

void pk_platform::changeState(ePlatformState next, const tString& reason) {
    const ePlatformState old = state_.load();
    dfi_ovra_log("plat: '%s' -> '%s'%s", stateName(old).c_str(), stateName(next).c_str(),
                 reason.empty() ? "" : (" (reason: " + reason + ")").c_str());
    state_.store(next);
    // Every state gets the 10 s default first; idle, file check, temperature check and show image
    // replace it below.
    timeout(kStateTimeout_s);
    switch (next) {
    case STATE_IDLE:
        // Entering idle ends the task in work: it leaves high-power mode and, through endTask,
        // removes the task's file if the task asked for that.
        if (methods_->leaveHighPowerMode) methods_->leaveHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
        endTask();
        timeout(kIdleTimeout_s);
        break;
    case STATE_UPDATE_DISPLAY:
        updateStart_ms_ = tTime::sysTime_ms();
        break;
    case STATE_CHECK_FILE_PRESENT:
        timeout(kFilePresentTimeout_s);
        break;
    case STATE_CHECK_TEMPERATURE:
        timeout(kTemperatureTimeout_s);
        break;
    case STATE_SHOW_IMAGE:
        timeout(kShowImageTimeout_s);
        // The whole update runs here, synchronously; state_ already reads 'show image' while it
        // runs.
        update();
        break;
    }
}

void pk_platform::removeTemporaryImage(const tString& file) {
    // One-off images go once shown; a user's file whose name merely looks
    // like one ("contest_2024.png") is never touched.
    if (!isTemporaryDisplayImage(file) || tasks_.fileIsEnlisted(file) || !methods_->fileRemove) return;
    methods_->fileRemove(file, false, "temporary image shown");
}

void pk_platform::endTask() {
    if (!task_.isValid()) return;
    // Removed by the name the task carries, before the task is made invalid.
    if (task_.removeFile()) {
        dfi_ovra_log("plat: file should be removed (%s)", task_.filename().c_str());
        if (methods_->fileRemove) methods_->fileRemove(task_.filename(), false, "after img update");
    }
    tLockGuard guard(tasks_.lock(), "endTask");
    // Invalidated under the queue lock, matching the reads in updateDisplay and
    // pendingUpdateCount.
    task_.setInvalid();
}

int pk_platform::stateMachineStep() {
    switch (state_.load()) {
    case STATE_IDLE: {
        // The waveform mode's state machine runs only between tasks.
        stateMachine_wtwf();
        tUpdateTask next;
        {
            // Taking the task and making it the running one is one step for
            // updateDisplay's look at the running task.
            tLockGuard guard(tasks_.lock(), "take task");
            // Returning 1 means nothing is queued, so the thread takes its idle period.
            if (!tasks_.getTask(&next)) return 1;
            task_ = next;
        }
        // A realtime task yields to an active instant message on its frame: the task is dropped
        // and, if it asked for it, its file is removed.
        if (next.realtime() && methods_->instantMessageActiveForFrame &&
            methods_->instantMessageActiveForFrame(next.logicalDisplay())) {
            dfi_ovra_log("plat: IM has higher prio than RT");
            endTask();
            return 1;
        }
        changeState(STATE_UPDATE_DISPLAY, "found update task");
        // Returning 0 lets the next state follow without idling; the same holds for each state
        // change below that returns 0.
        return 0;
    }
    case STATE_UPDATE_DISPLAY:
        footer("display update is requested");
        changeState(STATE_CHECK_FILE_PRESENT, "this has to be checked");
        return 0;
    case STATE_CHECK_FILE_PRESENT: {
        // Checked on each pass until the file appears or 4 s have passed.
        if (timeout()) {
            changeState(STATE_IDLE, "file for update not present");
            return 1;
        }
        // The task names a file of the work directory, whatever directory
        // came with the name.
        const tString path = (methods_->workDir ? methods_->workDir() : tString()) + task_.filenameWithoutPath();
        // With work directory "/work/" and task file "/tmp/a.png" this checks "/work/a.png"; while
        // the file is missing, the step returns 1 and waits for the next pass.
        if (!tFileInfo::exists(path.c_str())) return 1;
        footer("files for update are present");
        changeState(STATE_CHECK_TEMPERATURE, "files for update are present");
        return 0;
    }
    case STATE_CHECK_TEMPERATURE:
        // tempSufficientFlag_ is kept by the heating code; this state waits up to 90 s for it.
        if (tempSufficientFlag_.load()) {
            changeState(STATE_SHOW_IMAGE, "temp is sufficient");
            return 0;
        }
        if (timeout()) changeState(STATE_IDLE, "heating timed out");
        return 1;
    case STATE_SHOW_IMAGE: {
        // A run still marked in progress makes the pass wait.
        if (inProgress_.load()) return 1;
        // The run is synchronous: by now it has finished and been reported
        // once, as what it was.  A run that overran the time-out is not
        // turned into a second, contradicting report; the overrun is only
        // told.
        if (timeout())
            dfi_ovra_log("plat: display update took longer than %u s (%lld ms since the request, logical display %u)",
                         kShowImageTimeout_s, static_cast<long long>(tTime::sysTime_ms() - updateStart_ms_),
                         task_.logicalDisplay());
        // Copied first, because changeState to idle calls endTask, which makes task_ invalid.
        const tString file = task_.filename();
        if (succeeded_.load()) {
            lastUpdateOk_.store(true);
            changeState(STATE_IDLE, "display update o.k. (" + file + ")");
        } else {
            lastUpdateOk_.store(false);
            changeState(STATE_IDLE, "display update failed");
        }
        // Runs after the task has ended, so the name comes from the copy; for a removeFile task,
        // endTask has already asked for its removal.
        removeTemporaryImage(file);
        return 1;
    }
    default:
        // Any unknown state value returns to idle.
        changeState(STATE_IDLE, "invalid state");
        return 1;
    }
}

// ---- the update ---------------------------------------------------------------

void pk_platform::update() {
    raise(PK_EVENT_DISPLAY_UPDATE_STARTED, tStringList{task_.filename()});
    footer("update the content of the display units");
    if (methods_->enterHighPowerMode) methods_->enterHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    // A failed preparation leaves prepared_ false, so update_stage_update then reports failure
    // without running the panels.
    update_stage_prepare();
    update_stage_update();
    if (methods_->leaveHighPowerMode) methods_->leaveHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    // Reported once here, with the task's speech text; a CRC failure adds a second report below.
    notifyUpdate(succeeded_.load(), task_, task_.ttsText(), false);

    bool crcFailed = false;
    // Post-processing, which reports CRC failures, follows only a prepared and successful run.
    if (prepared_.load() && succeeded_.load()) {
        tLockGuard guard(controlLock_, "postUpdateProcessing");
        if (control_) control_->postUpdateProcessing(false, portMask_, &crcFailed);
    }
    // Cleared so that the next update must prepare again.
    prepared_.store(false);
    if (!crcFailed) {
        // Any update without a CRC failure resets the consecutive count.
        crcErrorCount_ = 0;
        return;
    }
    // Capped at 255 so that it never wraps back to 0.
    if (crcErrorCount_ < 255) ++crcErrorCount_;
    notifyUpdate(succeeded_.load(), task_, tString(), true);
    // Failures on three updates in a row count 1, 2 and 3, and the third deactivates the
    // controller.
    if (crcErrorCount_ >= kCrcFailuresToPowerDown) {
        dfi_ovra_log("plat: crc error occured 3 times consecutivly, power down epdc");
        deactivateEpdc();
        journal("crc error occured 3 times consecutivly, power down epdc", 2, 1);
    }
}

void pk_platform::readTemperatures(double out[4]) {
    tSystemState state;
    // Without this method, the temperatures of a default tSystemState are used.
    if (methods_->getSystemState) methods_->getSystemState(&state);
    for (int i = 0; i < 4; ++i) out[i] = state.panelTemperature[i];
}

bool pk_platform::update_stage_prepare() {
    double temperatures[4];
    readTemperatures(temperatures);
    tEpdcOpCfg op;
    if (methods_->getEpdcOpCfg) methods_->getEpdcOpCfg(&op);
    prepared_.store(false);

    const tString file = (methods_->workDir ? methods_->workDir() : tString()) + task_.filenameWithoutPath();
    tFbcontainer content;
    if (!methods_->imgBuf_getFrambufferForFile_ts ||
        !methods_->imgBuf_getFrambufferForFile_ts(file, task_.logicalDisplay(), &content, true)) {
        dfi_ovra_log("lub3: finally no framebuffer found after adding file");
        return false;
    }
    if (inProgress_.load()) {
        dfi_ovra_log("lub3: update in progress, can't start new update");
        return false;
    }
    // Old framebuffer content is cleared before the new content goes to sync_displayContent.
    clearFbContent();
    if (methods_->sync_displayContent) methods_->sync_displayContent(&content);
    unsigned mask = 0;
    // One bit per port that has a framebuffer, e.g. ports 0 and 2 give mask 5.
    for (unsigned port = 0; port < tEpdControl::MAX_PORTS; ++port)
        if (content.getFramebuffer(port)) mask |= 1u << port;

    // A key-driven slideshow step first shows the wait icon on the involved ports, through
    // fastReaction.
    if (op.waitIconEnaOnKeyStroke && task_.updateSource() == UPD_SRC_SLIDESHOW_KEY) fastReaction(mask);

    bool anyPort = false;
    for (unsigned port = 0; port < tEpdControl::MAX_PORTS; ++port) {
        epdc_framebuffer* fb = content.getFramebuffer(port);
        if (!fb) continue;
        anyPort = true;
        const double t = temperatures[port];
        // Towards zero, then half a degree or more of what is left rounds up.
        int rounded = static_cast<int>(t);
        // 21.5 gives 22 and 21.4 gives 21; -3.7 gives -3, because the cast gives -3 and -0.7 is
        // below 0.5.
        if (t - rounded >= 0.5) ++rounded;
        dfi_ovra_log("lub3: [%u] set temp %2.3f --> %d", port, t, rounded);
        // A failed port is only logged: preparation still succeeds and portMask_ still holds that
        // port.
        if (!assignDataToPort(static_cast<uint8_t>(port), nullptr, static_cast<int8_t>(rounded), fb, task_.invert(),
                              task_.omitImageComparisson()))
            dfi_ovra_log("lub3: assigning data to port %d failed", static_cast<int>(port));
    }
    if (!anyPort) dfi_ovra_log("lub3: no active port for file");
    // portMask_ is the mask that the run and the post-processing use.
    portMask_ = mask;
    prepared_.store(true);
    return true;
}

bool pk_platform::assignDataToPort(uint8_t port, tImage* image, int8_t temperature, epdc_framebuffer* fb,
                                   bool invert, bool omitComparison) {
    tBasicConfig basic;
    // Read before controlLock_ is taken.
    if (methods_->getBasicConfig) methods_->getBasicConfig(&basic);
    tLockGuard guard(controlLock_, "assignDataToPort");
    if (!control_) return false;
    if (optionBool(CFG_BOOL_SIM_TEMP)) {
        // For example, 22 degrees with an offset of 5 gives 27, and the test waveform id is set
        // along with it.
        const int8_t simulated = static_cast<int8_t>(temperature + optionInt(CFG_INT_TEST_WF_TEMP_OFFSET));
        const int wfId = optionInt(CFG_INT_TEST_WF_ID);
        dfi_ovra_log("lub3: use test temperature %d (incl. offset: %d) and test wfid (%d)", temperature, simulated,
                     wfId);
        temperature = simulated;
        control_->test_setWfId(wfId);
    }
    // 0 when partial update is disabled; otherwise the configured value.
    const uint16_t partial =
        basic.partialUpdateEna ? static_cast<uint16_t>(optionInt(CFG_INT_PARTIAL_UPDATE_COMPLETE_EVERY)) : 0;
    // Exactly one of image and fb must be given; both or neither fall through to the assignment
    // error. An image covers its full size from 0,0, a framebuffer only its area.
    if (image && !fb) {
        const int w = static_cast<int>(image->width()), h = static_cast<int>(image->height());
        dfi_ovra_log("lub3: assign image to epdc (l:%d, t:%d, w:%d, h:%d)", 0, 0, w, h);
        return control_->assignPortData(port, image, temperature, nullptr, invert, 0, 0, w, h, partial,
                                        omitComparison);
    }
    if (fb && !image) {
        dfi_ovra_log("lub3: assign framebuffer to epdc (l:%d, t:%d, w:%d, h:%d)", fb->areaLeft(), fb->areaTop(),
                     fb->areaWidth(), fb->areaHeight());
        return control_->assignPortData(port, nullptr, temperature, fb, invert, fb->areaLeft(), fb->areaTop(),
                                        fb->areaWidth(), fb->areaHeight(), partial, omitComparison);
    }
    dfi_ovra_log("lub3: assignment error");
    return false;
}

bool pk_platform::update_stage_update() {
    // Without preparation nothing runs and the update counts as failed.
    if (!prepared_.load()) {
        dfi_ovra_log("lub3: can't start update, not prepared");
        succeeded_.store(false);
        return false;
    }
    tEpdcOpCfg op;
    // Set-up happens only when no run is in progress: SPI device and frequency, parallel mode and
    // timings.
    if (!inProgress_.load()) {
        if (methods_->getEpdcOpCfg) methods_->getEpdcOpCfg(&op);
        const tString device = epdcSpiDevice(false);
        succeeded_.store(false);
        tLockGuard guard(controlLock_, "update setup");
        if (control_) {
            control_->setSpi(device, op.spiFreqHz);
            // Marked in progress only when a controller exists.
            inProgress_.store(true);
            control_->parallelUpdateEnable(optionBool(CFG_BOOL_EPDC_PARALLEL_UPDATE));
        }
        for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i) epdc_changeTiming(i, op.timing[i]);
    }

    bool clear = false;
    // With an interval of 3, the counter goes from 0 to 1, 2 and 3 without clearing; the fourth
    // update clears and sets it to 1, and after that every third update clears. An explicit
    // clearScreen or an interval of 0 resets the counter.
    if (op.whiteImageInterval == 0 || task_.clearScreen()) {
        clear = task_.clearScreen();
        clearCounter_ = 0;
    } else if (clearCounter_ < op.whiteImageInterval) {
        ++clearCounter_;
    } else {
        clear = true;
        clearCounter_ = 1;
    }

    bool ok = false;
    {
        tLockGuard guard(controlLock_, "run");
        tStringList errors;
        if (control_) {
            ok = control_->run(2, &errors, optionBool(CFG_BOOL_EPDC_STAY_POWERED),
                               optionBool(CFG_BOOL_EPDC_CLEAR_NOT_INVOLVED), clear, false, portMask_, true);
            memoryConsumption_.store(control_->memoryConsumption() + 4);
        }
        tLockGuard errorGuard(errorLock_, "run");
        // errors_ holds only the last run's errors, stored under errorLock_ inside controlLock_.
        errors_ = errors;
    }
    succeeded_.store(ok);
    // Cleared after the run, so the show-image state no longer waits.
    inProgress_.store(false);
    notifyMemoryConsumption(memoryConsumption_.load());
    return ok;
}

bool pk_platform::fastReaction(unsigned portMask) {
    // Without stay-powered panels there is no quick run: the method returns true and shows no wait
    // icon.
    if (!optionBool(CFG_BOOL_EPDC_STAY_POWERED)) return true;
    bool ok = false;
    {
        tLockGuard guard(controlLock_, "fastReaction");
        tStringList errors;
        if (control_) {
            ok = control_->run(1, &errors, true, optionBool(CFG_BOOL_EPDC_CLEAR_NOT_INVOLVED), false, true, portMask,
                               true);
            // This post-processing asks for no CRC result.
            if (ok) control_->postUpdateProcessing(true, portMask, nullptr);
        }
        tLockGuard errorGuard(errorLock_, "fastReaction");
        // These errors are replaced by the next update's run.
        errors_ = errors;
    }
    // Set whether or not the quick run succeeded.
    setWaitIcon();
    return ok;
}

namespace {

std::mutex s_updateListenerLock;
pk_platform::tUpdateListener s_updateListener;

} // namespace

void pk_platform::setUpdateListener(tUpdateListener listener) {
    std::lock_guard<std::mutex> l(s_updateListenerLock);
    // Replacing the listener waits for any call in progress to end.
    s_updateListener = std::move(listener);
}

void pk_platform::notifyUpdate(bool ok, const tUpdateTask& task, const tString& speech, bool crcFailed) {
    {
        std::lock_guard<std::mutex> l(s_updateListenerLock);
        // The listener is called under s_updateListenerLock, so it must not call
        // setUpdateListener.
        if (s_updateListener) s_updateListener(task.filename(), ok);
    }
    const tStringList errors = errorSummary();
    // The arguments are the file, the ok flag, the logical display, the source and the id, then
    // the speech text only on a clean success, the CRC flag, and finally each error of the last
    // run.
    tStringList args{task.filename(),
                     ok ? "1" : "0",
                     tString::fromUInt(task.logicalDisplay()),
                     tString::fromInt(task.updateSource()),
                     task.id(),
                     (ok && !crcFailed) ? speech : tString(),
                     crcFailed ? "1" : "0"};
    for (const tString& e : errors) args.push_back(e);
    raise(PK_EVENT_DISPLAY_UPDATE_FINISHED, args);

    const tString display = tString::fromUInt(task.logicalDisplay());
    // A CRC failure only sets the footer; the journal entry comes from the first report.
    if (crcFailed) {
        footer("epdc crc error");
    } else if (ok) {
        footer("display update successful");
        journal("display update on display " + display + " successful", 2, 2);
    } else {
        footer("display update failed");
        tStringList details = errors;
        journal("display update on display " + display + " failed", 2, 0, &details);
    }
}

void pk_platform::checkLog() {
    tLogConfig log;
    if (methods_->getLogConfig) methods_->getLogConfig(&log);
    // The interval is in seconds, the fast one while heating.
    const int64_t interval = deviceIsHeating() ? log.fastInterval : log.slowInterval;
    // Shortens a pending wait when the interval drops, e.g. with 500 s left and a new interval of
    // 60 the timer restarts at 60; a timer at most one second above the interval runs on.
    if (logTimer_.remainingTime() > interval + 1) logTimer_.setTimeout(interval);
    if (logTimer_.timeoutOccured()) {
        logTimer_.setTimeout(interval);
        // One record event per expiry, after which the timer restarts.
        raise(PK_EVENT_ENVIRONMENT_LOG_RECORD, tStringList());
    }
}
