#pragma once
// What the outside rendering engine leaves in its output file: the picture
// to show with its time, a fallback picture and the time it wants to run
// again.  Lines are taken in order and later ones win:
//   "#..."                            a comment
//   "anzeige.rueckfall=<name>"        the fallback picture
//   "anzeige.<date-time>=<name>"      the picture to show at that time, when
//                                     <name> is a supported picture; else
//                                     the date-time is the next render time
// A date-time reads "year.month.day-hour:minute:second" in local time.
#include <cstdint>
#include <functional>

#include "kt/tString.h"

namespace ovra {

struct tRenderOutput {
    tString fallback;        // empty when none named
    tString image;           // empty when none named
    int64_t imageTime = 0;   // seconds since 1970
    int64_t nextTime = 0;    // seconds since 1970, 0 when none named
};

using imageSupported_fn = std::function<bool(const tString& name)>;

tRenderOutput parseRenderOutput(const tString& text, const imageSupported_fn& isSupported);

// Seconds since 1970 of a date-time text; a missing or non-numeric field
// counts as 0 (year, hour, minute, second) or 1 (month, day).
int64_t parseDateTimeStr(const tString& text);

} // namespace ovra
