// libFuzzer entry: the kernel texts the system utilities and the USB scan
// read (/proc/stat, an SD card's cid and size, sysfs USB ids).
#include <cstddef>
#include <cstdint>

#include "core/cpu_load.h"
#include "core/hw_description.h"
#include "core/mmc_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString text(reinterpret_cast<const char*>(data), size);
    uint64_t counters[tCpuLoad::COUNTERS];
    if (tCpuLoad::parseStat(text, counters)) {
        tCpuLoad load;
        load.sample(counters);
    }
    tMmcInfo info;
    if (info.parseCid(text)) info.manufacturer_str();
    info.parseSize(text);
    parseUsbId(text);
    return 0;
}
