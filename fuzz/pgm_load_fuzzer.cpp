// libFuzzer entry: PGM bytes through tImage::loadPgm, which reads a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/ovra-pgm-fuzz-" + std::to_string(getpid()) + ".pgm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (written) {
        tImage image;
        image.loadPgm(path);
    }
    std::remove(path.c_str());
    return 0;
}
