#pragma once
// Time points, time-outs and the tim_* helpers.  All read kt::clock(), so a
// test clock steers them.
#include <cstdint>
#include <functional>

#include "kt/tString.h"

class tTime {
public:
    tTime() = default;
    explicit tTime(int64_t secondsSince1970);
    static tTime now();

    static int64_t sysTime_ms();          // monotonic milliseconds
    static void sleep(int64_t ms);
    static int64_t nowUncritical();       // seconds since 1970
    // Sets the system clock (through kt::clock(), so a test clock takes
    // it); false without the right to set the time.
    static bool setSystemTime(uint32_t secondsSince1970);

    // Time zone for local times, as a TZ text ("Europe/Berlin", "UTC"), set
    // once at start-up.  Setting the same zone again changes nothing; another
    // zone is refused (false and a log line) until the program restarts.
    static bool setTimezone(const char* tz);

    // Called with the old and new wall time when the wall clock jumps by
    // more than two seconds against the monotonic clock.  The main loop
    // drives the check through checkForTimeChange().
    using TimeChangedHandler = std::function<void(int64_t oldSeconds, int64_t newSeconds)>;
    static void registerOnTimeChangedHandler(TimeChangedHandler handler);
    static void checkForTimeChange();

    int64_t seconds() const { return secs_; }
    // Local time fields.
    int year() const { return year_; }
    int month() const { return month_; }    // 1..12
    int day() const { return day_; }        // 1..31
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    int second() const { return second_; }
    int weekday() const { return weekday_; } // 0 Sunday
    int yearDay() const { return yearDay_; } // 0..365
    // strftime-style text of the local time.
    tString format(const char* fmt) const;
    // The hours from other's hour of the day to this one's, on the clock
    // face: -11 to +12.
    int8_t hourOffset(const tTime& other) const;

private:
    int64_t secs_ = 0;
    int year_ = 1970, month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0, weekday_ = 4, yearDay_ = 0;
};

class tTimeout {
public:
    enum Kind { SECONDS = 0, MILLISECONDS = 1 };
    explicit tTimeout(int kind = SECONDS) : kind_(kind) {}

    void setTimeout(int64_t n);      // arms at now + n units
    void clear() { armed_ = false; }
    bool initialized() const { return armed_; }
    bool timeoutOccured() const;     // false when never armed
    int64_t remainingTime() const;   // in units; negative after expiry, 0 when not armed

private:
    int64_t unitMs() const { return kind_ == MILLISECONDS ? 1 : 1000; }
    int kind_;
    bool armed_ = false;
    int64_t deadlineMs_ = 0;
};

// Starts the time module: reads the time zone and starts the up-time count.
void tim_init();
// True once per new second, minute or day; last keeps the caller's state.
bool tim_secondChanged(uint8_t& last);
bool tim_minuteChanged(uint8_t& last);
bool tim_dayChanged(uint8_t& last);
int64_t tim_upTime_sec();
// b - a in seconds.
int64_t tim_getTimeDiff(int64_t a, int64_t b);
