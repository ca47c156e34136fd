#pragma once
// How the status pages write a file's size and change time.
#include <cstdint>

#include "kt/tString.h"

namespace webstatus {

// Whole bytes below 10000, else decimal kB, MB, GB with one decimal;
// "-" for a negative count (no such file, no figure).
tString byteText(int64_t bytes);
// Local date and time; "-" for a negative time.
tString timeText(int64_t secondsSince1970);

} // namespace webstatus
