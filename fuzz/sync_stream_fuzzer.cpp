// libFuzzer entry: bytes a drain receives from its source, in reads whose
// lengths the input chooses (each read is one length byte and up to that
// many bytes): messages ended by zero bytes, split into content and
// keep-alives.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "sync/sync_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tSyncInput input(
        nullptr,
        [](const tJson& message) {
            if (message.getString("action") != "sync") __builtin_trap();
        },
        [] {}, 1024);
    size_t pos = 0;
    while (pos < size) {
        const size_t announced = data[pos++];
        const size_t length = std::min(announced, size - pos);
        input.receive(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
    }
    return 0;
}
