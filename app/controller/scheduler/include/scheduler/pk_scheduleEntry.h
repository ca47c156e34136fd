#pragma once
// One line of a local schedule file: which file to show on which logical
// display at which time of day, on one date, every day or on chosen
// weekdays.
#include <cstdint>

#include "kt/tString.h"

class pk_scheduleEntry {
public:
    enum Mode : uint8_t { DATE = 0, DAILY = 1, WEEKLY = 2 };
    // Weekday bits: bit 0 Monday ... bit 6 Sunday.
    enum : uint8_t { MONDAY = 0x01, SUNDAY = 0x40 };

    pk_scheduleEntry(uint16_t year, uint8_t month, uint8_t day, const tString& file, uint32_t dayTime,
                     uint8_t logicalDisplay);
    pk_scheduleEntry(const tString& file, uint32_t dayTime, uint8_t logicalDisplay);
    pk_scheduleEntry(const tString& file, uint32_t dayTime, uint8_t weekdays, uint8_t logicalDisplay);

    // Seconds since 1970 of the next occurrence seen from reference (seconds
    // since 1970; INT64_MAX means now).
    int64_t updateTime_sec(int64_t reference) const;

    // The line of the file format, without line end.
    tString line() const;

    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t weekdays = 0;
    tString file;
    uint32_t dayTime = 0;  // seconds since midnight
    uint8_t logicalDisplay = 0;
    Mode mode = DATE;
};
