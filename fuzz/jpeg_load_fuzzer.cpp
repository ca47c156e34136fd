// libFuzzer entry: JPEG bytes through tImage::loadJpegFromBlob.
#include <cstddef>
#include <cstdint>

#include "tImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tBlob blob(data, size);
    tImage image;
    image.loadJpegFromBlob(&blob, "fuzz");
    return 0;
}
