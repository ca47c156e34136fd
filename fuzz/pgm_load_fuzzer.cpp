// libFuzzer entry: PGM bytes through tImage::loadPgm, which reads a file.
#include <cstddef>
#include <cstdint>

#include "memfd_input.h"
#include "tImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = memfdInput(data, size);
    if (path.empty()) return 0;
    tImage image;
    image.loadPgm(path);
    return 0;
}
