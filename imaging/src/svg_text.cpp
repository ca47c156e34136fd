// SVG text elements: one line, or word-wrapped to the element's width.
#include <algorithm>
#include <climits>
#include <cmath>

#include "svg_placement.h"
#include "tImageFreetype.h"
#include "tSimpleSvg.h"

namespace {

int clampInt(int64_t v) { return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v))); }

// A text larger than the canvas's longer side cannot show one whole glyph;
// its size is cut to that side, so a hostile size costs no more than a
// canvas-sized glyph.
int shownSize(int fontSize, const tImageFreetype& canvas) {
    return int(std::min<int64_t>(fontSize, std::max(canvas.width(), canvas.height())));
}

} // namespace

void tSimpleSvgText::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    const tString file = getFontByAlias(fontFamily);
    if (!canvas->selectFont(file)) {
        svg_log(0, "register font file '%s' failed", file.c_str());
        return;
    }
    const int size = shownSize(fontSize, *canvas);
    int shift = 0;
    if (anchor == 1 || anchor == 2) {
        const int textWidth = canvas->setTextUTF8(text, size, x, y, false, fillColour, nullptr, nullptr);
        shift = anchor == 1 ? textWidth / 2 : textWidth;
    }
    const bool block = autolinebreak && width != 0;
    if (block) svg_log(7, "use auto line break, max width %d", width);
    const int left = clampInt(int64_t(x) - shift);
    if (hasTransform()) {
        drawTransformed(canvas, size, left, block);
    } else if (block) {
        canvas->setTextUTF8Block(text, size, left, y, width, true, fillColour, nullptr, nullptr, nullptr);
    } else {
        canvas->setTextUTF8(text, size, left, y, true, fillColour, nullptr, nullptr);
    }
}

// The text is drawn untransformed into a layer in the element's coordinates
// that holds, under each of its pixels, what the canvas shows where that
// pixel lands, so glyph edges blend as they would on the canvas.  Each canvas
// pixel whose centre maps back onto a layer pixel the text changed then takes
// that pixel.  The canvas lends its pixels' place to the layer for the
// drawing, so its font state serves both.
void tSimpleSvgText::drawTransformed(tImageFreetype* canvas, int size, int left, bool block) {
    int lastY = y;
    const int lineWidth = canvas->setTextUTF8(text, size, left, y, false, fillColour, nullptr, nullptr);
    if (block) canvas->setTextUTF8Block(text, size, left, y, width, false, fillColour, nullptr, nullptr, &lastY);
    // Glyphs reach up to about a size above the baseline and below it by
    // their descent, and beside their advances by their bearings.
    const int64_t margin = std::max(size, 0);
    int lx = clampInt(int64_t(left) - margin);
    int ly = clampInt(int64_t(y) - 2 * margin);
    int lw = clampInt(std::max(lineWidth, 0) + 2 * margin + 1);
    int lh = clampInt(int64_t(lastY) - y + 3 * margin + 1);
    if (lw <= 0 || lh <= 0 || !svgClipToCanvas(this, *canvas, lx, ly, lw, lh)) return;

    const tSvgPlacement m = tSvgPlacement::of(this);
    tImage layer{uint32_t(lw), uint32_t(lh)};
    for (int j = 0; j < lh; ++j) {
        const double sy = double(ly) + j + 0.5;
        for (int i = 0; i < lw; ++i) {
            const double sx = double(lx) + i + 0.5;
            const double cx = std::floor(m.a * sx + m.c * sy + m.e);
            const double cy = std::floor(m.b * sx + m.d * sy + m.f);
            if (cx < 0 || cy < 0 || cx >= canvas->width() || cy >= canvas->height()) continue;
            layer.setPixel(uint32_t(i), uint32_t(j), canvas->getPixel(uint32_t(cx), uint32_t(cy)));
        }
    }
    tImage before;
    before.set(&layer);

    tImage held;
    held.grabDataFromImage(canvas);
    canvas->grabDataFromImage(&layer);
    const int drawX = clampInt(int64_t(left) - lx), drawY = clampInt(int64_t(y) - ly);
    if (block)
        canvas->setTextUTF8Block(text, size, drawX, drawY, width, true, fillColour, nullptr, nullptr, nullptr);
    else
        canvas->setTextUTF8(text, size, drawX, drawY, true, fillColour, nullptr, nullptr);
    layer.grabDataFromImage(canvas);
    canvas->grabDataFromImage(&held);

    svgDrawInverse(this, *canvas, lx, ly, lw, lh, [&](uint32_t px, uint32_t py, int sx, int sy) {
        const uint32_t i = uint32_t(sx - lx), j = uint32_t(sy - ly);
        const uint32_t p = layer.getPixel(i, j);
        if (p != before.getPixel(i, j)) canvas->setPixel(px, py, p);
    });
}
