// The one road of every display update: a request becomes an update task
// of the refresh engine.
#include <algorithm>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/sound_jobs.h"
#include "core/pk_statistics.h"
#include "event_args.h"
#include "facade.h"
#include "keys/pk_keyControl.h"
#include "pcdi/pk_customerDeviceInterface.h"
#include "scheduler/pk_scheduler.h"
#include "refresh/pk_platform.h"
#include "test/pk_test.h"

using ovra::eventArg;
using ovra::eventNumber;

namespace {
// Device event 8 carries the update's errors from this argument on.
constexpr size_t kFirstErrorArg = 7;
} // namespace

// Every display update passes through here. It rejects an empty name or a missing proxy, decides
// inversion from VHCM, marks realtime frames and prepares audio when speech follows. It then hands
// everything to the platform and returns its answer, or false when there is no platform.
bool pk_proxy::showImageToDisplay(const tString& file, uint16_t logicalDisplay, bool queueWhenBusy,
                                  bool clearScreen, bool removeFile, bool realtime, teUpdateSource source,
                                  const tString& id) {
    if (!pProxy_save.load() || file.empty()) {
        dfi_ovra_log("prxy: invalid image");
        return false;
    }
    const bool invert = image_invertImage();
    tEpdcOpCfg op;
    getEpdcOpCfg(&op);
    // A key press wants an answer at once; comparing pictures costs time.
    const bool omitComparison = (source == UPD_SRC_CHAIN_KEY || source == UPD_SRC_SLIDESHOW_KEY) &&
                                op.omitImageComparissonOnKeyStroke;
    // The logical display number is used as the realtime frame id.
    if (realtime) triggerRealtime(file, logicalDisplay);
    tString speech;
    // ttsExecutionRequired may fill speech; when no speech is due it is cleared, so the platform
    // always gets empty text in that case.
    if (ttsExecutionRequired(file, source, speech, true)) {
        dfi_ovra_log("prxy: tts output scheduled after image update, prepare audio hw");
        reachVoid(&pk_proxy::sound_, [](tSoundJobs& s) { s.prepareAudioOutput(); });
    } else {
        speech.clear();
    }
    return reach(&pk_proxy::platform_, false, [&](pk_platform& p) {
        return p.updateDisplay(file, logicalDisplay, queueWhenBusy, clearScreen, invert, removeFile, realtime,
                               source, omitComparison, id, speech);
    });
}

void pk_proxy::resetSlideshowAndKeyIndexes() {
    // The slideshow positions of the scheduler and the keys start again
    // from what is shown now.
    reachVoid(&pk_proxy::scheduler_, [](pk_scheduler& s) { s.resetSlideshowIndex(); });
    reachVoid(&pk_proxy::keyControl_, [](pk_keyControl& k) { k.resetKeyIndex(); });
}

// Does not queue when busy, and restarts the slideshow and key positions first.
bool pk_proxy::showImageToDefaultDisplay(const tString& file, bool removeFile, teUpdateSource source) {
    if (!pProxy_save.load()) return false;
    if (file.empty()) {
        dfi_ovra_log("prxy: error: can't show image without name");
        return false;
    }
    resetSlideshowAndKeyIndexes();
    return showImageToDisplay(file, getDefaultLogicalDisplay(), false, false, removeFile, false, source, tString());
}

// Queues when busy and leaves the slideshow and key positions alone.
void pk_proxy::onEv_showImage(const tString& file, uint8_t logicalDisplay, teUpdateSource source) {
    if (file.empty()) {
        dfi_ovra_log("prxy: error: can't show image without name");
        return;
    }
    showImageToDisplay(file, logicalDisplay, true, false, false, false, source, tString());
}

// Marks the update as realtime and tells sent and named pictures apart by the update source.
void pk_proxy::onEv_showImagePcdi(const tString& file, bool sentWithRequest, const tString& id) {
    if (file.empty()) {
        dfi_ovra_log("prxy: error: can't show image without name");
        return;
    }
    tPcdiParam pcdi;
    pcdi_getCfg(&pcdi);
    resetSlideshowAndKeyIndexes();
    showImageToDisplay(file, pcdi.logDisp, true, false, false, true,
                       sentWithRequest ? UPD_SRC_PCDI_SENT : UPD_SRC_PCDI_NAMED, id);
}

// Event layout: 0 file, 1 success flag, 2 logical display, 3 source, 4 a string handed to the test
// and the customer interface, 5 speech, 6 CRC error flag, and errors from 7 onward. Missing
// arguments fall back to the defaults given.
void pk_proxy::onEv_imgUpdateFinished(const tStringList& args) {
    const tString file = eventArg(args, 0);
    const bool ok = eventNumber(args, 1, 0) == 1;
    const uint16_t logicalDisplay = static_cast<uint16_t>(eventNumber(args, 2, 0));
    const auto source = static_cast<teUpdateSource>(eventNumber(args, 3, UPD_SRC_NONE));
    const tString speech = eventArg(args, 5);
    const bool crcError = eventNumber(args, 6, 0) == 1;

    // Only updates that succeeded without a CRC error count in the statistics.
    if (ok && !crcError)
        reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) { s.notifyImageUpdate(file, logicalDisplay, -1); });
    if (source == UPD_SRC_PRODUCTION_TEST) {
        // min keeps the start inside the list, so fewer than 7 arguments give an empty error list.
        const tStringList errors(args.begin() + std::min<size_t>(args.size(), kFirstErrorArg), args.end());
        reachVoid(&pk_proxy::test_, [&](pk_test& t) { t.notifyUpdate(eventArg(args, 4), ok, errors); });
    }
    // After chain-key updates the current chain ids are left as chain navigation set them; other
    // successful updates look the ids up by file name, or reset them.
    if (ok && source != UPD_SRC_CHAIN_KEY) {
        if (imgChain_setCurrentChainIdsByImageName(file))
            dfi_ovra_log("prxy: set img chain id of new image");
        else
            imgChain_resetCurrentIds();
    }
    reachVoid(&pk_proxy::customerInterface_, [&](pk_customerDeviceInterface& p) {
        p.showImageFinished(file, ok, source == UPD_SRC_PCDI_SENT, eventArg(args, 4), crcError);
    });
    // Speech is raised only after the update has finished, together with the file it belongs to.
    if (!speech.empty()) addDeviceEvent(PK_EVENT_SPEAK_TEXT, tStringList{speech, file});
    memoryGuard();
}

bool pk_proxy::fileIsEnlistedForUpdate(const tString& file) {
    return reach(&pk_proxy::platform_, false, [&](pk_platform& p) { return p.fileIsEnlisted(file); });
}

tString pk_proxy::getCurrentImageForLogDisp(uint16_t logicalDisplay) {
    return reach(&pk_proxy::statistics_, tString(),
                 [&](pk_statistics& s) { return s.getCurrentImageForLogDisp(logicalDisplay); });
}
