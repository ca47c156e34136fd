#pragma once
// Shared pieces of the benchmarks that time our code against an outside
// tool (ImageMagick, rsvg-convert, pdftoppm) in the same run.
#include "tImage.h"

#include "kt/tProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A photo-like test picture: smooth colour ramps with some noise and edges.
inline void makePicture(tImageMin& img, uint32_t w, uint32_t h) {
    img.init(w, h, 3);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = (seed >> 24) & 0x1F;
            const uint32_t r = std::min<uint32_t>(255, x * 255 / w + noise);
            const uint32_t g = std::min<uint32_t>(255, y * 255 / h + noise);
            const uint32_t b = ((x / 97 + y / 61) % 2) ? 200 : 40;
            img.setPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    }
}

// ImageMagick 6 (the /usr/local/bin stand-in of some machines is no ImageMagick).
inline std::string convertProgram() {
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (access(p, X_OK) == 0) return p;
    return "convert";
}

// Milliseconds of one run of an outside program, -1 when it failed.
inline double timeRun(const std::vector<std::string>& argv) {
    const auto t0 = Clock::now();
    const kt::CommandResult r = kt::commandRunner().run(argv, 120000);
    const double ms = msSince(t0);
    return r.status == 0 ? ms : -1.0;
}

// One ImageMagick run with the given arguments.
inline double timeConvert(const std::vector<std::string>& args) {
    std::vector<std::string> argv{convertProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return timeRun(argv);
}

} // namespace bench
