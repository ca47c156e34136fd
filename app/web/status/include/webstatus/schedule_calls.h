#pragma once
// What the schedule page and its actions take from the controller besides
// the methods table: copies of the local and central schedules as the
// scheduler holds them, and the edits of local schedules, each made under
// the scheduler's lock for local schedules.  Schedules and entries are
// addressed by their 0-based place in the scheduler's list.
#include <cstdint>
#include <functional>
#include <vector>

#include "kt/tString.h"

class pk_messageSetSchedulesReq;

namespace webstatus {

// One entry of a local schedule file.
struct tScheduleEntryRecord {
    enum Kind : uint8_t { DATE = 0, DAILY = 1, WEEKLY = 2 };

    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t weekdays = 0;  // bit 0 Monday ... bit 6 Sunday
    tString file;          // image name, empty for none
    uint32_t dayTime = 0;  // seconds since midnight
    uint8_t logicalDisplay = 0;
    Kind kind = DATE;
};

struct tScheduleRecord {
    tString name;  // the file name, with its extension
    std::vector<tScheduleEntryRecord> entries;
};

// Rewrites an entry in place; false refuses the change.
using tScheduleEntryEdit = std::function<bool(tScheduleEntryRecord&)>;

struct tScheduleCalls {
    // Both false (nothing copied) without a scheduler.
    bool (*localSchedules)(std::vector<tScheduleRecord>* out) = nullptr;
    bool (*centralSchedules)(pk_messageSetSchedulesReq* out) = nullptr;
    // Makes the schedule of that file name the current one (not saved);
    // false when no local schedule has the name.
    bool (*setCurrent)(const tString& name) = nullptr;
    // Lets edit rewrite the entry and saves the schedule file; false when
    // there is no such entry, edit refused or the file could not be written
    // (the entry then stays as it was).
    bool (*changeEntry)(uint32_t scheduleIndex, uint32_t entryIndex, const tScheduleEntryEdit& edit) = nullptr;
    // A new file name (plain, with extension); false when it is not plain or
    // taken.  A current schedule stays current under its new name (saved).
    bool (*rename)(uint32_t index, const tString& newName) = nullptr;
    // Removes schedule and file; a current one gives way to the first
    // remaining (saved).  False when there is no such schedule.
    bool (*remove)(uint32_t index) = nullptr;
    bool (*removeEntry)(uint32_t scheduleIndex, uint32_t entryIndex) = nullptr;
};

} // namespace webstatus
