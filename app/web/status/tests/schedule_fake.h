#pragma once
// A scheduler and controller for the schedule page and its actions: local
// and central schedules held in memory, and a record of every change the
// page's forms ask for, in order ("rename 0 new.txt", "save schedule
// current", "event 16", ...).
#include <set>
#include <vector>

#include "core/system_state.h"
#include "protocol/pk_messageSchedules.h"
#include "webstatus/schedule_calls.h"

namespace schedtest {

struct tFake {
    bool scheduler = true;
    std::vector<webstatus::tScheduleRecord> local;
    pk_messageSetSchedulesReq central{0};
    tString current;
    tStringList images;           // what listAvailableImages answers
    std::set<tString> present;    // files filePresent finds
    bool userMay = true;          // the session user's schedule right
    std::vector<tString> changes;
};

// Set afresh for each test.
extern tFake fake;

tstPkGeneralMethods& methods();
webstatus::tScheduleCalls calls();

webstatus::tScheduleEntryRecord entry(webstatus::tScheduleEntryRecord::Kind kind, uint32_t dayTime,
                                      const char* file = "", uint8_t weekdays = 0);

} // namespace schedtest
