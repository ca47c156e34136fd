// Sizing and placing a plain box.  The vertical offset of a box's content from
// its upper edge is the margin given as "bottom"; the "top" margin is the
// space left below the content.  Stored layouts are drawn this way.
#include "CLayoutElement.h"
#include "pixel_math.h"

using namespace layout_px;

void CLayoutElement::calcMarginPx(int w, int h) {
    m_marginPx[LEFT] = percentOf(w, m_margin[LEFT]);
    m_marginPx[RIGHT] = percentOf(w, m_margin[RIGHT]);
    m_marginPx[TOP] = percentOf(h, m_margin[TOP]);
    m_marginPx[BOTTOM] = percentOf(h, m_margin[BOTTOM]);
}

void CLayoutElement::setOwnSize(int w, int h) {
    calcMarginPx(w, h);
    m_innerWidth = sub(sub(w, m_marginPx[LEFT]), m_marginPx[RIGHT]);
    m_innerHeight = sub(sub(h, m_marginPx[TOP]), m_marginPx[BOTTOM]);
}

void CLayoutElement::setOwnPosition(int x, int y) {
    m_x = add(x, m_marginPx[LEFT]);
    m_y = add(y, m_marginPx[BOTTOM]);
}

void CLayoutElement::preSetSize(int w, int h) {
    m_innerWidth = percentOf(w, m_desiredWidth);
    m_innerHeight = percentOf(h, m_desiredHeight);
    setOwnSize(m_innerWidth, m_innerHeight);
}

void CLayoutElement::preSetSize(int, int, bool) {}

void CLayoutElement::setSize(int w, int h, bool recursive) {
    setOwnSize(w, h);
    if (!recursive) return;
    for (CLayoutElement* c : m_children) c->setSize(m_innerWidth, m_innerHeight, true);
}

void CLayoutElement::setPosition(int x, int y) {
    setOwnPosition(x, y);
    for (CLayoutElement* c : m_children) c->setPosition(m_x, m_y);
}
