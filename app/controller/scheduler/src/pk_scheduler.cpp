// The scheduler thread: its pass, the schedule check by operation mode and
// the states.
#include "scheduler/pk_scheduler.h"

#include <algorithm>

#include "core/cfg_values.h"
#include "core/dfi_ovra_log.h"
#include "core/own_files.h"
#include "core/tParam.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

// Length of one thread pass; tick_ms_ sums these passes.
constexpr int kPass_ms = 100;
// 500 / 100 means checkSchedule runs on every fifth pass.
constexpr uint16_t kCheckEvery_ms = 500;
// Used when no daily update time is supplied: 46800 s after midnight, i.e. 13:00.
constexpr int kDailyUpdateDefault_s = 46800;
// Upper bound on the size of a file loaded by dabTest.
constexpr size_t kMaxTestFileBytes = 16u << 20;

// INT64_MAX stands for no scheduled time and is logged as "none".
tString timeText(int64_t t) {
    return t == INT64_MAX ? tString("none") : tTime(t).format("%Y-%m-%d %H:%M:%S");
}

} // namespace

// MOT files are queued under tempDir_. If the directory cannot be created this is only logged, and
// later writes there fail in newDabFile.
pk_scheduler::pk_scheduler(const tString& workDir, const tCallbacks& callbacks, tstPkGeneralMethods* methods)
    : tThread(false, "scheduler"),
      workDir_(workDir.completePath()),
      tempDir_(tString(workDir_ + "temp").completePath()),
      callbacks_(callbacks),
      methods_(methods),
      local_(workDir_, methods, callbacks.setCurrentSchedule, callbacks.logicalDisplayCount_ts),
      central_(workDir_, methods, callbacks.getCurrentImageForLogDisp, callbacks.logicalDisplayCount_ts) {
    central_.listScheduleContent();
    if (!tFileInfo::makeDirectories(tempDir_.c_str()))
        dfi_ovra_log("schd: cannot create directory %s", tempDir_.c_str());
}

// The thread is stopped before the renderer is joined. The join can block until the script ends or
// its time-out kills it.
pk_scheduler::~pk_scheduler() {
    stopAndWaitForExit(500);
    // A script still running is killed at its time-out at the latest.
    if (renderer_.joinable()) renderer_.join();
    // The schedule list and the central store go with their members; the
    // central store saves itself first.
}

tString pk_scheduler::stateName(int state, int slideshowIndex) {
    switch (state) {
    case SCHD_IDLE: return "idle";
    case SCHD_RENDERING: return "rendering";
    case SCHD_SLIDESHOW: return "slideshow_" + tString::fromInt(slideshowIndex);
    default: return "invalid";
    }
}

tString pk_scheduler::state() const { return stateName(state_.load(), slideshowIndex_.load()); }

// Earliest of the local and central next times; INT64_MAX when neither has one.
int64_t pk_scheduler::nextScheduledImageUpdateTime() const {
    return std::min(nextLocal_.load(), nextCentral_.load());
}

// Applies only in DPI mode with a nonzero interval. An interval of 600 at now T gives T + 600;
// otherwise INT64_MAX, which is never due.
int64_t pk_scheduler::nextRenderTimeByInterval() const {
    if (!callbacks_.dab_renderEngineIntervall_sec || !callbacks_.opMode) return INT64_MAX;
    const int64_t interval = callbacks_.dab_renderEngineIntervall_sec();
    if (interval == 0 || callbacks_.opMode() != PK_OPMODE_DPI) return INT64_MAX;
    return tTime::nowUncritical() + interval;
}

// When stayIdle returns false the pass does nothing but still returns 1.
int pk_scheduler::loop() {
    if (!stayIdle(kPass_ms)) return 1;
    tick_ms_ = static_cast<uint16_t>(tick_ms_ + kPass_ms);
    if (tick_ms_ >= kCheckEvery_ms) {
        tick_ms_ = 0;
        checkSchedule();
    }
    return 1;
}

// Entering RENDERING arms the thread time-out with the render time-out, or 50 without a callback.
// Entering SLIDESHOW arms the slideshow interval and shows the next picture. Re-entering SLIDESHOW
// is therefore how each slide step happens. Without the slideshow callbacks the state drops back
// to IDLE after the transition was logged.
void pk_scheduler::changeState(int state, const char* reason) {
    dfi_ovra_log("schd: '%s' --> '%s' (reason: %s)", this->state().c_str(),
                 stateName(state, slideshowIndex_.load()).c_str(), reason);
    state_.store(state);
    if (state == SCHD_RENDERING) {
        timeout(callbacks_.dab_renderEngineTimeout ? callbacks_.dab_renderEngineTimeout() : 50);
    } else if (state == SCHD_SLIDESHOW) {
        if (!callbacks_.slideshowInterval || !callbacks_.getDefaultLogicalDisplay) {
            state_.store(SCHD_IDLE);
            return;
        }
        timeout(callbacks_.slideshowInterval());
        if (callbacks_.showImageByIndexNotCurrent) {
            const int frame = methods_ && methods_->get_globalInt ? methods_->get_globalInt(CFG_INT_SLIDESHOW_FRAME) : 0;
            // The index is copied into a short for the call and written back afterwards, so a
            // callback that changes it moves the slideshow position.
            short index = static_cast<short>(slideshowIndex_.load());
            callbacks_.showImageByIndexNotCurrent(index, 1, static_cast<uint16_t>(frame), false, UPD_SRC_SLIDESHOW);
            slideshowIndex_.store(index);
        }
    }
}

// One pass of the state machine. The operation mode decides entry into and exit from SLIDESHOW;
// the current state decides the work.
void pk_scheduler::checkSchedule() {
    // A timing reset zeroes the remembered minute and second that checkIdle hands to
    // tim_minuteChanged and tim_secondChanged.
    if (timingReset_.exchange(false)) {
        lastMinute_ = 0;
        lastSecond_ = 0;
    }
    const tePkDeviceOperationMode mode = callbacks_.opMode ? callbacks_.opMode() : PK_OPMODE_NORMAL;
    // DPI initialisation runs only on the first check, not on a later switch into DPI mode.
    if (firstCheck_) {
        firstCheck_ = false;
        if (mode == PK_OPMODE_DPI) initOperationModeDpi();
        dfi_ovra_log("schd: first run, set next render time (%s)", timeText(nextRender_.load()).c_str());
    }
    if (mode == PK_OPMODE_SLIDESHOW && state_.load() != SCHD_SLIDESHOW)
        changeState(SCHD_SLIDESHOW, "");
    else if (mode != PK_OPMODE_SLIDESHOW && state_.load() == SCHD_SLIDESHOW)
        changeState(SCHD_IDLE, "");

    switch (state_.load()) {
    case SCHD_SLIDESHOW:
        // Each slideshow time-out re-enters SLIDESHOW, which shows the next picture and re-arms
        // the interval.
        if (timeout()) changeState(SCHD_SLIDESHOW, "");
        break;
    case SCHD_RENDERING: {
        const tString output =
            callbacks_.dab_renderEngineOutputFileWithPath ? callbacks_.dab_renderEngineOutputFileWithPath() : tString();
        // The output is read once the script has ended: a file still being
        // written would be read half.
        if (timeout())
            endRender("rednering dab file timeout out");
        else if (!rendererBusy_.load() && !output.empty() && tFileInfo::exists(output.c_str()))
            processRenderOutput(output);
        break;
    }
    case SCHD_IDLE:
        checkIdle(mode);
        break;
    default:
        state_.store(SCHD_IDLE);
        break;
    }
}

// isNow is called on every idle check in every mode. A day's update that falls in DPI or normal
// mode is therefore used up there.
void pk_scheduler::checkIdle(tePkDeviceOperationMode mode) {
    const int64_t now = tTime::nowUncritical();
    const int updateTime =
        methods_ && methods_->daylyUpdateTime ? methods_->daylyUpdateTime() : kDailyUpdateDefault_s;
    const bool dailyUpdate = dailyUpdate_.isNow(now, updateTime);
    // nextRender_ holding INT64_MAX is never due.
    const bool renderDue = nextRender_.load() < now;
    // A script of an earlier render that still runs keeps the MOT files
    // waiting; it is killed at its time-out.
    const bool rendererFree = !rendererBusy_.load();
    // While the renderer is busy, files stay in pending_ rather than being taken and deleted.
    const tString dabFile = rendererFree ? takePendingFile() : tString();

    if (mode == PK_OPMODE_DPI && rendererFree) {
        if (!dabFile.empty()) {
            dfi_ovra_log("schd: dpi mode: render new dab file");
            // On success the file is kept: endRender deletes it through rendering_. On failure it
            // falls through to the removal below.
            if (renderDabFile(dabFile)) return;
        } else if (renderDue) {
            dfi_ovra_log("schd: dpi mode: it's time to render (without dab file)");
            renderDabFile(tString());
            // renderDabFile has already stored the interval time; this store sets the same value
            // again.
            nextRender_.store(nextRenderTimeByInterval());
        }
    } else if (mode == PK_OPMODE_DYNAMIC && rendererFree) {
        if (!dabFile.empty()) {
            dfi_ovra_log("schd: dynamic mode: render new dab file");
            if (renderDabFile(dabFile)) return;
        } else if (renderDue) {
            dfi_ovra_log("schd: dynamic mode: it's time to render (without dab file)");
            renderDabFile(tString());
        } else if (dailyUpdate) {
            dfi_ovra_log("schd: dynamic mode: it's time to render (dayly update, without dab file)");
            renderDabFile(tString());
        }
    } else if (mode == PK_OPMODE_NORMAL) {
        const bool minuteChanged = tim_minuteChanged(lastMinute_);
        const bool schedulesChanged = local_.takeScheduleChanged();
        if (minuteChanged || schedulesChanged) nextLocal_.store(local_.check_ts());
        if (central_.centralSchedulesPresent_ts() && tim_secondChanged(lastSecond_))
            nextCentral_.store(central_.checkCentralSchedule_ts());
    }
    // A MOT file that was not handed to the rendering engine is dropped.
    if (!dabFile.empty()) tFile::removeFile(dabFile.c_str());
}

// Takes the oldest queued path. The lock covers only the queue, so the rename runs outside it. A
// queued file that no longer exists is discarded.
tString pk_scheduler::takePendingFile() {
    tString file;
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        if (pending_.empty()) return tString();
        file = pending_.front();
        pending_.erase(pending_.begin());
    }
    if (!tFileInfo::exists(file.c_str())) return tString();
    // The received name without the ".idx<counter>" that kept two files of
    // one name apart.
    const tString name = file.substr(0, file.rfind(".idx"));
    if (!tFile::renameFile(file.c_str(), name.c_str())) {
        dfi_ovra_log("schd: cannot rename dab file %s", file.c_str());
        tFile::removeFile(file.c_str());
        return tString();
    }
    return name;
}

// Refuses, without writing, names that are not plain base names or that belong to the program. It
// also refuses when no rendering script exists, or outside DPI and dynamic mode. Otherwise it
// writes the data atomically and queues the path.
void pk_scheduler::newDabFile(const tBlob* blob, const tString& name) {
    if (!blob || name.empty()) return;
    // Anyone with a transmitter chooses the name.
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("schd: dab file name refused, remove dab file");
        return;
    }
    if (ovra::file_isKeptBySystem(name)) {
        dfi_ovra_log("schd: dab file '%s' refused: the program's own file", name.c_str());
        return;
    }
    tDabConfig dab;
    const bool settings = methods_ && methods_->getDabConfig && methods_->getDabConfig(&dab);
    if (!settings || dab.script.empty() || !tFileInfo::exists(dab.script.c_str())) {
        dfi_ovra_log("schd: no valid rendering script, remove dab file");
        return;
    }
    const tePkDeviceOperationMode mode = callbacks_.opMode ? callbacks_.opMode() : PK_OPMODE_NORMAL;
    if (mode != PK_OPMODE_DPI && mode != PK_OPMODE_DYNAMIC) {
        dfi_ovra_log("schd: wrong operation mode, remove dab file");
        return;
    }
    std::lock_guard<std::mutex> guard(pendingLock_);
    // The counter is advanced under pendingLock_, so concurrent calls with the same name get
    // distinct paths.
    const tString path = tempDir_ + name + ".idx" + tString::fromUInt(motCounter_++);
    if (!tFile::writeFileAtomic(path.c_str(), blob->getBuf(), blob->size())) {
        tFile::removeFile(path.c_str());
        dfi_ovra_log("schd: error occured while creating new dab file");
        return;
    }
    dfi_ovra_log("schd: created new dab file");
    pending_.push_back(path);
    dfi_ovra_log("schd: new dab file available for rendering (%s)", path.c_str());
}

// Feeds a local file of at most 16 MiB through newDabFile under its base name, so all of
// newDabFile's checks apply to it.
void pk_scheduler::dabTest(const tString& file) {
    tBlob blob;
    if (file.empty() || tFileInfo::isDirectory(file.c_str()) || !blob.loadFromFile(file.c_str(), kMaxTestFileBytes)) {
        dfi_ovra_log("schd: dab test file '%s' cannot be read", file.c_str());
        return;
    }
    dfi_ovra_log("schd: dab test with file %s", file.c_str());
    newDabFile(&blob, file.fileName());
}
