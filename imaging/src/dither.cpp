// Error-diffusion dithers of tImage: Floyd-Steinberg, Atkinson, Burkes,
// Jarvis-Judice-Ninke (all on the lightness grey) and the Riemersma dither.
#include "tImage.h"

#include "tRiemersma.h"

#include <algorithm>
#include <vector>

namespace {

// The grey of each pixel by lightness, (max + min) / 2, one byte per pixel.
std::vector<uint8_t> lightness(const uint32_t* pixels, uint32_t count) {
    // One byte per pixel, taking red, green and blue from bits 16-23, 8-15 and 0-7 and ignoring
    // alpha; for example 0xFF804020 gives (128 + 32) / 2 = 80.
    std::vector<uint8_t> g(count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t p = pixels[k];
        const uint32_t r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
        g[k] = uint8_t((std::max({r, gr, b}) + std::min({r, gr, b})) / 2);
    }
    return g;
}

// Clamps the sum to 0..255, so error pushed past either end is lost rather than wrapping; for
// example 250 + 20 stores 255.
inline void addShare(uint8_t& v, int share) {
    const int s = int(v) + share;
    v = uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
}

// Offset of a neighbour from the current pixel; every table here has dy >= 0, which is why the
// bounds checks never test ny < 0.
struct Share {
    int dx, dy;
};

// Runs one kernel over the image.  `shares` computes the share of each
// neighbour from the error; neighbours outside the image lose their share.
template <size_t N, typename ShareFn>
void diffuse(uint32_t* pixels, uint32_t w, uint32_t h, const Share (&where)[N], ShareFn share) {
    // Errors build up in this grey copy, while each pixel is overwritten with opaque black or
    // white.
    std::vector<uint8_t> g = lightness(pixels, w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t k = size_t(y) * w + x;
            const int v = g[k];
            int e;
            // Threshold 128: a grey of 128 or more becomes white and passes on v - 255 (never
            // positive), otherwise black and passes on v; for example 200 gives white with e =
            // -55.
            if (v & 0x80) {
                pixels[k] = 0xFFFFFFFFu;
                e = v - 255;
            } else {
                pixels[k] = 0xFF000000u;
                e = v;
            }
            for (size_t n = 0; n < N; ++n) {
                const int64_t nx = int64_t(x) + where[n].dx, ny = int64_t(y) + where[n].dy;
                if (nx < 0 || nx >= int64_t(w) || ny >= int64_t(h)) continue;
                addShare(g[size_t(ny) * w + size_t(nx)], share(n, e));
            }
        }
    }
}

} // namespace

void tImage::ditherFloydSteinberg() {
    static const Share where[] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static const int mul[] = {7, 3, 5, 1};
    // The shift rounds down, so e = -55 gives the right neighbour (7 x -55) >> 4 = -25.
    diffuse(pixels(), m_width, m_height, where, [](size_t n, int e) { return (mul[n] * e) >> 4; });
}

void tImage::ditherAtkinson(int level) {
    static const Share where[] = {{1, 0}, {2, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 2}};
    if (level == LEVEL_BLACK_WHITE) {
        // Each of the six neighbours gets e / 8, so only 6/8 of the error is spread.
        diffuse(pixels(), m_width, m_height, where, [](size_t, int e) { return e >> 3; });
        return;
    }
    // 16 levels: the grey keeps its upper four bits; the lower four are the error.
    const uint32_t w = m_width, h = m_height;
    std::vector<uint8_t> g = lightness(pixels(), m_pixelCount);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t k = size_t(y) * w + x;
            const uint32_t v = g[k];
            // Multiplying by 0x010101 copies the upper four bits into red, green and blue; for
            // example grey 0x9B becomes 0xFF909090.
            pixels()[k] = 0xFF000000u + (v & 0xF0) * 0x010101u;
            // The share is 1 only when the lower four bits are 8 or more (0x9B has 11), otherwise
            // 0 and nothing spreads.
            const int share = int(v & 0x0F) >> 3;
            if (!share) continue;
            for (const Share& s : where) {
                const int64_t nx = int64_t(x) + s.dx, ny = int64_t(y) + s.dy;
                if (nx < 0 || nx >= int64_t(w) || ny >= int64_t(h)) continue;
                addShare(g[size_t(ny) * w + size_t(nx)], share);
            }
        }
    }
}

void tImage::ditherBurkes1988() {
    static const Share where[] = {{1, 0}, {2, 0}, {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}};
    // Shifts 2, 3 and 4 give the weights 8/32, 4/32 and 2/32.
    static const int shift[] = {2, 3, 4, 3, 2, 3, 4};
    diffuse(pixels(), m_width, m_height, where, [](size_t n, int e) { return e >> shift[n]; });
}

void tImage::ditherJarvisJudiceNinke() {
    static const Share where[] = {{1, 0},  {2, 0},  {-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1},
                                  {-2, 2}, {-1, 2}, {0, 2},  {1, 2},  {2, 2}};
    // Each share truncates towards zero.
    static const int num[] = {7, 5, 1, 5, 7, 5, 1, 1, 1, 5, 1, 1};
    // Weights over 48, where 1/16 stands for 3/48; the division truncates towards zero, unlike the
    // shifts above.
    static const int den[] = {48, 48, 16, 48, 48, 48, 16, 48, 16, 48, 16, 48};
    diffuse(pixels(), m_width, m_height, where, [](size_t n, int e) { return num[n] * e / den[n]; });
}

void tImage::ditherRimersma(int level) {
    // Any other level leaves the image unchanged.
    if (level != tRiemersma::LEVEL_BLACK_WHITE && level != tRiemersma::LEVEL_GREY16) return;
    tRiemersma ditherer(level);
    ditherer.dither(this);
}
