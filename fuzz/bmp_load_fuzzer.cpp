// libFuzzer entry: BMP bytes through tImage::decodeBMP.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    tImage image;
    image.decodeBMP(bytes);
    return 0;
}
