// libFuzzer entry: the texts of "df" and "mount" as the system page reads
// them; the input is split at the first zero byte into the two texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "volume_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\0');
    const tString df = text.substr(0, split);
    const tString mount = split == std::string::npos ? std::string() : text.substr(split + 1);
    for (const webstatus::tVolumeRow& row : webstatus::parseVolumes(df, mount)) {
        const int64_t percent = webstatus::usedPercent(row);
        if (percent != -1 && (row.used < 0 || row.size <= 0)) __builtin_trap();
        if (row.label != "root" && row.label != "work") __builtin_trap();
    }
    return 0;
}
