// Grey conversion and tone of tImageMin.
#include "tImage.h"

#include <cmath>

namespace {
// A double truncated to its low 8 bits; values that no integer holds give
// 255 (too large) or 0 (too small, not a number).
inline uint8_t lowByte(double v) {
    // A NaN fails this comparison and so yields 0.
    if (!(v > -2147483648.0)) return 0;
    if (!(v < 2147483648.0)) return 255;
    return uint8_t(int64_t(v));
}
} // namespace

// Equal channels return their value unquantised. Otherwise the weights sum to 1000. Example: pure
// red gives 76500/1000 = 76; with 4 levels the step is 85, 76/85 + 0.5 truncates to 1, and the
// result is 85.
uint8_t tImageMin::colorPixelToGray(uint32_t pixel, int levels) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if (r == g && g == b) return uint8_t(r);
    const uint32_t grey = (300 * r + 584 * g + 116 * b) / 1000;
    // Fewer than two levels have no step: the grey is returned unquantised.
    const uint32_t step = levels >= 2 ? 255u / uint32_t(levels - 1) : 1u;
    // More than 256 levels make the step 0, and the plain grey is returned.
    if (step == 0) return uint8_t(grey);
    const uint8_t k = uint8_t(unsigned(double(grey) / step + 0.5));
    return uint8_t(k * step);
}

// The source may be this image itself, because each pixel is read before it is written.
// Multiplying by 0x010101 copies the grey into all three colour bytes.
void tImageMin::convertToGrayscale(const tImageMin* src, bool keepAlpha) {
    if (!src) return;
    if (!boundaryMatch(src) && !init(src->m_width, src->m_height, src->m_channels)) return;
    const uint32_t* s = src->pixels();
    for (uint32_t k = 0; k < m_pixelCount; ++k) {
        const uint32_t p = s[k];
        const uint32_t alpha = keepAlpha ? (p & 0xFF000000u) : 0xFF000000u;
        pixels()[k] = alpha | (colorPixelToGray(p, 255) * 0x010101u);
    }
}

void tImageMin::convertToGrayscale(bool keepAlpha) { convertToGrayscale(this, keepAlpha); }

// Grey below the threshold becomes opaque black, and everything else opaque white; threshold 0
// makes every pixel white.
void tImageMin::convertToBlackWhite(uint8_t threshold) {
    convertToGrayscale(false);
    for (uint32_t k = 0; k < m_pixelCount; ++k)
        pixels()[k] = (pixels()[k] & 0xFF) < threshold ? 0xFF000000u : 0xFFFFFFFFu;
}

// Rewritten pixels keep a zero alpha byte. The count of distinct greys ranges from 1 to 256, or is
// 0 for an empty image.
int tImageMin::convertImageToGrayscaleReturnPaletteCount() {
    bool seen[256] = {};
    int count = 0;
    for (uint32_t k = 0; k < m_pixelCount; ++k) {
        const uint8_t g = colorPixelToGray(pixels()[k], 255);
        pixels()[k] = g * 0x010101u;
        if (!seen[g]) {
            seen[g] = true;
            ++count;
        }
    }
    return count;
}

void tImageMin::gammaCorrection(double gamma) {
    uint8_t table[256];
    // Example with gamma 2: c = 128 gives about 64.25, stored as 64. Alpha becomes opaque.
    for (int c = 0; c < 256; ++c) table[c] = lowByte(std::pow(c / 255.0, gamma) * 255);
    for (uint32_t k = 0; k < m_pixelCount; ++k) {
        const uint32_t p = pixels()[k];
        pixels()[k] = 0xFF000000u | uint32_t(table[(p >> 16) & 0xFF]) << 16 |
                      uint32_t(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
    }
}

void tImageMin::brightenLinear(double factor) {
    uint8_t table[256];
    for (int c = 0; c < 256; ++c) {
        const double v = c * factor;
        // Example with factor 1.5: 200 saturates at 255, and 100 becomes 150.
        table[c] = v > 255 ? 255 : (v < 0 || std::isnan(v)) ? 0 : uint8_t(v);
    }
    for (uint32_t k = 0; k < m_pixelCount; ++k) {
        const uint32_t p = pixels()[k];
        pixels()[k] = 0xFF000000u | uint32_t(table[(p >> 16) & 0xFF]) << 16 |
                      uint32_t(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
    }
}
