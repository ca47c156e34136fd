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

inline std::string tempPath(const std::string& name) { return ::testing::TempDir() + name; }

} // namespace symboltest
