// Realtime frames: a frame that got a realtime update and then nothing for
// its time-out falls back to the configured fallback images.
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "event_args.h"
#include "facade.h"

using ovra::eventArg;
using ovra::eventNumber;

// Brings the own frame list into line with the configured frames, matched on name and id. Frames
// no longer configured are dropped, new ones are added, and existing frames keep their file and
// timer.
void pk_proxy::updateFrameList() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tFrameList configured;
    getFrameList(&configured, true);
    const auto inConfigured = [&](const tRealtimeFrame& own) {
        for (unsigned i = 0; i < configured.count(); ++i) {
            const tFrameList::tFrameSet* set = configured.get(i);
            if (set->name == own.name && set->id == own.id) return true;
        }
        return false;
    };
    tLockGuard guard(proxy->frameListLock_, "");
    std::vector<tRealtimeFrame>& own = proxy->realtimeFrames_;
    // Walks backwards so that erasing does not shift frames that are still unchecked.
    for (size_t i = own.size(); i-- > 0;)
        if (!inConfigured(own[i])) own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
    for (unsigned i = 0; i < configured.count(); ++i) {
        const tFrameList::tFrameSet* set = configured.get(i);
        bool present = false;
        for (const tRealtimeFrame& frame : own) present = present || (frame.name == set->name && frame.id == set->id);
        if (present) continue;
        tRealtimeFrame frame;
        frame.name = set->name;
        frame.id = set->id;
        own.push_back(frame);
    }
}

// Every frame with this id gets the file and a restarted timer of its own length.
void pk_proxy::triggerRealtime(const tString& file, uint16_t frameId) {
    updateFrameList();
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tLockGuard guard(proxy->frameListLock_, "");
    for (tRealtimeFrame& frame : proxy->realtimeFrames_) {
        if (frame.id != frameId) continue;
        frame.file = file;
        frame.timer.setTimeout(frame.length_s);
    }
}

// The first frame with this id decides: it is active while its timer is set and has not run out.
// An unknown id is inactive.
bool pk_proxy::realtimeActive_ts(uint16_t frameId) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    tLockGuard guard(proxy->frameListLock_, "");
    for (const tRealtimeFrame& frame : proxy->realtimeFrames_)
        if (frame.id == frameId) return frame.timer.initialized() && !frame.timer.timeoutOccured();
    return false;
}

// Each timer that has run out is cleared, so a timeout is reported once. The events are raised
// after the lock is released.
void pk_proxy::checkRealtime() {
    updateFrameList();
    std::vector<std::pair<uint32_t, tString>> elapsed;
    {
        tLockGuard guard(frameListLock_, "");
        // Frame indexes are 8 bits wide: the first 256 frames only.
        const size_t count = std::min<size_t>(realtimeFrames_.size(), 256);
        for (size_t i = 0; i < count; ++i) {
            tRealtimeFrame& frame = realtimeFrames_[i];
            if (!frame.timer.timeoutOccured()) continue;
            frame.timer.clear();
            elapsed.emplace_back(frame.id, frame.file);
        }
    }
    for (const auto& frame : elapsed)
        addDeviceEvent(PK_EVENT_REALTIME_TIMEOUT, tStringList{tString::fromUInt(frame.first), frame.second});
}

// Arguments: 0 frame id, 1 file. A realtime .xrt file is removed. Fallback image j goes to the
// frame at position j in the configured frame list, or to display 65535 when there is no such
// frame.
void pk_proxy::onEv_realtimeTimeout(const tStringList& args) {
    const tString file = eventArg(args, 1);
    dfi_ovra_log("prxy: cus srv conn realtime timeout occured on frame %d (file %s)",
                 static_cast<int>(eventNumber(args, 0, -1)), file.c_str());
    if (file.endsWith(".xrt")) fileRemove(file, false, "server realtime");
    tFallbackConfig fallback;
    getFallbackConfig(&fallback);
    tFrameList frames;
    getFrameList(&frames, true);
    // The image count is 8 bits wide.
    const size_t count = std::min<size_t>(fallback.srvConnRtImages.size(), 255);
    for (size_t j = 0; j < count; ++j) {
        const tFrameList::tFrameSet* frame = frames.get(static_cast<unsigned>(j));
        const uint16_t display = frame ? static_cast<uint16_t>(frame->id) : uint16_t(65535);
        showImageToDisplay(fallback.srvConnRtImages[j], display, true, false, false, false,
                           UPD_SRC_SERVER_REALTIME_FALLBACK, tString());
    }
}
