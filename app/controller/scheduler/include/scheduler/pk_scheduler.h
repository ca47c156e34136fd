#pragma once
// The content scheduler: besides the live triggers it decides what the sign
// shows and when.  Its thread ("scheduler") looks twice a second and, by
// the device operation mode, shows what the local and central schedules
// have due (0), runs the outside rendering engine on an interval or on new
// MOT files of the DAB broadcast (1), steps the slideshow (2), or runs the
// rendering engine on new data, on the time it asked for and once a day (3).
//
// The rendering engine is the script the DAB settings name, started with
// the MOT file as its one argument on a thread of its own, so a script that
// hangs holds up neither the schedules nor the slideshow: after the DAB
// time-out it is killed and the kill is journalled.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/pk_stateMachine.h"
#include "core/system_state.h"
#include "kt/tBlob.h"
#include "kt/tThread.h"
#include "scheduler/central_schedules.h"
#include "scheduler/daily_update.h"
#include "scheduler/local_schedules.h"

class pk_scheduler : public pk_stateMachine, public tThread {
public:
    enum teSchedState : int { SCHD_IDLE = 0, SCHD_RENDERING = 1, SCHD_SLIDESHOW = 2 };

    // The controller's single callbacks; a missing one is a feature the
    // scheduler goes without (see each use).
    struct tCallbacks {
        bool (*showImageByIndexNotCurrent)(short& index, int8_t step, uint16_t logicalDisplay, bool queueWhenBusy,
                                           teUpdateSource source) = nullptr;
        tePkDeviceOperationMode (*opMode)() = nullptr;
        uint16_t (*slideshowInterval)() = nullptr;  // seconds
        void (*setCurrentSchedule)(const tString& name, const char* source) = nullptr;
        uint16_t (*dab_renderEngineTimeout)() = nullptr;         // seconds
        int64_t (*dab_renderEngineIntervall_sec)() = nullptr;
        tString (*dab_renderEngineOutputFileWithPath)() = nullptr;
        bool (*addAndConvertFile)(const tString& path) = nullptr;
        tString (*getCurrentImageForLogDisp)(uint16_t logicalDisplay) = nullptr;
        uint16_t (*getDefaultLogicalDisplay)() = nullptr;
        uint16_t (*logicalDisplayCount_ts)() = nullptr;
        bool (*img_isSupported)(const tString& name) = nullptr;
    };

    // Loads the central schedules and creates the folder of the MOT files;
    // the thread starts with start(), once the local schedules are loaded.
    // methods is the controller's table, which outlives the scheduler.
    pk_scheduler(const tString& workDir, const tCallbacks& callbacks, tstPkGeneralMethods* methods);
    // Stops the thread (and waits for a running render), then saves the
    // central schedules.
    ~pk_scheduler() override;

    // Each takes its own lock ("_lc", "_cc").
    tLocalSchedules& localSchedules() { return local_; }
    tCentralSchedules& centralSchedules() { return central_; }

    // "idle", "rendering", "slideshow_<index>"; "invalid" for anything else.
    tString state() const;
    static tString stateName(int state, int slideshowIndex);

    // After a jump of the wall clock the day, minute and second markers
    // start afresh.
    void onSystemTimeChanged() { timingReset_.store(true); }
    void scheduleChanged() { local_.scheduleChanged(); }
    // A customer or default image was shown: the slideshow starts again.
    void resetSlideshowIndex() { slideshowIndex_.store(0); }
    // The earlier of the next local and central schedule times; INT64_MAX
    // when none.
    int64_t nextScheduledImageUpdateTime() const;
    int64_t nextRenderTime() const { return nextRender_.load(); }
    // now + the DAB interval in mode 1 with an interval; else INT64_MAX.
    int64_t nextRenderTimeByInterval() const;
    void initOperationModeDpi() { nextRender_.store(nextRenderTimeByInterval()); }

    // A MOT file of the DAB broadcast, kept for the rendering engine in
    // modes 1 and 3; a name that is no plain file name is dropped.
    void newDabFile(const tBlob* blob, const tString& name);
    // The rendering test: a copy of file (a path) joins the MOT files as if
    // it had been received, so the test file itself is never removed.
    void dabTest(const tString& file);

    // One schedule check; the thread runs it every 500 ms.
    void checkSchedule();

protected:
    int loop() override;

private:
    void checkIdle(tePkDeviceOperationMode mode);
    // The oldest pending MOT file under its own name; empty when none.
    tString takePendingFile();
    void changeState(int state, const char* reason);
    // False when no rendering script is there.
    bool renderDabFile(const tString& file);
    void processRenderOutput(const tString& outputFile);
    void nextRenderFromOutput(int64_t requested);
    void endRender(const char* reason);

    tString workDir_;
    tString tempDir_;
    tCallbacks callbacks_;
    tstPkGeneralMethods* methods_;  // the controller's table, outlives the scheduler
    tLocalSchedules local_;
    tCentralSchedules central_;

    std::atomic<int> state_{SCHD_IDLE};
    std::atomic<int> slideshowIndex_{0};
    std::atomic<int64_t> nextLocal_{INT64_MAX};
    std::atomic<int64_t> nextCentral_{INT64_MAX};
    std::atomic<int64_t> nextRender_{INT64_MAX};
    std::atomic<bool> timingReset_{true};

    std::mutex pendingLock_;
    tStringList pending_;      // guarded by pendingLock_
    uint32_t motCounter_ = 0;  // guarded by pendingLock_

    // Scheduler thread only.
    tString rendering_;  // the MOT file being rendered, empty when none
    uint16_t tick_ms_ = 0;
    uint8_t lastMinute_ = 0;
    uint8_t lastSecond_ = 0;
    bool firstCheck_ = true;
    tDailyUpdate dailyUpdate_;
    std::thread renderer_;  // the last render's script, joined before the next and in the destructor
    std::atomic<bool> rendererBusy_{false};
};
