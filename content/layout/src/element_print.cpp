// Drawing a plain box: background colour and image over the inner box, frame
// lines along the outer box, then the children in document order.
//
// The frame flag "top" draws the lowest row of the box and "bottomn" the
// highest: stored layouts are drawn this way.
#include <cstdio>

#include "CLayoutElement.h"
#include "draw_clip.h"
#include "tImageFreetype.h"

void CLayoutElement::print() {
    if (!m_canvas) return;
    tImage& canvas = *m_canvas;
    const int64_t ox = int64_t(m_x) - m_marginPx[LEFT];
    const int64_t oy = int64_t(m_y) - m_marginPx[BOTTOM];
    const int64_t w = width();
    const int64_t h = height();

    if (m_bgColorSet) layout_draw::fillArea(canvas, m_x, m_y, m_innerWidth, m_innerHeight, m_bgColor);

    if (!m_bgImage.empty()) {
        const tString file = imageDirectory() + m_bgImage;
        if (!layout_draw::pictureFile(canvas, file, m_x, m_y, m_innerWidth, m_innerHeight))
            std::printf("layout: background image too large '%s'\r\n", m_bgImage.c_str());
    }

    const uint32_t black = 0xFF000000u;
    if (m_frameLeft) layout_draw::axisLine(canvas, ox, oy, ox, oy + h - 1, black);
    if (m_frameRight) layout_draw::axisLine(canvas, ox + w - 1, oy, ox + w - 1, oy + h - 1, black);
    if (m_frameTop) layout_draw::axisLine(canvas, ox, oy + h - 1, ox + w - 1, oy + h - 1, black);
    if (m_frameBottomn) layout_draw::axisLine(canvas, ox, oy, ox + w - 1, oy, black);

    for (CLayoutElement* c : m_children) c->print();
}
