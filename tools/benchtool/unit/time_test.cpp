#include <ctime>

#include "kt/tTime.h"
#include "unit_tests.h"

namespace {

// Seconds since 1970 of a local time's fields.
int64_t secondsOfFields(const tTime& t) {
    tm fields{};
    fields.tm_year = t.year() - 1900;
    fields.tm_mon = t.month() - 1;
    fields.tm_mday = t.day();
    fields.tm_hour = t.hour();
    fields.tm_min = t.minute();
    fields.tm_sec = t.second();
    fields.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&fields));
}

} // namespace

bool tTimeTest::runTest() {
    bool ok = true;
    bool inRange = true;
    const tTime now = tTime::now();
    for (int h1 = 0; h1 < 24; ++h1) {
        for (int h2 = 0; h2 < 24; ++h2) {
            const tTime a(now.seconds() + (h1 - now.hour()) * 3600);
            const tTime b(now.seconds() + (h2 - now.hour()) * 3600);
            const int offset = a.hourOffset(b);
            inRange &= offset >= -11 && offset <= 12;
        }
    }
    ok &= check(inRange, "int8_t tTime::hourOffset( const tTime & oOther );");

    // The clock is set to the seconds of a fresh time's fields: on the
    // board that is the time it already has.
    const char* setText = "bool tTime::setSystemTime( uint32_t u32SystemTime_sec );";
    if (keepClock_) return ok && skip(setText, "-keepClock: the clock is left alone");
    const int64_t seconds = secondsOfFields(tTime::now());
    ok &= check(seconds >= 0 && seconds <= UINT32_MAX && tTime::setSystemTime(static_cast<uint32_t>(seconds)), setText);
    return ok;
}
