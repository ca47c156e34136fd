// Element-to-canvas placement of SVG elements and drawing by inverse mapping.
#include "svg_placement.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Narrows a double to an int without overflow.
int64_t clampToInt(double v) {
    // NaN fails both tests and so becomes INT_MIN, as does minus infinity. Plus infinity and
    // anything at or above INT_MAX become INT_MAX, so the cast below only ever sees values
    // strictly inside the int range.
    if (!(v > double(INT_MIN))) return INT_MIN;
    if (!(v < double(INT_MAX))) return INT_MAX;
    return int64_t(v);
}

} // namespace

// Starts from the identity and walks from the element up through each parent, putting each
// ancestor's matrix on the left of the product so far. A point therefore goes through the
// element's own matrix first and the outermost ancestor's last. A null element yields the
// identity.
tSvgPlacement tSvgPlacement::of(const tSimpleSvgElement* element) {
    tSvgPlacement m;
    for (const tSimpleSvgElement* el = element; el; el = el->parent) {
        const double na = el->ma * m.a + el->mc * m.b;
        const double nb = el->mb * m.a + el->md * m.b;
        const double nc = el->ma * m.c + el->mc * m.d;
        const double nd = el->mb * m.c + el->md * m.d;
        const double ne = el->ma * m.e + el->mc * m.f + el->me;
        const double nf = el->mb * m.e + el->md * m.f + el->mf;
        // All six new entries are computed before any is stored, because each one reads the old
        // a..f.
        m.a = na, m.b = nb, m.c = nc, m.d = nd, m.e = ne, m.f = nf;
    }
    return m;
}

// Maps the canvas corners back into element space with the inverse matrix, takes their bounding
// box and intersects it with the rectangle. A singular or non-finite matrix leaves the rectangle
// unchanged and returns true, so the caller draws it unclipped.
bool svgClipToCanvas(const tSimpleSvgElement* element, const tImageMin& canvas, int& x, int& y, int& w, int& h) {
    const tSvgPlacement m = tSvgPlacement::of(element);
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return true;   // keep the rectangle as it is
    // The canvas, widened by a little for rounding, mapped back.
    const double margin = 2;
    // With a 100 x 50 canvas the corners run from (-2, -2) to (102, 52).
    const double cornersX[2] = {-margin, double(canvas.width()) + margin};
    const double cornersY[2] = {-margin, double(canvas.height()) + margin};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Bit 0 of i picks the x corner and bit 1 the y corner: i = 0, 1, 2, 3 give (lo, lo), (hi,
    // lo), (lo, hi), (hi, hi).
    for (int i = 0; i < 4; ++i) {
        const double px = cornersX[i & 1] - m.e;
        const double py = cornersY[i >> 1] - m.f;
        // Inverse of the 2x2 part, (1/det)[d -c; -b a], applied after the translation is removed.
        const double sx = (m.d * px - m.c * py) / det;
        const double sy = (-m.b * px + m.a * py) / det;
        if (i == 0 || sx < minX) minX = sx;
        if (i == 0 || sx > maxX) maxX = sx;
        if (i == 0 || sy < minY) minY = sy;
        if (i == 0 || sy > maxY) maxY = sy;
    }
    // The box is widened by the margin again and clamped to plus or minus 2e9 before the int64
    // cast. The sums are done in int64 so x + w cannot overflow. With the identity, that canvas
    // and the rectangle (-10, -10, 500, 500): x0 = max(-10, -4) = -4 and x1 = min(490, 104) = 104.
    const int64_t x0 = std::max<int64_t>(x, int64_t(std::floor(std::max(minX - margin, -2e9))));
    const int64_t y0 = std::max<int64_t>(y, int64_t(std::floor(std::max(minY - margin, -2e9))));
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, int64_t(std::ceil(std::min(maxX + margin, 2e9))));
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, int64_t(std::ceil(std::min(maxY + margin, 2e9))));
    // No element pixel can land on the canvas.
    if (x0 >= x1 || y0 >= y1) return false;
    x = int(x0);
    y = int(y0);
    w = int(x1 - x0);
    h = int(y1 - y0);
    return true;
}

void svgDrawInverse(const tSimpleSvgElement* element, const tImageMin& canvas, int x, int y, int w, int h,
                    const std::function<void(uint32_t, uint32_t, int, int)>& paint) {
    // An empty rectangle or an empty canvas paints nothing.
    if (w <= 0 || h <= 0 || canvas.width() == 0 || canvas.height() == 0) return;
    const tSvgPlacement m = tSvgPlacement::of(element);
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;   // the element collapses to a line

    // Canvas rows and columns the rectangle's image can touch.
    const double xs[2] = {double(x), double(x) + w};
    const double ys[2] = {double(y), double(y) + h};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // An affine map sends the rectangle to a parallelogram, so the box around its four mapped
    // corners holds all of it.
    for (int i = 0; i < 4; ++i) {
        const double cx = m.a * xs[i & 1] + m.c * ys[i >> 1] + m.e;
        const double cy = m.b * xs[i & 1] + m.d * ys[i >> 1] + m.f;
        if (i == 0 || cx < minX) minX = cx;
        if (i == 0 || cx > maxX) maxX = cx;
        if (i == 0 || cy < minY) minY = cy;
        if (i == 0 || cy > maxY) maxY = cy;
    }
    // clampToInt keeps huge or NaN bounds inside int before they are clipped to the canvas. The +1
    // includes the pixel that the maximum edge falls in, so the loops never run past the canvas,
    // whatever the rectangle's size.
    const int64_t cx0 = std::max<int64_t>(0, clampToInt(std::floor(minX)));
    const int64_t cy0 = std::max<int64_t>(0, clampToInt(std::floor(minY)));
    const int64_t cx1 = std::min<int64_t>(canvas.width(), clampToInt(std::ceil(maxX)) + 1);
    const int64_t cy1 = std::min<int64_t>(canvas.height(), clampToInt(std::ceil(maxY)) + 1);

    // Exclusive rectangle ends, capped at INT_MAX + 1 so that any accepted sx or sy fits the int
    // casts below.
    const double x1 = std::min(double(x) + w, double(INT_MAX) + 1), y1 = std::min(double(y) + h, double(INT_MAX) + 1);
    for (int64_t py = cy0; py < cy1; ++py) {
        const double qy = double(py) + 0.5 - m.f;
        for (int64_t px = cx0; px < cx1; ++px) {
            const double qx = double(px) + 0.5 - m.e;
            // The floor of the back-mapped centre picks the element pixel that contains it. With
            // the identity, canvas pixel (3, 4) has centre (3.5, 4.5) and gets element pixel (3,
            // 4).
            const double sx = std::floor((m.d * qx - m.c * qy) / det);
            const double sy = std::floor((-m.b * qx + m.a * qy) / det);
            if (sx < x || sx >= x1 || sy < y || sy >= y1) continue;
            paint(uint32_t(px), uint32_t(py), int(sx), int(sy));
        }
    }
}

// A negative width or height gives an empty image. The tImage constructor fills the image white,
// which differs from INK, so a new mask covers nothing.
tSvgMask::tSvgMask(int x, int y, int w, int h)
    : m_image(uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))), m_x(x), m_y(y) {}

// Turns element coordinates into mask coordinates by subtracting the mask origin in int64 and
// clamping to int. It takes the (x, y, ctx) form that setPixelTransform hands to its transform,
// with the mask as ctx.
void tSvgMask::shift(int& px, int& py, void* mask) {
    const tSvgMask* m = static_cast<const tSvgMask*>(mask);
    px = int(std::min<int64_t>(INT_MAX, std::max<int64_t>(INT_MIN, int64_t(px) - m->m_x)));
    py = int(std::min<int64_t>(INT_MAX, std::max<int64_t>(INT_MIN, int64_t(py) - m->m_y)));
}

// Anything outside the mask reads as uncovered. Inside, a pixel counts as covered only when it
// holds exactly INK.
bool tSvgMask::covered(int elementX, int elementY) const {
    const int64_t i = int64_t(elementX) - m_x, j = int64_t(elementY) - m_y;
    if (i < 0 || j < 0 || i >= int64_t(m_image.width()) || j >= int64_t(m_image.height())) return false;
    return m_image.getPixel(uint32_t(i), uint32_t(j)) == INK;
}
