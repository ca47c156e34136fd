/*
 * Checks the protocol library's time-slot arithmetic: one slot is added to a message config, and
 * the seconds to the next slot are compared at two fixed times of today.
 */
#include "kt/tTime.h"
#include "protocol/pk_messageConfig.h"
#include "unit_tests.h"

namespace {

// Today's local time hour:minute:second.
tTime todayAt(int hour, int minute, int second) {
    // Midnight is worked out from now's own fields, so the result follows the local clock: at
    // 14:30:05, now minus 52205 seconds.
    const tTime now = tTime::now();
    const int64_t midnight = now.seconds() - (now.hour() * 3600 + now.minute() * 60 + now.second());
    return tTime(midnight + hour * 3600 + minute * 60 + second);
}

} // namespace

bool tProtocolTest::runTest() {
    bool ok = true;
    const char* text = "uint32_t timeSlot_durationToNextTimeSlotFromTime_sec_ts( tTime & now )";
    pk_messageSetConfigReq config(4);
    const bool added = config.timeSlot_add_ts("ts 1", 3600, 7200, false, false);
    // The `&&` skips the call when adding failed. The expected values fit a slot starting 3600 s
    // after midnight: 3600 - 10 = 3590, and from 23:00 the next start is tomorrow 01:00, 3600 +
    // 3600 = 7200.
    ok &= check(added && config.timeSlot_durationToNextTimeSlotFromTime_sec_ts(todayAt(0, 0, 10)) == 3590, text);
    ok &= check(added && config.timeSlot_durationToNextTimeSlotFromTime_sec_ts(todayAt(23, 0, 0)) == 7200, text);
    return ok;
}
