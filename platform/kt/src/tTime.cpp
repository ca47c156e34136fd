/*
 * Wraps wall-clock seconds split into local date fields, monotonic timing, and deadlines
 * (tTimeout). Reads of the time zone (localtime_r) hold tzMutex, which setTimezone also holds
 * while changing TZ. Clock jumps are detected by polling checkForTimeChange, which compares wall
 * time against the monotonic clock. The tim_* functions give callers simple change detectors and
 * the uptime measured from tim_init.
 */
#include "kt/tTime.h"

#include "kt/clock.h"
#include "kt/log.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace {
std::mutex tzMutex;
std::string zoneInForce;
std::mutex changeMutex;
tTime::TimeChangedHandler changeHandler;
// Cleared on every handler registration so the first check afterwards only records a baseline.
bool haveOffset = false;
int64_t lastOffsetMs = 0;
int64_t lastWall = 0;
} // namespace

tTime::tTime(int64_t s) : secs_(s) {
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    {
        std::lock_guard<std::mutex> l(tzMutex);
        localtime_r(&t, &tm);
    }
    year_ = tm.tm_year + 1900;
    month_ = tm.tm_mon + 1;
    day_ = tm.tm_mday;
    hour_ = tm.tm_hour;
    minute_ = tm.tm_min;
    second_ = tm.tm_sec;
    weekday_ = tm.tm_wday;
    yearDay_ = tm.tm_yday;
}

tTime tTime::now() { return tTime(nowUncritical()); }

int64_t tTime::sysTime_ms() { return kt::clock().monotonicMs(); }

void tTime::sleep(int64_t ms) { kt::clock().sleepMs(ms); }

int64_t tTime::nowUncritical() { return kt::clock().wallSeconds(); }

bool tTime::setSystemTime(uint32_t secondsSince1970) {
    const bool set = kt::clock().setWallSeconds(secondsSince1970);
    if (!set) kt::logf("setting the system time to %u failed", secondsSince1970);
    return set;
}

// The hour difference is folded into -11..12. For hour 1 against 23: (1-23)%24 = -22, plus 24
// gives 2. For 23 against 1: 22, minus 24 gives -2.
int8_t tTime::hourOffset(const tTime& other) const {
    int h = (hour_ - other.hour_) % 24;
    if (h > 12) h -= 24;
    if (h < -11) h += 24;
    return static_cast<int8_t>(h);
}

bool tTime::setTimezone(const char* tz) {
    if (!tz || !*tz) return false;
    std::lock_guard<std::mutex> l(tzMutex);
    // Changing the environment races with every getenv of other threads, so
    // the zone is set once, at start-up; repeating it leaves the environment
    // alone.
    if (zoneInForce == tz) return true;
    if (!zoneInForce.empty()) {
        kt::logf("time zone %s refused: %s stays in force until the program restarts", tz, zoneInForce.c_str());
        return false;
    }
    setenv("TZ", tz, 1);
    tzset();
    zoneInForce = tz;
    return true;
}

void tTime::registerOnTimeChangedHandler(TimeChangedHandler handler) {
    std::lock_guard<std::mutex> l(changeMutex);
    changeHandler = std::move(handler);
    haveOffset = false;
}

// The offset (wall ms minus monotonic ms) stays constant while time runs normally. A change of
// more than 2000 ms means the wall clock was set, and the handler then gets the previous and the
// new wall seconds. The handler is copied under the lock and called after releasing it, so it may
// register a new handler without deadlocking.
void tTime::checkForTimeChange() {
    int64_t wall = nowUncritical();
    int64_t offset = wall * 1000 - sysTime_ms();
    TimeChangedHandler h;
    int64_t old = 0;
    {
        std::lock_guard<std::mutex> l(changeMutex);
        if (haveOffset && (offset - lastOffsetMs > 2000 || lastOffsetMs - offset > 2000)) {
            h = changeHandler;
            old = lastWall;
        }
        haveOffset = true;
        lastOffsetMs = offset;
        lastWall = wall;
    }
    if (h) h(old, wall);
}

tString tTime::format(const char* fmt) const {
    std::time_t t = static_cast<std::time_t>(secs_);
    std::tm tm{};
    {
        std::lock_guard<std::mutex> l(tzMutex);
        localtime_r(&t, &tm);
    }
    // strftime returns 0 if the result does not fit into 256 bytes, which gives an empty string.
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return tString(buf, n);
}

void tTimeout::setTimeout(int64_t n) {
    deadlineMs_ = tTime::sysTime_ms() + n * unitMs();
    armed_ = true;
}

bool tTimeout::timeoutOccured() const { return armed_ && tTime::sysTime_ms() >= deadlineMs_; }

// Counts in units of unitMs(), rounding up while time is left: with 1000 ms units and 1500 ms left
// this gives 2. Once expired, the result is negative and at least -1. For example, -500 ms gives
// -1 and -2500 ms gives -2. An unarmed timeout reports 0.
int64_t tTimeout::remainingTime() const {
    if (!armed_) return 0;
    int64_t left = deadlineMs_ - tTime::sysTime_ms();
    if (left <= 0) return left / unitMs() < 0 ? left / unitMs() : -1;
    return (left + unitMs() - 1) / unitMs();
}

namespace {
// Stores the value truncated to a byte and reports whether it differs from the last one. Callers
// keep one byte per detector, and the first call only reports a change if that byte held another
// value.
bool changed(uint8_t& last, int value) {
    uint8_t v = static_cast<uint8_t>(value);
    if (v == last) return false;
    last = v;
    return true;
}
} // namespace

bool tim_secondChanged(uint8_t& last) { return changed(last, static_cast<int>(tTime::nowUncritical() % 60)); }
bool tim_minuteChanged(uint8_t& last) { return changed(last, tTime::now().minute()); }
bool tim_dayChanged(uint8_t& last) { return changed(last, tTime::now().day()); }
namespace {
int64_t upTimeStartMs() {
    static const int64_t startMs = tTime::sysTime_ms();
    return startMs;
}
} // namespace

// Pins the uptime origin to this call, because the function-local static is initialised on its
// first use.
void tim_init() {
    {
        std::lock_guard<std::mutex> l(tzMutex);
        tzset();
    }
    upTimeStartMs();
}

int64_t tim_upTime_sec() { return (tTime::sysTime_ms() - upTimeStartMs()) / 1000; }
// Returns b minus a, so a positive result means b is later.
int64_t tim_getTimeDiff(int64_t a, int64_t b) { return b - a; }
