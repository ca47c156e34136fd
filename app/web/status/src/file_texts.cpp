/*
 * Formats sizes and times for the status pages' file lists, with "-" for negative inputs.
 */
#include "file_texts.h"

#include "kt/tTime.h"

namespace webstatus {

tString byteText(int64_t bytes) {
    if (bytes < 0) return "-";
    if (bytes < 10000) return tString::fromInt(bytes) + " B";
    static const char* const units[] = {"kB", "MB", "GB", "TB"};
    // 1234567 bytes give 1234.567 kB, then 1.234567 MB, printed as "1.2 MB"; past TB the value
    // just grows.
    double value = static_cast<double>(bytes) / 1000.0;
    unsigned unit = 0;
    while (value >= 1000.0 && unit + 1 < sizeof units / sizeof units[0]) {
        value /= 1000.0;
        ++unit;
    }
    return tString::sprintfmt("%.1f %s", value, units[unit]);
}

tString timeText(int64_t secondsSince1970) {
    if (secondsSince1970 < 0) return "-";
    return tTime(secondsSince1970).format("%d.%m.%Y %H:%M:%S");
}

} // namespace webstatus
