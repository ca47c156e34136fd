#pragma once
// CPU load from the kernel's "cpu " line of /proc/stat, as the share of
// non-idle time since the previous reading.
#include <cstdint>

#include "kt/tString.h"

class tCpuLoad {
public:
    static constexpr int COUNTERS = 10;  // user nice system idle iowait irq softirq steal guest guest_nice

    // The ten counters of the "cpu " line of a /proc/stat text; false when
    // the text has no such line with ten numbers.
    static bool parseStat(const tString& text, uint64_t (&counters)[COUNTERS]);

    // The load in percent (0 to 100) since the previous sample; the first
    // sample is measured against the counters since boot.  Counters that
    // went backwards count as no time.
    uint8_t sample(const uint64_t (&counters)[COUNTERS]);

private:
    uint64_t previous_[COUNTERS] = {};
};
