/*
 * Turns the aggregate "cpu " line of a stat text holding ten counters into a load percentage.
 * parseStat takes the counters from the first line that starts with "cpu ". sample compares them
 * with those kept from the previous call and returns the busy share of the ticks that have passed
 * since.
 */
#include "core/cpu_load.h"

#include <cinttypes>
#include <cstdio>

bool tCpuLoad::parseStat(const tString& text, uint64_t (&counters)[COUNTERS]) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == tString::npos) end = text.size();
        // Only the aggregate line matches; "cpu0" lines lack the space.
        if (text.compare(at, 4, "cpu ") == 0) {
            const tString line = text.substr(at, end - at);
            uint64_t v[COUNTERS];
            // Fewer than ten numbers fail the whole parse, without trying later lines.
            if (std::sscanf(line.c_str(),
                            "cpu %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64
                            " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64,
                            &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]) != COUNTERS)
                return false;
            for (int i = 0; i < COUNTERS; ++i) counters[i] = v[i];
            return true;
        }
        at = end + 1;
    }
    return false;
}

uint8_t tCpuLoad::sample(const uint64_t (&counters)[COUNTERS]) {
    uint64_t total = 0;
    uint64_t idle = 0;
    for (int i = 0; i < COUNTERS; ++i) {
        // A counter that went backwards counts as 0.
        const uint64_t d = counters[i] >= previous_[i] ? counters[i] - previous_[i] : 0;
        total += d;
        // Index 3 is the idle counter. For example, 400 ticks with 300 idle give 100 - 75 = 25
        // percent.
        if (i == 3) idle = d;
        previous_[i] = counters[i];
    }
    // With no elapsed ticks the result is 0 rather than a division by zero.
    if (total == 0) return 0;
    return static_cast<uint8_t>(100 - idle * 100 / total);
}
