// libFuzzer entry: service list bytes as a broadcast may deliver them, with
// counts that promise more entries and components than were read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "service_list_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the bytes read is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const tServiceListWalk walk = walkServiceList(bytes.data(), bytes.size());
    size_t used = 6;
    for (const tListService& s : walk.services) used += 24 + 4 * s.components.size();
    if (!walk.services.empty() && used > size) abort();
    return 0;
}
