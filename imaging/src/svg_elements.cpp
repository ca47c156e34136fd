// SVG element tree: common fields, transforms and the drawing of shapes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "kt/tFile.h"
#include "svg_placement.h"
#include "tImageFreetype.h"
#include "tSimpleSvg.h"

tSimpleSvgElement::tSimpleSvgElement(tSimpleSvgElement* parentElement) : parent(parentElement) {}

// Each element deletes its children, so children must come from new and belong to one parent only;
// deleting the root frees the whole tree.
tSimpleSvgElement::~tSimpleSvgElement() {
    for (tSimpleSvgElement* child : children) delete child;
    children.clear();
}

// These lookups walk up the parent chain to the first ancestor that overrides them; an element
// whose chain ends without one gets an empty string.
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
    // A non-finite result is placed far off any canvas, and values beyond ±1e9 are clamped so the
    // int conversion cannot overflow; for example 2.9999999999 gives 3, 2.7 gives 2 and -2.7 gives
    // -2.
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
// 2^28 is about 268 million pixels, for example 16384 x 16384.
const int64_t MAX_TRANSFORMED_AREA = int64_t(1) << 28;

} // namespace

// Applies the matrix of the given element and then each ancestor's, innermost first: x' = a*x +
// c*y + e, y' = b*x + d*y + f. With a child scale 2 under a parent translate(10,5), the point
// (3,4) becomes (6,8) and then (16,13). Each step rounds through toPosition, so nested transforms
// round once per level.
void tSimpleSvgElement::transform(int& x, int& y, void* element) {
    for (const tSimpleSvgElement* e = static_cast<const tSimpleSvgElement*>(element); e; e = e->parent) {
        const double px = x;
        const double py = y;
        x = toPosition(e->ma * px + e->mc * py + e->me);
        y = toPosition(e->mb * px + e->md * py + e->mf);
    }
}

// The comparison is exact, so a matrix that only differs from identity by rounding noise still
// counts as a transform.
bool tSimpleSvgElement::hasTransform() const {
    for (const tSimpleSvgElement* e = this; e; e = e->parent)
        if (e->ma != 1 || e->mb != 0 || e->mc != 0 || e->md != 1 || e->me != 0 || e->mf != 0) return true;
    return false;
}

// Computes N*M with N the given matrix: the existing transform acts first, then (a..f). With an
// existing translate(10,0) and a=d=2, ne = 20, so x maps to 2x+20.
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

// Children are drawn in document order, so later ones paint over earlier ones.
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
    // Corners are rounded only when both rx and ry are non-zero; rx=5 with ry=0 draws square
    // corners.
    const bool rounded = rx != 0 && ry != 0;
    if (!hasTransform()) {
        if (rounded)
            canvas->rectRoundedCorners(x, y, width, height, rx, ry, fillColour, nullptr, nullptr);
        else
            canvas->setColorToArea(x, y, width, height, fillColour, nullptr, nullptr);
        return;
    }
    if (!rounded) {
        int cx = x, cy = y, cw = width, ch = height;
        // A width or height of zero or less draws nothing; svgClipToCanvas returning false also
        // ends the drawing, otherwise its adjusted cx, cy, cw, ch bound the pass.
        if (cw <= 0 || ch <= 0 || !svgClipToCanvas(this, *canvas, cx, cy, cw, ch)) return;
        const uint32_t colour = fillColour;
        svgDrawInverse(this, *canvas, cx, cy, cw, ch,
                       [canvas, colour](uint32_t px, uint32_t py, int, int) { canvas->setPixel(px, py, colour); });
        return;
    }
    // The area is taken in 64 bits: 100000 x 100000 = 1e10 would overflow an int product and is
    // refused here.
    if (int64_t(width) * height > MAX_TRANSFORMED_AREA) {
        svg_log(0, "%s: too large to draw transformed (%d x %d)", type(), width, height);
        return;
    }
    // The shape as it is drawn untransformed (corners start at 0 at the
    // least, a side of 0 counts as 1), as a mask of the part that can land.
    int mx = std::max(x, 0), my = std::max(y, 0), mw = std::max(width, 1), mh = std::max(height, 1);
    if (!svgClipToCanvas(this, *canvas, mx, my, mw, mh)) return;
    tSvgMask mask(mx, my, mw, mh);
    // The rounded rectangle is drawn into the mask's image through tSvgMask::shift, so the mask
    // records which untransformed positions belong to the shape; the inverse pass then paints only
    // the canvas pixels whose source position is covered.
    mask.image().rectRoundedCorners(x, y, width, height, rx, ry, tSvgMask::INK, &tSvgMask::shift, &mask);
    const uint32_t colour = fillColour;
    svgDrawInverse(this, *canvas, mx, my, mw, mh, [canvas, colour, &mask](uint32_t px, uint32_t py, int sx, int sy) {
        if (mask.covered(sx, sy)) canvas->setPixel(px, py, colour);
    });
}

tSimpleSvgCircle::tSimpleSvgCircle(tSimpleSvgElement* parentElement) : tSimpleSvgElement(parentElement) {
    x = 0;
    y = 0;
}

void tSimpleSvgCircle::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    svg_log(7, "%s: set colour to area (%d, %d, %d, %d, 0x%08x)", type(), x, y, width, height, fillColour);
    // A radius beyond 2^20 in either sign is refused before any bounding box is computed.
    if (radius > MAX_RADIUS || radius < -MAX_RADIUS) {
        svg_log(0, "%s: radius %d too large to draw", type(), radius);
        return;
    }
    // The circle is drawn in the stroke colour, with strokeOpacity in the top byte over the low 24
    // bits of strokeColour; opacity 0x80 with stroke 0x12FF0000 gives 0x80FF0000.
    const uint32_t colour = (uint32_t(strokeOpacity) << 24) | (strokeColour & 0xFFFFFFu);
    if (!hasTransform()) {
        canvas->circle(x, y, radius, colour, nullptr, nullptr);
        return;
    }
    // The bounding box runs from centre minus |r| to centre plus |r| in 64 bits and is clamped to
    // int; x=10 with r=-3 gives left 7 and width 7.
    const int64_t reach = radius < 0 ? -int64_t(radius) : radius;
    const int64_t left = std::max<int64_t>(INT_MIN, int64_t(x) - reach);
    const int64_t top = std::max<int64_t>(INT_MIN, int64_t(y) - reach);
    int mx = int(left), my = int(top);
    int mw = int(std::min<int64_t>(INT_MAX, int64_t(x) + reach + 1) - left);
    int mh = int(std::min<int64_t>(INT_MAX, int64_t(y) + reach + 1) - top);
    if (!svgClipToCanvas(this, *canvas, mx, my, mw, mh)) return;
    tSvgMask mask(mx, my, mw, mh);
    mask.image().circle(x, y, radius, tSvgMask::INK, &tSvgMask::shift, &mask);
    svgDrawInverse(this, *canvas, mx, my, mw, mh, [canvas, colour, &mask](uint32_t px, uint32_t py, int sx, int sy) {
        if (mask.covered(sx, sy)) canvas->setPixel(px, py, colour);
    });
}

tSimpleSvgEllipse::tSimpleSvgEllipse(tSimpleSvgElement* parentElement) : tSimpleSvgElement(parentElement) {
    x = 0;
    y = 0;
}

void tSimpleSvgEllipse::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    svg_log(7, "%s: set colour to area (%d, %d, %d, %d, 0x%08x)", type(), x, y, width, height, fillColour);
}

// Both directories are stored in completePath form, since getFontByAlias and the image loader
// append file names to them directly.
tSimpleSvg::tSimpleSvg(const tString& name, const tString& fontDirectory, const tString& baseDirectory)
    : tSimpleSvgElement(nullptr), m_name(name), m_fontDirectory(fontDirectory.completePath()),
      m_baseDirectory(baseDirectory.completePath()) {}

void tSimpleSvg::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    for (tSimpleSvgElement* child : children) child->rasterize(canvas);
}

// The first alias whose file exists wins, so duplicates whose files are missing are passed over;
// with no match the fallback file in the font directory is returned without checking that it
// exists.
tString tSimpleSvg::getFontByAlias(const tString& family) {
    for (const tFontDefinition& font : fonts) {
        if (font.alias != family) continue;
        const tString path = m_fontDirectory + font.file;
        if (tFileInfo::exists(path.c_str())) return path;
    }
    return m_fontDirectory + "ARIAL.TTF";
}
