#pragma once
// Helpers shared by the codec tests: PNG log capture and PNG building.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lodepng.h>

#include "kt/tBlob.h"
#include "testsupport/temp_dir.h"
#include "tImagePng.h"

namespace codec_test {

// Collects what the PNG module logs while a test runs.
class PngLogCapture {
public:
    explicit PngLogCapture(int level) {
        lines().clear();
        png_registerLogCallback(level, &PngLogCapture::sink);
    }
    ~PngLogCapture() { png_registerLogCallback(0, nullptr); }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static bool contains(const std::string& part) {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    static void sink(const char* text) { lines().push_back(text); }
};

inline tBlob blobOf(const std::vector<unsigned char>& bytes) { return tBlob(bytes.data(), bytes.size()); }

// PNG of the given raw bytes through lodepng's encoder with full control of
// colour type, depth, palette and interlacing.
inline std::vector<unsigned char> encodePng(const std::vector<unsigned char>& raw, unsigned w,
                                            unsigned h, LodePNGColorType type, unsigned depth,
                                            const std::vector<unsigned char>& paletteRgba = {},
                                            bool interlace = false) {
    lodepng::State state;
    state.info_raw.colortype = type;
    state.info_raw.bitdepth = depth;
    state.info_png.color.colortype = type;
    state.info_png.color.bitdepth = depth;
    state.encoder.auto_convert = 0;
    state.info_png.interlace_method = interlace ? 1 : 0;
    for (size_t i = 0; i + 3 < paletteRgba.size(); i += 4) {
        lodepng_palette_add(&state.info_png.color, paletteRgba[i], paletteRgba[i + 1],
                            paletteRgba[i + 2], paletteRgba[i + 3]);
        lodepng_palette_add(&state.info_raw, paletteRgba[i], paletteRgba[i + 1],
                            paletteRgba[i + 2], paletteRgba[i + 3]);
    }
    std::vector<unsigned char> out;
    EXPECT_EQ(0u, lodepng::encode(out, raw, w, h, state));
    return out;
}

using testsupport::TempDir;

} // namespace codec_test
