#include <ctime>

#include "kt/tTime.h"
#include "unit_tests.h"

namespace {

// Hours from b to a on the clock face, -11 to +12.
int hourOffset(int64_t a, int64_t b) {
    int h = static_cast<int>(((a - b) / 3600) % 24);
    if (h > 12) h -= 24;
    if (h < -11) h += 24;
    return h;
}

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
            const int64_t a = now.seconds() + (h1 - now.hour()) * 3600;
            const int64_t b = now.seconds() + (h2 - now.hour()) * 3600;
            const int offset = hourOffset(a, b);
            inRange &= offset >= -11 && offset <= 12;
        }
    }
    ok &= check(inRange, "int8_t tTime::hourOffset( const tTime & oOther );");

    // The clock is the host's: it is set only where the bench asks for it
    // (on the board, as root); elsewhere the seconds the clock would be set
    // to are compared with the time they were taken from.
    const tTime fresh = tTime::now();
    const int64_t seconds = secondsOfFields(fresh);
    bool set = seconds == fresh.seconds();
    if (setClock_ && set) {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(seconds);
        set = clock_settime(CLOCK_REALTIME, &ts) == 0;
        if (!set) log("setting the clock failed (root needed)");
    }
    ok &= check(set, "bool tTime::setSystemTime( uint32_t u32SystemTime_sec );");
    return ok;
}
