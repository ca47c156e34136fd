// libFuzzer entry: lines of a local schedule file through the reader, the
// next-occurrence computation and back through the line writer.
#include <cstddef>
#include <cstdint>

#include "scheduler/pk_schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tStringList lines;
    lines.separateString(tString(reinterpret_cast<const char*>(data), size), "\n");
    pk_schedule schedule("/nonexistent", "fuzz.txt");
    for (const tString& line : lines) schedule.readLine(line);
    for (uint32_t i = 0; pk_scheduleEntry* entry = schedule.get(i); ++i) {
        entry->updateTime_sec(1767484800);
        entry->line();
    }
    return 0;
}
