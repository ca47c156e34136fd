// libFuzzer entry: a message of a synchronisation peer, as a drain
// receives it, and the content it would take for each port.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "json/tJson.h"
#include "sync_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tJson message;
    if (!message.parse(tString(reinterpret_cast<const char*>(data), size))) return 0;
    ovra::isSyncRequest(message);
    std::vector<uint8_t> content;
    for (unsigned port = 0; port < 5; ++port) {
        // The byte count of a small panel: content of any other length is refused.
        const size_t byteCount = 16 + port;
        if (ovra::syncPortContent(message, port, byteCount, content) && content.size() != byteCount)
            __builtin_trap();
        if (!ovra::syncPortContent(message, port, byteCount, content) && !content.empty()) __builtin_trap();
    }
    return 0;
}
