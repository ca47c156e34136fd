// libFuzzer entry: a wave file's bytes through the header reader; whatever
// it accepts must lie inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wav_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wav::Format format;
    if (wav::parse(data, size, format) && (format.dataOffset > size || format.dataBytes > size - format.dataOffset))
        std::abort();
    return 0;
}
