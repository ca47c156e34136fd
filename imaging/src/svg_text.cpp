// SVG text elements: one line, or word-wrapped to the element's width.
#include "tImageFreetype.h"
#include "tSimpleSvg.h"

void tSimpleSvgText::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    const tString file = getFontByAlias(fontFamily);
    if (!canvas->selectFont(file)) {
        svg_log(0, "register font file '%s' failed", file.c_str());
        return;
    }
    const tPixelTransform tf = transformCallback();
    int shift = 0;
    if (anchor == 1 || anchor == 2) {
        const int textWidth = canvas->setTextUTF8(text, fontSize, x, y, false, fillColour, tf, this);
        shift = anchor == 1 ? textWidth / 2 : textWidth;
    }
    if (autolinebreak && width != 0) {
        svg_log(7, "use auto line break, max width %d", width);
        canvas->setTextUTF8Block(text, fontSize, x - shift, y, width, true, fillColour, tf, this, nullptr);
    } else {
        canvas->setTextUTF8(text, fontSize, x - shift, y, true, fillColour, tf, this);
    }
}
