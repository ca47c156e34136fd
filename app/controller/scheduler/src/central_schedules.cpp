// Which central schedule is due where, the per-second check and the
// take-over of a received set.
#include <climits>
#include <vector>

#include "core/dfi_ovra_log.h"
#include "core/tFrameList.h"
#include "kt/tTime.h"
#include "scheduler/central_schedules.h"
#include "scheduler/image_id_name.h"

namespace {

// Decides, for each logical display, which central schedule and entry are due now, and keeps its
// frames showing that entry's picture. activeScheduleFor picks one schedule per display, and
// currentEntry finds the entry by adding up durations from the start of the cycle that cycleStart
// gives. nextEntryStart gives the time the next entry begins. checkCentralSchedule_ts ties these
// together each second under lock_, marks shown entries handled and saves afterwards outside the
// lock. setCentralSchedules_ts takes over a received set and refills the displays whose schedule
// was dropped; pictures are found by matching image ids in the available file names.
bool activeAt(const pk_messageSchedule& s, int64_t now) {
    // A time window is bounded by start and stop. The other kinds end at start plus overall
    // duration unless they loop, and a loop stays active for good after its start.
    if (s.kind() == pk_messageSchedule::KIND_TIME_WINDOW) return s.start <= now && now <= s.stop;
    if (now < s.start) return false;
    return s.loop() || now <= s.start + s.overallDuration();
}

// The start of the cycle now lies in: the start, or for a loop the start
// of its latest repetition.
int64_t cycleStart(const pk_messageSchedule& s, int64_t now) {
    if (!s.loop() || now < s.start) return s.start;
    const int64_t overall = s.overallDuration();
    // A zero overall duration would make the modulo below divide by zero, so the start is kept; a
    // negative one makes the cycle begin at now.
    if (overall == 0) return s.start;
    if (overall < 0) return now;
    // Example: start 1000, overall 60, now 1130 gives 1130 - 130 % 60 = 1120.
    return now - (now - s.start) % overall;
}

} // namespace

pk_messageSchedule* tCentralSchedules::activeScheduleFor(uint16_t id, int64_t now) {
    // Without the methods table or its realtimeActive_ts callback, the display counts as not
    // showing a realtime picture.
    const bool realtime = methods_ && methods_->realtimeActive_ts && methods_->realtimeActive_ts(id);
    pk_messageSchedule* best = nullptr;
    for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
        pk_messageSchedule* s = store_.getSchedule(i);
        if (s->logicalDisplay != id || !activeAt(*s, now)) continue;
        if (realtime) {
            // Only an instant message replaces a realtime picture; the last one wins.
            if (s->kind() == pk_messageSchedule::KIND_INSTANT_MESSAGE) best = s;
        } else if (!best || s->priority() > best->priority()) {
            // The comparison is strictly greater, so on equal priority the first schedule in store
            // order is kept.
            best = s;
        }
    }
    // Null when no schedule of that display is active, or, under realtime, when none of the active
    // ones is an instant message.
    return best;
}

pk_messageScheduleEntry* tCentralSchedules::currentEntry(pk_messageSchedule& s, int64_t now) {
    // Before the schedule's start, cycleStart returns the start itself, so this gives null.
    int64_t end = cycleStart(s, now);
    if (now < end) return nullptr;
    // Entries run back to back from the cycle start. Example: cycle start 1120, durations 5 and
    // 10, now 1130: the ends are 1125 and then 1135, so the second entry is current. Past the sum
    // of all durations there is no current entry.
    for (unsigned k = 0; k < s.entryCount(); ++k) {
        pk_messageScheduleEntry* e = s.getScheduleEntry(k);
        end += e->duration_s;
        if (end > now) return e;
    }
    return nullptr;
}

int64_t tCentralSchedules::nextEntryStart(const pk_messageSchedule& s, int64_t now) {
    // Before the start, the first entry begins at the schedule's start.
    if (now < s.start) return s.start;
    int64_t begin = cycleStart(s, now);
    // Gives the first entry start after now in the current cycle; the end of the last entry is
    // never compared. Example: cycle start 1120, durations 5 and 10: now 1122 gives 1125, while
    // now 1130 gives INT64_MAX.
    for (unsigned k = 0; k < s.entryCount(); ++k) {
        if (begin > now) return begin;
        begin += s.getScheduleEntry(k)->duration_s;
    }
    return INT64_MAX;
}

tString tCentralSchedules::imageNameFor(uint64_t imageId) {
    if (!methods_ || !methods_->listAvailableImages) return tString();
    // The first available name that holds the id wins; empty without the callback or without a
    // match.
    for (const tString& name : methods_->listAvailableImages(false))
        if (ovra::nameHoldsImageId(name, imageId)) return name;
    return tString();
}

bool tCentralSchedules::showImage(uint64_t imageId, uint16_t id, bool queueWhenBusy) {
    const tString name = imageNameFor(imageId);
    if (name.empty()) {
        dfi_ovra_log("schd: DID NOT find image for scheduled image id %llu", static_cast<unsigned long long>(imageId));
        return false;
    }
    dfi_ovra_log("schd: found image for scheduled image id %llu (%s)", static_cast<unsigned long long>(imageId),
                 name.c_str());
    if (methods_ && methods_->showImageToDisplay)
        methods_->showImageToDisplay(name, id, queueWhenBusy, false, false, false, UPD_SRC_CENTRAL_SCHEDULE,
                                     tString());
    // True once a file name is found, whether or not the show callback is there to call.
    return true;
}

int64_t tCentralSchedules::checkCentralSchedule_ts() {
    tFrameList frames;
    // The frame list is fetched before lock_ is taken, so the callback runs without it.
    if (methods_ && methods_->getFrameList) methods_->getFrameList(&frames, true);
    const int64_t now = tTime::nowUncritical();
    int64_t next = INT64_MAX;
    bool changed = false;
    {
        tLockGuard guard(lock_, "checkCentralSchedule");
        // Without currentImage_ nothing is shown, but the loop below still computes the next time.
        for (unsigned f = 0; currentImage_ && f < frames.count(); ++f) {
            const uint16_t id = static_cast<uint16_t>(frames.get(f)->id);
            pk_messageSchedule* schedule = activeScheduleFor(id, now);
            pk_messageScheduleEntry* entry = schedule ? currentEntry(*schedule, now) : nullptr;
            if (!entry) continue;
            const tString wanted = imageNameFor(entry->imageId);
            const tString shown = currentImage_(id);
            // Only file names are compared, so the same picture under another directory counts as
            // already shown.
            if (wanted.empty() || wanted.fileName() == shown.fileName()) continue;
            dfi_ovra_log("schd: current image for frame %u is not scheduled one (%s != %s)", id, shown.c_str(),
                         wanted.c_str());
            showImage(entry->imageId, id, true);
            // Showing the last entry marks every entry of the schedule handled, which
            // centralSchedulesPresent_ts then sees.
            if (schedule->scheduleEntryIsLastEntry(entry)) schedule->markAllEntriesHandled();
            entry->handled = true;
            changed = true;
        }
        // Next time per frame: schedules are taken in store order, and once one is considered, any
        // below the highest priority seen so far is skipped. Example: with priorities 2, 5, 3, the
        // 2 and the 5 count and the 3 is skipped; with 5, 2 only the 5 counts.
        for (unsigned f = 0; f < frames.count(); ++f) {
            const uint16_t id = static_cast<uint16_t>(frames.get(f)->id);
            bool considered = false;
            unsigned floor = 0;
            for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
                const pk_messageSchedule* s = store_.getSchedule(i);
                if (s->logicalDisplay != id || (considered && s->priority() < floor)) continue;
                considered = true;
                if (s->priority() > floor) floor = s->priority();
                const int64_t t = nextEntryStart(*s, now);
                if (t < next) next = t;
            }
        }
    }
    // Saved after the lock is released; saveCentralSchedules_ts takes lock_ itself.
    if (changed) saveCentralSchedules_ts();
    return next;
}

bool tCentralSchedules::instantMessageActiveForFrame(uint16_t id) {
    const int64_t now = tTime::nowUncritical();
    tLockGuard guard(lock_, "instantMessageActiveForFrame");
    for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
        const pk_messageSchedule* s = store_.getSchedule(i);
        if (s->logicalDisplay != id || s->kind() != pk_messageSchedule::KIND_INSTANT_MESSAGE) continue;
        // Unlike activeAt, this ignores the stop time: an instant message is active from its start
        // until start plus its overall duration, or for good when it loops.
        if (s->start <= now && (s->loop() || s->start + s->overallDuration() >= now)) return true;
    }
    return false;
}

bool tCentralSchedules::centralSchedulesPresent_ts() {
    tLockGuard guard(lock_, "centralSchedulesPresent");
    for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
        const pk_messageSchedule* s = store_.getSchedule(i);
        // A looping schedule with entries counts even when every entry is handled.
        if (s->loop() && s->entryCount() > 0) return true;
        for (unsigned k = 0; k < s->entryCount(); ++k)
            if (!s->getScheduleEntry(k)->handled) return true;
    }
    return false;
}

// True when the file name holds the image id of any entry of any schedule, whatever its display or
// state.
bool tCentralSchedules::fileIsUsedByASchedule(const tString& file) {
    tLockGuard guard(lock_, "fileIsUsedByASchedule");
    for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
        const pk_messageSchedule* s = store_.getSchedule(i);
        for (unsigned k = 0; k < s->entryCount(); ++k)
            if (ovra::nameHoldsImageId(file, s->getScheduleEntry(k)->imageId)) return true;
    }
    return false;
}

pk_messageSetSchedulesReq tCentralSchedules::copy_ts() {
    tLockGuard guard(lock_, "listCentralSchedules_lockSchdCent");
    // Returned by value, so the caller reads a copy taken under the lock without holding lock_.
    return store_;
}

tString tCentralSchedules::checksum_centralSchedules_ts(unsigned version) {
    tLockGuard guard(lock_, "checksum_centralSchedules");
    return store_.checksum(version);
}

void tCentralSchedules::setCentralSchedules_ts(const pk_messageSetSchedulesReq* request) {
    if (!request) return;
    struct tDropped {
        uint64_t lastImageId;
        uint16_t logicalDisplay;
    };
    const int64_t now = tTime::nowUncritical();
    // The display count is asked for before lock_ is taken.
    const uint16_t displays = logicalDisplayCount_ ? logicalDisplayCount_() : 0;
    {
        tLockGuard guard(lock_, "setCentralSchedules");
        std::vector<tDropped> dropped;
        unsigned floor = 0;
        // Collects the unexpired schedules the request no longer holds. A schedule below the
        // priority of the last one dropped is skipped, and this floor is shared by all displays.
        // Example: priorities 3, 1, 4 all missing from the request: 3 and 4 are collected, 1 is
        // not.
        for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
            const pk_messageSchedule* s = store_.getSchedule(i);
            if (s->priority() < floor || s->scheduleExpired(now) || request->schedulePresent(s)) continue;
            dropped.push_back({s->lastEntryImageId(), s->logicalDisplay});
            dfi_ovra_log("schd: schedule %llu should be removed (last image: %s, log disp: %u)",
                         static_cast<unsigned long long>(s->id), tString::fromUInt(s->lastEntryImageId()).c_str(),
                         s->logicalDisplay);
            floor = s->priority();
        }
        // The return value only decides the log line.
        if (store_.setSchedulesFromWithoutClear(*request)) dfi_ovra_log("schd: schedule has been removed");
        // Only displays below the count are refilled. Each dropped schedule of a display triggers
        // its own show, queued when the display is busy.
        for (uint16_t ld = 0; ld < displays; ++ld) {
            for (const tDropped& d : dropped) {
                if (d.logicalDisplay != ld) continue;
                pk_messageSchedule* remaining = activeScheduleFor(ld, now);
                if (remaining) {
                    dfi_ovra_log("schd: there is a schedule remaining that may be shown on log disp %u", ld);
                    if (const pk_messageScheduleEntry* e = currentEntry(*remaining, now))
                        showImage(e->imageId, remaining->logicalDisplay, true);
                } else {
                    dfi_ovra_log("schd: there is NO schedule remaining that can be shown, show last high priority "
                                 "schedule entry on log disp %u",
                                 ld);
                    // No schedule is active there any more, so the dropped schedule's last picture
                    // is shown.
                    showImage(d.lastImageId, ld, true);
                }
            }
        }
    }
    // Saved after the lock is released.
    saveCentralSchedules_ts();
}
