#pragma once
// Helpers of the symbol tests: module grids written as PGM files and the
// outside decoders run on them.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kt/tProcess.h"

namespace symboltest {

// A PGM file of w x h modules, each scale x scale pixels, with a white
// margin of `margin` pixels; dark(x, y) tells a dark module.
inline bool writeModulesPgm(const std::string& path, int w, int h, int scale, int margin,
                            const std::function<bool(int, int)>& dark) {
    const int pw = w * scale + 2 * margin;
    const int ph = h * scale + 2 * margin;
    std::vector<uint8_t> pixels(size_t(pw) * ph, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dark(x, y))
                for (int j = 0; j < scale; ++j)
                    for (int i = 0; i < scale; ++i)
                        pixels[size_t(margin + y * scale + j) * pw + margin + x * scale + i] = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P5\n%d %d\n255\n", pw, ph);
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    return std::fclose(f) == 0 && ok;
}

// Standard output and error of a decoder run; status in *status.
inline std::string runDecoder(const std::vector<std::string>& argv, int* status) {
    kt::CommandResult r = kt::commandRunner().run(argv, 120000);
    if (status) *status = r.status;
    return r.output;
}

// The text without the lines that begin with prefix.
inline std::string dropLines(const std::string& text, const std::string& prefix) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(start, prefix.size(), prefix) != 0) out += text.substr(start, end - start);
        start = end;
    }
    return out;
}

} // namespace symboltest

#include "tImage.h"

namespace symboltest {

// The image as an 8-bit PGM (grey = green byte).
inline bool writeImagePgm(const std::string& path, const tImageMin& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P5\n%u %u\n255\n", image.width(), image.height());
    std::vector<uint8_t> row(image.width());
    bool ok = true;
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) row[x] = uint8_t(image.getPixel(x, y) >> 8);
        ok = ok && std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace symboltest
