// Entries of local schedules: construction, line text and next occurrence.
#include "scheduler/pk_scheduleEntry.h"

#include <climits>
#include <ctime>

#include "core/dfi_ovra_log.h"
#include "kt/tTime.h"

namespace {

constexpr int64_t kDay_s = 86400;

// Local midnight of a calendar date; mktime settles daylight saving.
int64_t midnightOf(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Bit of the weekday in the entry's mask (bit 0 Monday) from tm's 0 Sunday.
uint8_t weekdayBit(int weekdaySundayZero) {
    return static_cast<uint8_t>(1u << ((weekdaySundayZero + 6) % 7));
}

} // namespace

pk_scheduleEntry::pk_scheduleEntry(uint16_t y, uint8_t m, uint8_t d, const tString& f, uint32_t t, uint8_t ld)
    : year(y), month(m), day(d), file(f), dayTime(t), logicalDisplay(ld), mode(DATE) {
    dfi_ovra_log("schE: new date related schedule entry valid on %02d.%02d.%04d, file: %s, (day time: %u)", d, m, y,
                 f.c_str(), t);
}

pk_scheduleEntry::pk_scheduleEntry(const tString& f, uint32_t t, uint8_t ld)
    : file(f), dayTime(t), logicalDisplay(ld), mode(DAILY) {
    dfi_ovra_log("schE: new dayly schedule entry, file: %s, (day time: %u)", f.c_str(), t);
}

pk_scheduleEntry::pk_scheduleEntry(const tString& f, uint32_t t, uint8_t mask, uint8_t ld)
    : weekdays(mask), file(f), dayTime(t), logicalDisplay(ld), mode(WEEKLY) {
    dfi_ovra_log("schE: new weekday related schedule entry for weekday %u, file: %s, (day time: %u)", mask, f.c_str(),
                 t);
}

int64_t pk_scheduleEntry::updateTime_sec(int64_t reference) const {
    const tTime ref(reference == INT64_MAX ? tTime::nowUncritical() : reference);
    if (mode == DATE) {
        // A date that names no day lies in the past: never due.
        if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970) return 0;
        return midnightOf(year, month, day) + dayTime;
    }
    const int64_t midnight = midnightOf(ref.year(), ref.month(), ref.day());
    const int64_t timeOfDay = ref.hour() * 3600 + ref.minute() * 60 + ref.second();
    const bool passed = static_cast<int64_t>(dayTime) < timeOfDay;
    if (mode == DAILY) return midnight + dayTime + (passed ? kDay_s : 0);

    int64_t offsetDays = 0;
    if (!((weekdays & weekdayBit(ref.weekday())) && !passed)) {
        int k = 1;
        while (k <= 6 && !(weekdays & weekdayBit((ref.weekday() + k) % 7))) ++k;
        if (k <= 6)
            offsetDays = k;
        else if (weekdays & weekdayBit(ref.weekday()))
            offsetDays = 7;
    }
    // Whole days through mktime so that a daylight-saving change between
    // now and then keeps the wall-clock time.
    if (offsetDays == 0) return midnight + dayTime;
    return midnightOf(ref.year(), ref.month(), ref.day() + static_cast<int>(offsetDays)) + dayTime;
}

tString pk_scheduleEntry::line() const {
    const tString head = "anzeige.ld:" + tString::fromUInt(logicalDisplay) + ";mode:";
    switch (mode) {
    case DAILY:
        return head + "dayly," + tString::fromUInt(dayTime) + "=" + file;
    case WEEKLY:
        return head + "weekly," + tString::fromUInt(weekdays) + ":" + tString::fromUInt(dayTime) + "=" + file;
    default:
        return head + "date," + tString::fromUInt(day) + "." + tString::fromUInt(month) + "." +
               tString::fromUInt(year) + ":" + tString::fromUInt(dayTime) + "=" + file;
    }
}
