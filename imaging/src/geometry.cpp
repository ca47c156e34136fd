// Geometry of tImageMin: half and quarter turns, aspect ratio and bilinear scaling.
#include "tImage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Calls fn(k) for every k in [0, count) that lies in [lo1, hi1] or in [lo2, hi2]
// (inclusive), each once and in ascending order.
template <typename Fn>
void forEitherRange(int64_t count, int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2, Fn fn) {
    if (lo2 < lo1) {
        std::swap(lo1, lo2);
        std::swap(hi1, hi2);
    }
    lo1 = std::max<int64_t>(lo1, 0);
    hi1 = std::min<int64_t>(hi1, count - 1);
    lo2 = std::max<int64_t>(lo2, 0);
    hi2 = std::min<int64_t>(hi2, count - 1);
    for (int64_t k = lo1; k <= hi1; ++k) fn(k);
    for (int64_t k = std::max(lo2, hi1 + 1); k <= hi2; ++k) fn(k);
}

} // namespace

void tImageMin::rotate180(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (x == 0 && y == 0 && uint32_t(w) == m_width && uint32_t(h) == m_height) {
        // The whole image turned by 180 degrees is its pixel array reversed.
        if (pixels()) std::reverse(pixels(), pixels() + m_pixelCount);
        return;
    }
    const int64_t W = m_width, H = m_height;
    const int64_t left = x, right = int64_t(x) + w - 1;  // column i pairs with left + right - i
    const int64_t top = y, bottom = int64_t(y) + h - 1;
    auto get = [this, W, H](int64_t px, int64_t py) -> uint32_t {
        if (px < 0 || py < 0 || px >= W || py >= H) return 0xFFFFFFFFu;
        return pixels()[size_t(py) * m_width + size_t(px)];
    };
    auto put = [this, W, H](int64_t px, int64_t py, uint32_t c) {
        if (px < 0 || py < 0 || px >= W || py >= H) return;
        pixels()[size_t(py) * m_width + size_t(px)] = c;
    };
    // Swaps the pixel pairs (left + i, ra) and (right - i, rb) for the first
    // n columns; pairs with both pixels outside the image change nothing.
    auto swapRows = [&](int64_t ra, int64_t rb, int64_t n) {
        forEitherRange(n, -left, W - 1 - left, right - W + 1, right, [&](int64_t i) {
            const int64_t ca = left + i, cb = right - i;
            const uint32_t a = get(ca, ra), b = get(cb, rb);
            put(cb, rb, a);
            put(ca, ra, b);
        });
    };
    forEitherRange(h / 2, -top, H - 1 - top, bottom - H + 1, bottom,
                   [&](int64_t j) { swapRows(top + j, bottom - j, w); });
    if (h % 2) {
        const int64_t rm = top + h / 2;
        if (rm >= 0 && rm < H) swapRows(rm, rm, w / 2);
    }
}

void tImageMin::rotate180() { rotate180(0, 0, int(std::min<uint32_t>(m_width, INT32_MAX)), int(std::min<uint32_t>(m_height, INT32_MAX))); }

void tImageMin::rotate(int8_t quarterTurns) {
    const int q = quarterTurns & 3;
    if (q == 0) return;
    if (q == 2) {
        rotate180();
        return;
    }
    const uint32_t w = m_width, h = m_height;
    tImageMin turned;
    if (!turned.init(h, w, 3)) return;
    uint32_t* d = turned.pixels();
    const uint32_t* s = pixels();
    // Walk the source in tiles so that reads and writes both stay in cache.
    const uint32_t T = 64;
    for (uint32_t y0 = 0; y0 < h; y0 += T) {
        const uint32_t y1 = std::min(h, y0 + T);
        for (uint32_t x0 = 0; x0 < w; x0 += T) {
            const uint32_t x1 = std::min(w, x0 + T);
            for (uint32_t y = y0; y < y1; ++y) {
                const uint32_t* row = s + size_t(y) * w;
                if (q == 1) {
                    // (x, y) -> (h - 1 - y, x): the top row becomes the right-hand column.
                    uint32_t* col = d + (h - 1 - y);
                    for (uint32_t x = x0; x < x1; ++x) col[size_t(x) * h] = row[x];
                } else {
                    // (x, y) -> (y, w - 1 - x): the top row becomes the left-hand column.
                    uint32_t* col = d + y;
                    for (uint32_t x = x0; x < x1; ++x) col[size_t(w - 1 - x) * h] = row[x];
                }
            }
        }
    }
    grabDataFromImage(&turned);
}

double tImageMin::aspectRatio(uint32_t w, uint32_t h) {
    if (w == 0) return 0.0;
    return double(h) / double(w);
}

void tImageMin::resize(tImageMin* dst, bool stretch) const {
    if (!dst) return;
    if (dst == this) return;
    if (dst->m_width == m_width && dst->m_height == m_height) {
        dst->set(this);
        return;
    }
    const double rs = aspectRatio();
    const double rd = dst->aspectRatio();
    uint32_t cw = dst->m_width, ch = dst->m_height, ox = 0, oy = 0;
    if (!stretch) {
        if (rs > rd) {
            const double v = double(dst->m_width) / (rs / rd);
            cw = v >= 0 && v < 4294967296.0 ? uint32_t(v) : 0;
            ox = (dst->m_width - cw) / 2;
        } else if (rs < rd) {
            const double v = double(dst->m_height) / (rd / rs);
            ch = v >= 0 && v < 4294967296.0 ? uint32_t(v) : 0;
            oy = (dst->m_height - ch) / 2;
        }
    }
    if (cw == 0 || ch == 0) {
        std::printf("tImage: abort resize, desired image ratio is infinite\r\n");
        return;
    }
    if (m_pixelCount == 0) return;  // nothing to scale (only reachable with stretch)
    const uint32_t sw = m_width, sh = m_height;
    const float sx = sw == 1 ? 0.0f : float(sw - 1) / float(cw);
    const float sy = sh == 1 ? 0.0f : float(sh - 1) / float(ch);

    // Column and row positions, each computed once, exactly as per pixel.
    std::vector<uint32_t> xs0(cw), xs1(cw);
    std::vector<float> dxs(cw);
    for (uint32_t i = 0; i < cw; ++i) {
        const float fx = float(i) * sx;
        const uint32_t x0 = uint32_t(fx);
        xs0[i] = x0;
        xs1[i] = sw == 1 ? x0 : x0 + 1;
        dxs[i] = fx - float(x0);
    }
    for (uint32_t j = 0; j < ch; ++j) {
        const float fy = float(j) * sy;
        const uint32_t y0 = uint32_t(fy);
        const uint32_t y1 = sh == 1 ? y0 : y0 + 1;
        const float dy = fy - float(y0);
        const uint32_t ty = oy + j;
        for (uint32_t i = 0; i < cw; ++i) {
            const uint32_t p00 = getPixel(xs0[i], y0), p10 = getPixel(xs1[i], y0);
            const uint32_t p01 = getPixel(xs0[i], y1), p11 = getPixel(xs1[i], y1);
            const float dx = dxs[i];
            uint32_t out = 0;
            for (int shift = 0; shift <= 24; shift += 8) {
                const float a = float((p00 >> shift) & 0xFF), b = float((p10 >> shift) & 0xFF);
                const float c = float((p01 >> shift) & 0xFF), d = float((p11 >> shift) & 0xFF);
                const float top = a + (b - a) * dx;
                const float bottom = c + (d - c) * dx;
                const float value = top + (bottom - top) * dy;
                out |= uint32_t(uint8_t(int(value))) << shift;
            }
            dst->setPixel(ox + i, ty, out);
        }
    }
}
