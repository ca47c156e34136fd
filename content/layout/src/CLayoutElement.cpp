// The box itself: construction, the children list and values inherited from
// the parents.
#include "CLayoutElement.h"

#include "kt/tXML.h"
#include "pixel_math.h"

// The budget pointer is inherited from the parent, so a parentless element starts with none.
CLayoutElement::CLayoutElement(tXML* layoutDoc, tXML* metaDoc, CLayoutElement* parent,
                               const tString& iteratorName, tImageFreetype* canvas)
    : m_parent(parent),
      m_canvas(canvas),
      m_layoutDoc(layoutDoc),
      m_metaDoc(metaDoc),
      m_iteratorName(iteratorName),
      m_elementBudget(parent ? parent->m_elementBudget : nullptr) {}

CLayoutElement::~CLayoutElement() { clearElements(); }

// Elements own their children. The list is cleared after deleting so that a second call, as from
// the base destructor, deletes nothing twice.
void CLayoutElement::clearElements() {
    for (CLayoutElement* c : m_children) delete c;
    m_children.clear();
}

// A null child is ignored and returned as null; a non-null child becomes owned by this element.
CLayoutElement* CLayoutElement::addElement(CLayoutElement* child) {
    if (child) m_children.push_back(child);
    return child;
}

void CLayoutElement::setDesiredHeight(double percent) { m_desiredHeight = layout_px::toFloat(percent); }
void CLayoutElement::setDesiredWidth(double percent) { m_desiredWidth = layout_px::toFloat(percent); }
double CLayoutElement::getDesiredHeight() { return m_desiredHeight; }
double CLayoutElement::getDesiredWidth() { return m_desiredWidth; }

// The percentage is saturated to float range. "bottomn" is accepted as well as "bottom". An
// unknown side leaves all margins unchanged and returns false.
bool CLayoutElement::setDesiredMargin(tString side, double percent) {
    const float p = layout_px::toFloat(percent);
    if (side == "left") m_margin[LEFT] = p;
    else if (side == "right") m_margin[RIGHT] = p;
    else if (side == "top") m_margin[TOP] = p;
    else if (side == "bottom" || side == "bottomn") m_margin[BOTTOM] = p;
    else return false;
    return true;
}

// An unknown side reads as 0 rather than failing.
float CLayoutElement::marginPercent(const tString& side) const {
    if (side == "left") return m_margin[LEFT];
    if (side == "right") return m_margin[RIGHT];
    if (side == "top") return m_margin[TOP];
    if (side == "bottom" || side == "bottomn") return m_margin[BOTTOM];
    return 0;
}

bool CLayoutElement::is(const tString&) const { return false; }

tString CLayoutElement::imageDirectory() const {
    return m_parent ? m_parent->imageDirectory() : tString();
}

tString CLayoutElement::fontDirectory() const {
    return m_parent ? m_parent->fontDirectory() : tString();
}

void CLayoutElement::retrieveContent(const tXMLNode&) {}

// Walks up to the root; with no parent at all the name itself is returned.
tString CLayoutElement::getParameterValue(const tString& name) const {
    return m_parent ? m_parent->getParameterValue(name) : name;
}

// The nearest element with a font name wins, starting with this one; an empty name means inherit.
tString CLayoutElement::getFont() const {
    for (const CLayoutElement* e = this; e; e = e->m_parent)
        if (!e->m_fontName.empty()) return e->m_fontName;
    return tString();
}

// The nearest element with an explicitly set colour wins; with none, opaque black in 0xAARRGGBB
// form.
uint32_t CLayoutElement::getFontColor() const {
    for (const CLayoutElement* e = this; e; e = e->m_parent)
        if (e->m_fontColorSet) return e->m_fontColor;
    return 0xFF000000u;
}

// Outer width is the inner width plus both pixel margins, clamped by layout_px::add to plus or
// minus 2^30.
int CLayoutElement::width() const {
    return layout_px::add(layout_px::add(m_innerWidth, m_marginPx[LEFT]), m_marginPx[RIGHT]);
}

int CLayoutElement::height() const {
    return layout_px::add(layout_px::add(m_innerHeight, m_marginPx[TOP]), m_marginPx[BOTTOM]);
}

// Linear search by pointer; -1 for null or for an element that is not a direct child.
int CLayoutElement::getIndex(const CLayoutElement* child) const {
    if (!child) return -1;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i] == child) return int(i);
    return -1;
}

// Depth-first: this element's line comes before all of its descendants' lines.
tString CLayoutElement::getInfo() const {
    tString info = tString::sprintfmt("at(%d,%d) size(%d,%d)  max(%d,%d) %s\r\n", m_x, m_y,
                                      m_innerWidth, m_innerHeight, layout_px::add(m_x, m_innerWidth),
                                      layout_px::add(m_y, m_innerHeight), m_description.c_str());
    for (const CLayoutElement* c : m_children) info += c->getInfo();
    return info;
}

