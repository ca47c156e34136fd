#pragma once
// A photo-like test picture for the display benchmarks: colour ramps with
// noise and hard edges, so that dithering and compression have real work.
#include <algorithm>
#include <cstdint>

#include "tImage.h"

inline void makePhotoPicture(tImage& img, uint32_t width, uint32_t height, uint32_t seed) {
    img.init(width, height, 3);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = (seed >> 24) & 0x1F;
            const uint32_t r = std::min<uint32_t>(255, x * 255 / width + noise);
            const uint32_t g = std::min<uint32_t>(255, y * 255 / height + noise);
            const uint32_t b = ((x / 97 + y / 61) % 2) ? 210 : 30;
            img.setPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
}
