// Drawing primitives of tImage: lines, rectangles, circles and rectangles
// with elliptical corners.  Every write goes through the pixel accessors, so
// positions outside the image are dropped; loops that cannot be moved by a
// transform are clipped to the image first.
#include "tImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Corner radii beyond this are cut to it: the error terms of the corner
// stepping then stay within 64 bits.  No image is that large.
constexpr int64_t kMaxRadius = int64_t(1) << 20;

inline int saturateInt(int64_t v) { return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v))); }

inline int truncToInt(double v) {
    if (!(v > double(INT_MIN) - 1.0)) return INT_MIN;
    if (!(v < double(INT_MAX) + 1.0)) return INT_MAX;
    return int(v);
}

// Writes one point, through the transform when one is given.
inline void plot(tImage& img, int64_t x, int64_t y, uint32_t colour, tPixelTransform transform, void* ctx) {
    if (transform) {
        if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) return;
        img.setPixelTransform(int(x), int(y), colour, transform, ctx);
    } else if (x >= 0 && y >= 0 && x < int64_t(img.width()) && y < int64_t(img.height())) {
        img.setPixel(uint32_t(x), uint32_t(y), colour);
    }
}

// Writes the points x0 .. x1 (inclusive) of one row.
void span(tImage& img, int64_t x0, int64_t x1, int64_t y, uint32_t colour, tPixelTransform transform, void* ctx) {
    if (x1 < x0) return;
    if (transform) {
        for (int64_t x = x0; x <= x1; ++x) plot(img, x, y, colour, transform, ctx);
        return;
    }
    if (y < 0 || y >= int64_t(img.height())) return;
    const int64_t a = std::max<int64_t>(x0, 0), b = std::min<int64_t>(x1, int64_t(img.width()) - 1);
    if (a > b) return;
    uint32_t* row = img.pixels() + size_t(y) * img.width();
    std::fill(row + a, row + b + 1, colour);
}

// Working record of a rectangle with elliptical corners.
struct tstRectEllipse {
    int64_t left = 0, top = 0, width = 0, height = 0;
    int64_t rx = 0, ry = 0;
    // Error state of the corner ellipse.
    int64_t i = 0, b = 0, err = 0;
};

void prepareRectEllipse(tstRectEllipse& r, int64_t left, int64_t top, int64_t width, int64_t height,
                        int64_t rx, int64_t ry) {
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    r.rx = std::min(std::max<int64_t>(rx, 0), kMaxRadius);
    r.ry = std::min(std::max<int64_t>(ry, 0), kMaxRadius);
    if (width > 0 && 2 * r.rx > width) r.rx = width / 2;
    if (height > 0 && 2 * r.ry > height) r.ry = height / 2;
    r.i = 0;
    r.b = r.ry;
    r.err = r.ry * r.ry - r.rx * r.rx * (2 * r.b - 1);
}

// Steps along the corner ellipse of r.  For every step `rowSpan` (b, i) is
// called with the current half-height b and the width i reached so far.
// Returns when b becomes negative, or when neither coordinate can advance
// any more (both radii 0), which would otherwise repeat forever.
template <typename Fn>
void stepCorner(tstRectEllipse& r, Fn rowSpan) {
    const int64_t A = r.rx * r.rx, B = r.ry * r.ry;
    for (;;) {
        rowSpan(r.b, r.i);
        const int64_t e = 2 * r.err;
        bool advanced = false;
        if (e < B * (2 * r.i + 1)) {
            r.err += B * (2 * r.i + 3);
            ++r.i;
            advanced = true;
        }
        if (A * (1 - 2 * r.b) < e) {
            r.err -= A * (2 * r.b - 3);
            --r.b;
            if (r.b < 0) return;
            advanced = true;
        }
        if (!advanced) return;
    }
}

} // namespace

void tImage::DrawExtendedLine(int x0, int y0, int x1, int y1, int lineType, uint32_t colour, bool alphaBlend) {
    if (lineType < LINE_SOLID || lineType > LINE_DASHED) return;
    int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
    if (dx == 0) dx = 1;
    if (dy == 0) dy = 1;
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool steep = dx < dy;
    const int64_t n = steep ? dy : dx;
    const float ratio = steep ? float(dx) / float(dy) : float(dy) / float(dx);
    // Steps whose major coordinate lies outside the image write nothing.
    const int64_t major0 = steep ? y0 : x0, size = steep ? m_height : m_width;
    const int sMajor = steep ? sy : sx;
    int64_t iLo, iHi;  // inclusive
    if (sMajor > 0) {
        iLo = std::max<int64_t>(0, -major0);
        iHi = std::min<int64_t>(n - 1, size - 1 - major0);
    } else {
        iLo = std::max<int64_t>(0, major0 - (size - 1));
        iHi = std::min<int64_t>(n - 1, major0);
    }
    const int minor0 = steep ? x0 : y0;
    const int sMinor = steep ? sx : sy;
    for (int64_t i = iLo; i <= iHi; ++i) {
        if (lineType == LINE_DOTTED && i % 10 != 0) continue;
        if (lineType == LINE_DASHED && (i / 10) % 2 != 0) continue;
        const int64_t major = major0 + i * sMajor;
        const float m = float(minor0) + float(i * sMinor) * ratio;
        const int64_t minor = truncToInt(m);
        const int64_t px = steep ? minor : major, py = steep ? major : minor;
        if (px < 0 || py < 0 || px >= int64_t(m_width) || py >= int64_t(m_height)) continue;
        if (alphaBlend)
            setPixelAlphaBlend(uint32_t(px), uint32_t(py), colour);
        else
            setPixel(uint32_t(px), uint32_t(py), colour);
    }
}

void tImage::DrawLine(int x0, int y0, int x1, int y1, uint32_t colour, bool alphaBlend) {
    DrawExtendedLine(x0, y0, x1, y1, LINE_SOLID, colour, alphaBlend);
}

void tImage::DrawRect(int x, int y, int w, int h, uint32_t colour, bool alphaBlend) {
    const int xr = saturateInt(int64_t(x) + w), yb = saturateInt(int64_t(y) + h);
    DrawLine(x, y, xr, y, colour, alphaBlend);
    DrawLine(x, yb, xr, yb, colour, alphaBlend);
    DrawLine(x, y, x, yb, colour, alphaBlend);
    DrawLine(xr, y, xr, yb, colour, alphaBlend);
}

void tImage::FillRect(int x0, int y0, int x1, int y1) {
    if (x1 < x0 || y1 < y0) return;
    const int64_t last = std::min<int64_t>(y1, int64_t(m_height) - 1);
    for (int64_t y = std::max(y0, 0); y <= last; ++y) span(*this, x0, x1, y, 0xFF000000u, nullptr, nullptr);
}

void tImage::FillRectWhite(int x0, int y0, int x1, int y1) {
    if (x1 < x0 || y1 < y0) return;
    const int64_t last = std::min<int64_t>(y1, int64_t(m_height) - 1);
    for (int64_t y = std::max(y0, 0); y <= last; ++y) span(*this, x0, x1, y, 0xFFFFFFFFu, nullptr, nullptr);
}

void tImage::setLine(int x, int y, int column, int row, int length, double moduleSize) {
    const double s = moduleSize;
    const int left = truncToInt(x + column * s);
    const int top = truncToInt(y + row * s);
    FillRect(left, top, truncToInt(left + length * s - 1), truncToInt(top + s - 1));
}

void tImage::hline(int x, int y, int length, uint32_t colour, tPixelTransform transform, void* ctx) {
    if (length == 0) return;
    int64_t from = x, count = length;
    if (length < 0) {
        from = int64_t(x) + length;
        count = -int64_t(length);
    }
    span(*this, from, from + count - 1, y, colour, transform, ctx);
}

void tImage::circle(int cx, int cy, int r, uint32_t colour, tPixelTransform transform, void* ctx) {
    const int64_t reach = std::llabs(int64_t(r));
    if (!transform && (int64_t(cx) + reach < 0 || int64_t(cy) + reach < 0 || int64_t(cx) - reach >= int64_t(m_width) ||
                       int64_t(cy) - reach >= int64_t(m_height)))
        return;  // the whole outline lies beside the image
    int64_t x = -int64_t(r), y = 0, err = 2 - 2 * int64_t(r);
    do {
        plot(*this, int64_t(cx) - x, int64_t(cy) + y, colour, transform, ctx);
        plot(*this, int64_t(cx) - y, int64_t(cy) - x, colour, transform, ctx);
        plot(*this, int64_t(cx) + x, int64_t(cy) - y, colour, transform, ctx);
        plot(*this, int64_t(cx) + y, int64_t(cy) + x, colour, transform, ctx);
        const int64_t e = err;
        if (x < e) {
            ++x;
            err += 2 * x + 1;
        }
        if (y >= e) {
            ++y;
            err += 2 * y + 1;
        }
    } while (x < 0);
}

void tImage::rectRoundedCorners(int x, int y, int w, int h, int rx, int ry, uint32_t colour,
                                tPixelTransform transform, void* ctx) {
    const int64_t X = std::max(x, 0), Y = std::max(y, 0), W = std::max(w, 1), H = std::max(h, 1);
    tstRectEllipse r;
    prepareRectEllipse(r, X, Y, W, H, rx, ry);
    const int64_t RX = r.rx, RY = r.ry;
    const int64_t cx = X + RX, cr = X + W - RX - 1, M = 2 * X + W - 1, cy = Y + RY;
    // Each step plots columns cr .. cr + i of the rows top and bottom of its
    // half-height b, mirrored to M - j on the left.  The widths only grow
    // while b stays, so each pair of rows is painted once with its widest run.
    int64_t rowB = RY, rowI = -1;
    auto paintRows = [&]() {
        if (rowI < 0) return;
        const int64_t top = cy - rowB, bottom = Y + H - 1 - (RY - rowB);
        span(*this, cr, cr + rowI, bottom, colour, transform, ctx);
        span(*this, M - cr - rowI, M - cr, bottom, colour, transform, ctx);
        span(*this, M - cr - rowI, M - cr, top, colour, transform, ctx);
        span(*this, cr, cr + rowI, top, colour, transform, ctx);
    };
    stepCorner(r, [&](int64_t b, int64_t i) {
        if (b != rowB) paintRows();
        rowB = b;
        rowI = i;
    });
    paintRows();
    // Tips of flat corners.
    for (int64_t k = r.i + 1; k <= RX; ++k) {
        plot(*this, cx + k, cy, colour, transform, ctx);
        plot(*this, cx - k, cy, colour, transform, ctx);
    }
    setColorToArea(saturateInt(cx + 1), saturateInt(Y), saturateInt(W - 2 * RX - 2), saturateInt(H), colour,
                   transform, ctx);
    setColorToArea(saturateInt(X), saturateInt(cy + 1), saturateInt(RX + 1), saturateInt(H - 2 * RY - 2), colour,
                   transform, ctx);
    setColorToArea(saturateInt(cr), saturateInt(cy + 1), saturateInt(RX + 1), saturateInt(H - 2 * RY - 2), colour,
                   transform, ctx);
}

namespace {

// Left edge of every row of a filled rectangle with elliptical corners,
// relative to its top row; the right edge mirrors it.  Empty for no area.
std::vector<int64_t> roundedRowEdges(tstRectEllipse& r) {
    std::vector<int64_t> left;
    if (r.width <= 0 || r.height <= 0) return left;
    left.assign(size_t(r.height), r.left);
    const int64_t cx = r.left + r.rx;
    const int64_t ry = r.ry;
    // The corner stepping reports, per half-height b, the width i reached:
    // the row ry - b from the top (and from the bottom) starts at cx - i.
    stepCorner(r, [&](int64_t b, int64_t i) {
        if (b == 0) return;  // the centre row of the corners is full width
        const int64_t edge = std::max(cx - i, r.left);
        const int64_t fromTop = ry - b;
        if (fromTop >= 0 && fromTop < r.height) left[size_t(fromTop)] = edge;
        const int64_t fromBottom = r.height - 1 - (ry - b);
        if (fromBottom >= 0 && fromBottom < r.height) left[size_t(fromBottom)] = edge;
    });
    return left;
}

} // namespace

void tImage::rectRoundedCornersStroke(int x, int y, int w, int h, int rx, int ry, uint32_t colour,
                                      int strokeWidth, tPixelTransform transform, void* ctx) {
    const int64_t X = std::max(x, 0), Y = std::max(y, 0), W = std::max(w, 0), H = std::max(h, 0);
    int64_t RX = std::min<int64_t>(rx, kMaxRadius), RY = std::min<int64_t>(ry, kMaxRadius);
    if (2 * RX > W) RX = W / 2;
    if (2 * RY > H) RY = H / 2;
    int64_t stroke = std::max(strokeWidth, 0);
    if (stroke % 2) ++stroke;
    const int64_t half = stroke / 2;
    if (stroke == 0) return;

    tstRectEllipse outer, inner;
    prepareRectEllipse(outer, X - half, Y - half, W + stroke, H + stroke, RX + half, RY + half);
    prepareRectEllipse(inner, X + half, Y + half, W - stroke, H - stroke, RX - half, RY - half);
    const std::vector<int64_t> outerLeft = roundedRowEdges(outer);
    const std::vector<int64_t> innerLeft = roundedRowEdges(inner);
    const int64_t outerM = 2 * outer.left + outer.width - 1, innerM = 2 * inner.left + inner.width - 1;

    // Every row of the outer shape minus the part covered by the inner shape.
    for (int64_t row = 0; row < outer.height; ++row) {
        const int64_t py = outer.top + row;
        const int64_t oL = outerLeft[size_t(row)], oR = outerM - oL;
        const int64_t innerRow = py - inner.top;
        if (innerRow >= 0 && innerRow < int64_t(innerLeft.size())) {
            const int64_t iL = innerLeft[size_t(innerRow)], iR = innerM - iL;
            span(*this, oL, iL - 1, py, colour, transform, ctx);
            span(*this, iR + 1, oR, py, colour, transform, ctx);
        } else {
            span(*this, oL, oR, py, colour, transform, ctx);
        }
    }
}
