// libFuzzer entry: the statistics file, statistics.stat, through its reader
// and back through the writer.
#include <cstddef>
#include <cstdint>

#include "core/statistics_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tStatisticsRecord record;
    readStatisticsText(tString(reinterpret_cast<const char*>(data), size), record);
    statisticsToText(record);
    return 0;
}
