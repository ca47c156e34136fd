/*
 * Reports the daily update as due once per local day: on the first call at or after the given time
 * of day.
 */
#include "scheduler/daily_update.h"

#include "kt/tTime.h"

bool tDailyUpdate::isNow(int64_t now, int updateTime_s) {
    const tTime local(now);
    if (local.day() != lastDay_) {
        lastDay_ = local.day();
        updatedToday_ = false;
    }
    const int timeOfDay = local.hour() * 3600 + local.minute() * 60 + local.second();
    // Before the update time the flag is cleared, so an update time moved later on the same day
    // fires again.
    if (timeOfDay < updateTime_s) {
        updatedToday_ = false;
        return false;
    }
    if (updatedToday_) return false;
    updatedToday_ = true;
    return true;
}
