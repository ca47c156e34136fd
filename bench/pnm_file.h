#pragma once
// A picture written as binary PGM (grey: the blue byte) or PPM, as the
// peers' command-line tools write their results.
#include <cstdio>
#include <vector>

#include "tImage.h"

namespace bench {

inline bool writePnm(const tImage& img, const char* path, bool grey) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "%s\n%u %u\n255\n", grey ? "P5" : "P6", img.width(), img.height());
    std::vector<uint8_t> row(size_t(img.width()) * (grey ? 1 : 3));
    bool ok = true;
    for (uint32_t y = 0; y < img.height() && ok; ++y) {
        const uint32_t* p = img.pixels() + size_t(y) * img.width();
        for (uint32_t x = 0; x < img.width(); ++x) {
            if (grey) {
                row[x] = uint8_t(p[x]);
            } else {
                row[x * 3] = uint8_t(p[x] >> 16);
                row[x * 3 + 1] = uint8_t(p[x] >> 8);
                row[x * 3 + 2] = uint8_t(p[x]);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace bench
