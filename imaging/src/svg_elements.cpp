// SVG element tree: common fields, transforms and the drawing of shapes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kt/tFile.h"
#include "tImageFreetype.h"
#include "tSimpleSvg.h"

tSimpleSvgElement::tSimpleSvgElement(tSimpleSvgElement* parentElement) : parent(parentElement) {}

tSimpleSvgElement::~tSimpleSvgElement() {
    for (tSimpleSvgElement* child : children) delete child;
    children.clear();
}

tString tSimpleSvgElement::getBaseDirectory() { return parent ? parent->getBaseDirectory() : tString(); }

tString tSimpleSvgElement::getFontDirectory() { return parent ? parent->getFontDirectory() : tString(); }

tString tSimpleSvgElement::getFontByAlias(const tString& family) {
    return parent ? parent->getFontByAlias(family) : tString();
}

namespace {

// Truncates towards zero; positions beyond any image stay beyond it.  A
// value within rounding noise of a whole number is that number, so that a
// quarter turn (whose cosine is not exactly 0 in doubles) moves no pixel
// onto its neighbour.
int toPosition(double v) {
    if (!std::isfinite(v)) return INT32_MIN / 2;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    const double nearest = std::round(v);
    if (std::fabs(v - nearest) < 1e-9) return int(nearest);
    return int(v);
}

// Drawing work is bounded: outlines with a larger radius and transformed
// rounded rectangles of more pixels than this are skipped.
const int64_t MAX_RADIUS = 1 << 20;
const int64_t MAX_TRANSFORMED_AREA = int64_t(1) << 28;

// The part of the rectangle (x, y, w, h) of an element whose pixels can land
// on the canvas through the element's transforms: the canvas mapped back
// through the inverse of the combined matrix, widened by one pixel per level
// for the truncation on the way.  False when nothing can land.
bool clipToCanvas(const tSimpleSvgElement* element, const tImageMin& canvas, int& x, int& y, int& w, int& h) {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;   // element to canvas
    int levels = 0;
    for (const tSimpleSvgElement* el = element; el; el = el->parent) {
        const double na = el->ma * a + el->mc * b;
        const double nb = el->mb * a + el->md * b;
        const double nc = el->ma * c + el->mc * d;
        const double nd = el->mb * c + el->md * d;
        const double ne = el->ma * e + el->mc * f + el->me;
        const double nf = el->mb * e + el->md * f + el->mf;
        a = na, b = nb, c = nc, d = nd, e = ne, f = nf;
        ++levels;
    }
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return true;   // keep the rectangle as it is
    const double margin = levels + 2;
    const double cornersX[2] = {-margin, double(canvas.width()) + margin};
    const double cornersY[2] = {-margin, double(canvas.height()) + margin};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double px = cornersX[i & 1] - e;
        const double py = cornersY[i >> 1] - f;
        const double sx = (d * px - c * py) / det;
        const double sy = (-b * px + a * py) / det;
        if (i == 0 || sx < minX) minX = sx;
        if (i == 0 || sx > maxX) maxX = sx;
        if (i == 0 || sy < minY) minY = sy;
        if (i == 0 || sy > maxY) maxY = sy;
    }
    const int64_t x0 = std::max<int64_t>(x, int64_t(std::floor(std::max(minX - margin, -2e9))));
    const int64_t y0 = std::max<int64_t>(y, int64_t(std::floor(std::max(minY - margin, -2e9))));
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, int64_t(std::ceil(std::min(maxX + margin, 2e9))));
    const int64_t y1 = std::min<int64_t>(int64_t(y) + h, int64_t(std::ceil(std::min(maxY + margin, 2e9))));
    if (x0 >= x1 || y0 >= y1) return false;
    x = int(x0);
    y = int(y0);
    w = int(x1 - x0);
    h = int(y1 - y0);
    return true;
}

} // namespace

void tSimpleSvgElement::transform(int& x, int& y, void* element) {
    for (const tSimpleSvgElement* e = static_cast<const tSimpleSvgElement*>(element); e; e = e->parent) {
        const double px = x;
        const double py = y;
        x = toPosition(e->ma * px + e->mc * py + e->me);
        y = toPosition(e->mb * px + e->md * py + e->mf);
    }
}

bool tSimpleSvgElement::hasTransform() const {
    for (const tSimpleSvgElement* e = this; e; e = e->parent)
        if (e->ma != 1 || e->mb != 0 || e->mc != 0 || e->md != 1 || e->me != 0 || e->mf != 0) return true;
    return false;
}

void tSimpleSvgElement::premultiply(double a, double b, double c, double d, double e, double f) {
    const double na = a * ma + c * mb;
    const double nb = b * ma + d * mb;
    const double nc = a * mc + c * md;
    const double nd = b * mc + d * md;
    const double ne = a * me + c * mf + e;
    const double nf = b * me + d * mf + f;
    ma = na;
    mb = nb;
    mc = nc;
    md = nd;
    me = ne;
    mf = nf;
}

void tSimpleSvgGroup::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    for (tSimpleSvgElement* child : children) child->rasterize(canvas);
}

tSimpleSvgRect::tSimpleSvgRect(tSimpleSvgElement* parentElement) : tSimpleSvgElement(parentElement) {
    x = 0;
    y = 0;
}

void tSimpleSvgRect::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    svg_log(7, "%s: set colour to area (%d, %d, %d, %d, 0x%08x)", type(), x, y, width, height, fillColour);
    if (!hasFill) return;
    const tPixelTransform tf = transformCallback();
    if (rx != 0 && ry != 0) {
        if (tf && int64_t(width) * height > MAX_TRANSFORMED_AREA) {
            svg_log(0, "%s: too large to draw transformed (%d x %d)", type(), width, height);
            return;
        }
        canvas->rectRoundedCorners(x, y, width, height, rx, ry, fillColour, tf, this);
        return;
    }
    int cx = x, cy = y, cw = width, ch = height;
    if (tf && cw > 0 && ch > 0 && !clipToCanvas(this, *canvas, cx, cy, cw, ch)) return;
    canvas->setColorToArea(cx, cy, cw, ch, fillColour, tf, this);
}

tSimpleSvgCircle::tSimpleSvgCircle(tSimpleSvgElement* parentElement) : tSimpleSvgElement(parentElement) {
    x = 0;
    y = 0;
}

void tSimpleSvgCircle::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    svg_log(7, "%s: set colour to area (%d, %d, %d, %d, 0x%08x)", type(), x, y, width, height, fillColour);
    if (radius > MAX_RADIUS || radius < -MAX_RADIUS) {
        svg_log(0, "%s: radius %d too large to draw", type(), radius);
        return;
    }
    const uint32_t colour = (uint32_t(strokeOpacity) << 24) | (strokeColour & 0xFFFFFFu);
    canvas->circle(x, y, radius, colour, transformCallback(), this);
}

tSimpleSvgEllipse::tSimpleSvgEllipse(tSimpleSvgElement* parentElement) : tSimpleSvgElement(parentElement) {
    x = 0;
    y = 0;
}

void tSimpleSvgEllipse::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    svg_log(7, "%s: set colour to area (%d, %d, %d, %d, 0x%08x)", type(), x, y, width, height, fillColour);
}

tSimpleSvg::tSimpleSvg(const tString& name, const tString& fontDirectory, const tString& baseDirectory)
    : tSimpleSvgElement(nullptr), m_name(name), m_fontDirectory(fontDirectory.completePath()),
      m_baseDirectory(baseDirectory.completePath()) {}

void tSimpleSvg::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    for (tSimpleSvgElement* child : children) child->rasterize(canvas);
}

tString tSimpleSvg::getFontByAlias(const tString& family) {
    for (const tFontDefinition& font : fonts) {
        if (font.alias != family) continue;
        const tString path = m_fontDirectory + font.file;
        if (tFileInfo::exists(path.c_str())) return path;
    }
    return m_fontDirectory + "ARIAL.TTF";
}
