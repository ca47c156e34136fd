// libFuzzer entry: PNG bytes through tImage::loadPngFromBlob.
#include <cstddef>
#include <cstdint>

#include "tImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tBlob blob(data, size);
    tImage image;
    image.loadPngFromBlob(&blob, true);
    return 0;
}
