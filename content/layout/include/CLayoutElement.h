#pragma once
// One rectangular box of a page layout and the tree it heads.
//
// A layout is a tree of boxes whose sizes are percentages of what their
// parent offers them.  Every box is built from one "entry" of the layout
// document, may take its content from the data document, is sized
// (setSize), placed (setPosition) and drawn (print) once, in that order.
// Pixel values come from single-precision products truncated toward zero.
#include <cstdint>
#include <vector>

#include "kt/tString.h"

class tXML;
class tXMLNode;
class tImageFreetype;

class CLayoutElement {
public:
    // Horizontal alignment in the low four bits, vertical in the high four.
    enum teHAlign : uint8_t { H_LEFT = 0, H_RIGHT = 1, H_CENTER = 2 };
    enum teVAlign : uint8_t { V_TOP = 0, V_BOTTOM = 1, V_CENTER = 2 };

    // The documents and the canvas are shared: the root owns the documents,
    // the caller owns the canvas.
    CLayoutElement(tXML* layoutDoc, tXML* metaDoc, CLayoutElement* parent,
                   const tString& iteratorName, tImageFreetype* canvas);
    virtual ~CLayoutElement();
    CLayoutElement(const CLayoutElement&) = delete;
    CLayoutElement& operator=(const CLayoutElement&) = delete;

    // --- sizing, placing, drawing -------------------------------------------
    // Size from the desired percentages of the offered size (w, h).
    virtual void preSetSize(int w, int h);
    virtual void preSetSize(int w, int h, bool fitWidth);
    // Outer size (w, h); recursive sizes the children too.
    virtual void setSize(int w, int h, bool recursive);
    // Outer origin (x, y) of the box.
    virtual void setPosition(int x, int y);
    virtual void print();

    // --- tree ----------------------------------------------------------------
    // Appends a child (taking ownership) and returns it; null is ignored.
    virtual CLayoutElement* addElement(CLayoutElement* child);
    virtual void setDesiredHeight(double percent);
    virtual void setDesiredWidth(double percent);
    virtual double getDesiredHeight();
    virtual double getDesiredWidth();
    // "left", "right", "top", "bottom" or "bottomn"; false for other names.
    virtual bool setDesiredMargin(tString side, double percent);
    virtual bool is(const tString& className) const;
    virtual tString imageDirectory() const;
    virtual tString fontDirectory() const;
    // Type-specific reading of the element's entry after its subtree is built.
    virtual void retrieveContent(const tXMLNode& entry);
    // The value of the layout parameter named name, else name itself.
    virtual tString getParameterValue(const tString& name) const;

    // --- building from the documents -----------------------------------------
    // Reads the entry's iterator and builds this element from the entry.
    void getLayout(const tXMLNode& entry);
    // Content, box attributes and children (the entries repeated count times).
    void getLayoutContent(const tXMLNode& entry, int count, const tString& iteratorName);
    // Replaces each "iterator(" name ")" by the 1-based position of the
    // element that carries that iterator.
    tString resolvePath(tString path) const;
    // 0-based position among its parent's children of the nearest element
    // (this one or an ancestor) created under the iterator name; -1 when none.
    int getIteratorIndex(const tString& name) const;

    // --- values ----------------------------------------------------------------
    void setFont(const tString& name) { m_fontName = name; }
    // The first non-empty font name from this element up.
    tString getFont() const;
    // The first font colour set from this element up; opaque black when none.
    uint32_t getFontColor() const;
    void setFontColor(uint32_t argb) { m_fontColor = argb; m_fontColorSet = true; }
    void setBackgroundColor(uint32_t argb) { m_bgColor = argb; m_bgColorSet = true; }
    void setBackgroundImage(const tString& name) { m_bgImage = name; }
    void setContent(const tString& content) { m_content = content; }
    const tString& content() const { return m_content; }
    const tString& description() const { return m_description; }
    const tString& iteratorName() const { return m_iteratorName; }
    uint8_t alignment() const { return m_alignment; }
    // Horizontal alignment in the low four bits, vertical in the high four.
    void setAlignment(uint8_t alignment) { m_alignment = alignment; }
    uint8_t hAlign() const { return m_alignment & 0x0F; }
    uint8_t vAlign() const { return uint8_t(m_alignment >> 4); }

    // Outer size: inner size plus the margins.
    int width() const;
    int height() const;
    int x() const { return m_x; }
    int y() const { return m_y; }
    int innerWidth() const { return m_innerWidth; }
    int innerHeight() const { return m_innerHeight; }
    int marginLeftPx() const { return m_marginPx[LEFT]; }
    int marginRightPx() const { return m_marginPx[RIGHT]; }
    int marginTopPx() const { return m_marginPx[TOP]; }
    int marginBottomPx() const { return m_marginPx[BOTTOM]; }
    float marginPercent(const tString& side) const;
    bool frameLeft() const { return m_frameLeft; }
    bool frameRight() const { return m_frameRight; }
    bool frameBottomn() const { return m_frameBottomn; }
    bool frameTop() const { return m_frameTop; }

    CLayoutElement* parent() const { return m_parent; }
    size_t childCount() const { return m_children.size(); }
    CLayoutElement* child(size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
    // 0-based position of child, -1 when it is not a child (or null).
    int getIndex(const CLayoutElement* child) const;
    // One line per element of the subtree: position, size, extent, description.
    tString getInfo() const;

    // Largest number of entries one layout reads, those of a type that
    // creates nothing included; entries beyond it are not read.
    static constexpr int kMaxElements = 10000;

protected:
    enum teSide { LEFT = 0, RIGHT = 1, TOP = 2, BOTTOM = 3 };

    void clearElements();
    // Reads the box attributes of the entry.
    void readBoxAttributes(const tXMLNode& entry);
    // Takes the content from the attributes of an entry's "src" child.
    void readContentSource(const tStringMap& src);
    void calcMarginPx(int w, int h);
    void setOwnSize(int w, int h);
    void setOwnPosition(int x, int y);

    tString m_fontName;
    uint32_t m_fontColor = 0xFF000000u;
    bool m_fontColorSet = false;
    CLayoutElement* m_parent;
    tImageFreetype* m_canvas;
    tXML* m_layoutDoc;
    tXML* m_metaDoc;
    tString m_description;
    tString m_iteratorName;
    uint32_t m_bgColor = 0xFFFFFFFFu;
    bool m_bgColorSet = false;
    tString m_content;
    uint8_t m_alignment = 0;
    int m_x = 0;
    int m_y = 0;
    float m_desiredWidth = 0;
    float m_desiredHeight = 0;
    int m_innerWidth = 0;
    int m_innerHeight = 0;
    bool m_frameLeft = false;
    bool m_frameRight = false;
    bool m_frameBottomn = false;
    bool m_frameTop = false;
    float m_margin[4] = {0, 0, 0, 0};
    int m_marginPx[4] = {0, 0, 0, 0};
    tString m_bgImage;
    std::vector<CLayoutElement*> m_children;
    // Entries still allowed in this layout; shared by the whole tree.
    int* m_elementBudget;
};
