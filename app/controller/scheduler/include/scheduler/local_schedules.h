#pragma once
// The scheduler's local schedules: the list of schedule files under the
// lock "_lc", the edits of the web pages and the JSON endpoint, and the
// check the scheduler thread runs at every minute change, which shows what
// the current schedule has due now.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/system_state.h"
#include "kt/tCriticalSection.h"
#include "scheduler/pk_scheduleList.h"

class tLocalSchedules {
public:
    using logicalDisplayCount_fn = std::function<uint16_t()>;

    tLocalSchedules(const tString& workDir, tstPkGeneralMethods* methods,
                    pk_scheduleList::setCurrentSchedule_fn setCurrentSchedule,
                    logicalDisplayCount_fn logicalDisplayCount);

    // Reads every schedule file of the work directory afresh.
    void load_ts();
    // Shows each logical display's entry due within 5 s of now; the
    // earliest next occurrence, INT64_MAX when none.
    int64_t check_ts();

    // The new schedule's name, empty when that name exists already.
    tString addNewLocalSchedule();
    bool addNewLocalSchedulEntry(uint32_t scheduleIndex, uint8_t logicalDisplay);
    bool removeLocalSchedule_ts(uint32_t index);
    bool removeLocalScheduleEntry_ts(uint32_t scheduleIndex, uint32_t entryIndex);
    bool localSchedulePresent(const tString& name);
    // See pk_scheduleList::rename.
    bool renameLocalSchedule_ts(uint32_t index, const tString& newName);
    // Lets edit rewrite the entry and saves the file; an edit that answers
    // false, or a save that fails, leaves entry and file as they were.
    // False then and when there is no such entry.
    bool changeLocalScheduleEntry_ts(uint32_t scheduleIndex, uint32_t entryIndex,
                                     const std::function<bool(pk_scheduleEntry&)>& edit);

    // True once after a change of the schedules (the thread then checks at
    // once instead of at the next minute).
    bool takeScheduleChanged() { return changed_.exchange(false); }
    // The web pages changed a schedule (device event 16).
    void scheduleChanged() { changed_.store(true); }

    // The list for the web pages' direct edits; hold lock() meanwhile.
    pk_scheduleList& list() { return list_; }
    tCriticalSection& lock() { return lock_; }

private:
    tstPkGeneralMethods* methods_;
    logicalDisplayCount_fn logicalDisplayCount_;
    tCriticalSection lock_{"_lc"};
    pk_scheduleList list_;  // guarded by lock_
    std::atomic<bool> changed_{false};
};
