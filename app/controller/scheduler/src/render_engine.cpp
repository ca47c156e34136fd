// The outside rendering engine: started with the MOT file as its argument
// on a thread of its own, bounded by the DAB time-out, and its output file
// turned into the picture to show and the next render time.
#include <algorithm>
#include <string>
#include <vector>

#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "kt/tTime.h"
#include "scheduler/pk_scheduler.h"
#include "scheduler/render_output.h"

namespace {

// Added to the time the script asks for: a requested time T becomes T + 300.
constexpr int64_t kNextRenderMargin_s = 300;
// Upper bound on the bytes read from the script's output file.
constexpr size_t kOutputFileLimit = 64 * 1024;
// Render time-out in seconds when no callback supplies one.
constexpr uint16_t kDefaultRenderTimeout_s = 50;

tString stampText(int64_t t) { return tTime(t).format("%Y-%m-%d %H:%M:%S"); }

} // namespace

// nextRender_ is reset to the interval time first, so even a start that fails moves the next due
// time. Returns false only when no rendering script is configured.
bool pk_scheduler::renderDabFile(const tString& file) {
    nextRender_.store(nextRenderTimeByInterval());
    tDabConfig dab;
    const bool settings = methods_ && methods_->getDabConfig && methods_->getDabConfig(&dab);
    if (!settings || dab.script.empty() || !tFileInfo::exists(dab.script.c_str())) {
        dfi_ovra_log("schd: error: no rendering script specified");
        return false;
    }
    const tString output =
        callbacks_.dab_renderEngineOutputFileWithPath ? callbacks_.dab_renderEngineOutputFileWithPath() : tString();
    // An output file left by an earlier run is removed so that checkSchedule cannot take it for
    // this run's result.
    if (!output.empty() && tFileInfo::exists(output.c_str())) {
        dfi_ovra_log("schd: remove old rendering result");
        tFile::removeFile(output.c_str());
    }
    std::vector<std::string> argv{dab.script};
    if (!file.empty() && tFileInfo::exists(file.c_str())) {
        dfi_ovra_log("schd: call rendering engine with MOT data");
        // The file is one argument of its own; a leading "-" cannot turn
        // it into an option.
        argv.push_back(file.startsWith("/") ? file : tString("./" + file));
    } else {
        dfi_ovra_log("schd: call rendering engine without MOT data");
    }
    // A callback value of 0 becomes 1 second.
    const uint16_t timeout_s = std::max<uint16_t>(
        1, callbacks_.dab_renderEngineTimeout ? callbacks_.dab_renderEngineTimeout() : kDefaultRenderTimeout_s);

    // The last render's thread has ended (the caller saw it free).
    if (renderer_.joinable()) renderer_.join();
    // Set before the thread starts, so checkSchedule never reads the output while the script may
    // still be writing it.
    rendererBusy_.store(true);
    // argv and timeout_s are copied into the thread. It uses this, so it is joined before the next
    // render and in the destructor.
    renderer_ = std::thread([this, argv, timeout_s] {
        const kt::CommandResult result = kt::commandRunner().run(argv, timeout_s * 1000);
        // -2 is the runner's time-out result; the script was killed.
        if (result.status == -2) {
            dfi_ovra_log("schd: rendering script still running after %u s, killed", unsigned(timeout_s));
            if (methods_ && methods_->events_addEvent_) {
                tStringList details{argv.front()};
                methods_->events_addEvent_("rendering script killed after time-out", 1, 0, &details, tString());
            }
        } else if (result.status != 0) {
            dfi_ovra_log("schd: rendering script ended with status %d", result.status);
        }
        // Cleared on every outcome. The next checkSchedule then reads the output if one was
        // written.
        rendererBusy_.store(false);
    });
    // Remembered so that endRender deletes the MOT file whether the render finishes or times out.
    rendering_ = file;
    changeState(SCHD_RENDERING, file.empty() ? "time to render" : "new MOT data");
    return true;
}

// The output is deleted right after reading, so each result is handled once. The next render time
// is updated even when no image is shown.
void pk_scheduler::processRenderOutput(const tString& outputFile) {
    tString text;
    if (!text.loadFromFile(outputFile.c_str(), kOutputFileLimit))
        dfi_ovra_log("schd: rendering engine output file unreadable");
    tFile::removeFile(outputFile.c_str());
    const ovra::tRenderOutput out = ovra::parseRenderOutput(text, callbacks_.img_isSupported);
    dfi_ovra_log("schd: parsed rendering engine output file");
    if (out.fallback.empty())
        dfi_ovra_log("schd: no fallback file specified");
    else
        dfi_ovra_log("schd: specified fallback file: %s", out.fallback.c_str());

    if (out.image.empty()) {
        dfi_ovra_log("schd: no image to show specified");
    } else if (!kt::isSafeBaseName(out.image)) {
        // The script's output names the file; it stays in its directory.
        dfi_ovra_log("schd: specified image name refused: '%s'", out.image.c_str());
    } else {
        tDabConfig dab;
        if (methods_ && methods_->getDabConfig) methods_->getDabConfig(&dab);
        // A missing DAB directory setting leaves dab.directory empty, and the image is then looked
        // up from that empty base.
        const tString full = dab.directory.completePath() + out.image;
        const uint16_t display = callbacks_.getDefaultLogicalDisplay ? callbacks_.getDefaultLogicalDisplay() : 0;
        const tString current =
            callbacks_.getCurrentImageForLogDisp ? callbacks_.getCurrentImageForLogDisp(display) : tString();
        if (!tFileInfo::exists(full.c_str())) {
            dfi_ovra_log("schd: specified file %s does not exist", full.c_str());
        } else {
            dfi_ovra_log("schd: specified image to show: %s", out.image.c_str());
            dfi_ovra_log("schd: image to show time: %s", stampText(out.imageTime).c_str());
            // Base names are compared with the default display's current image. An equal name
            // shows nothing.
            if (out.image == current.fileName()) {
                dfi_ovra_log("schd: image to show equals current image, do nothing");
            } else {
                dfi_ovra_log("schd: image to show is not equal to current image (current: %s)", current.c_str());
                if (callbacks_.addAndConvertFile && callbacks_.getDefaultLogicalDisplay) {
                    callbacks_.addAndConvertFile(full);
                    // Moved into the work directory, or left where it was
                    // when a file of that name is there already.
                    const tString shown = tFileInfo::exists(full.c_str()) ? full : tString(workDir_ + out.image);
                    if (methods_ && methods_->showImageToDisplay)
                        methods_->showImageToDisplay(shown, display, false, false, false, false,
                                                     UPD_SRC_RENDER_ENGINE, tString());
                } else {
                    dfi_ovra_log("schd: error: no handler for image conversion / showing registered");
                }
            }
        }
    }

    nextRenderFromOutput(out.nextTime);
    const int64_t next = nextRender_.load();
    if (next == INT64_MAX)
        dfi_ovra_log("schd: no next rendering time specified");
    else
        dfi_ovra_log("schd: next rendering time: %s", stampText(next).c_str());
    dfi_ovra_log("schd: removing handled dab file");
    endRender("rendering finished");
}

// Only a future time is taken, and it can only bring the next render earlier. With nextRender_
// 5000, a request of 2000 stores 2300; a request of 4800 gives 5100 and changes nothing.
void pk_scheduler::nextRenderFromOutput(int64_t requested) {
    if (requested <= tTime::nowUncritical()) {
        dfi_ovra_log("schd: no or invalid next rendering time specified by last rendering process");
        return;
    }
    dfi_ovra_log("schd: next render time specified (%s)", stampText(requested).c_str());
    if (requested + kNextRenderMargin_s < nextRender_.load()) {
        dfi_ovra_log("schd: next render time specified by last rendering process is earlier than next render time "
                     "by interval");
        nextRender_.store(requested + kNextRenderMargin_s);
    }
}

// Also called on time-out, while the script may still be running until the runner kills it.
void pk_scheduler::endRender(const char* reason) {
    if (!rendering_.empty()) tFile::removeFile(rendering_.c_str());
    rendering_.clear();
    changeState(SCHD_IDLE, reason);
}
