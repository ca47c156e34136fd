#pragma once
// The once-a-day render of the dynamic mode: due at the first look on or
// after the daily update time, then not again before the next day, also
// when the program starts after that time of day.
#include <cstdint>

class tDailyUpdate {
public:
    // updateTime_s: seconds since midnight (local time).
    bool isNow(int64_t now, int updateTime_s);

private:
    bool updatedToday_ = false;
    int lastDay_ = -1;
};
