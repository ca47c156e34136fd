#pragma once
// A one-line text.  Its height is bounded by the offered width so that a long
// text gets a smaller font; it is never wrapped.
#include "CLayoutElement.h"

class CLayoutText : public CLayoutElement {
public:
    using CLayoutElement::CLayoutElement;
    // A text element without documents, with the given content and font.
    CLayoutText(CLayoutElement* parent, tImageFreetype* canvas, const tString& text,
                const tString& font);

    void preSetSize(int w, int h) override;
    void preSetSize(int w, int h, bool fitWidth) override;
    void print() override;
    bool is(const tString& className) const override;
    // Upper font height ("fontHeight") and the format steps.
    void retrieveContent(const tXMLNode& entry) override;

    // The inner height, or the "fontHeight" limit when it is smaller.
    int getFontHeight() const;
    // Advance of the whole text at getFontHeight(); 0 without canvas or text.
    int getTextWidth();
    // Offsets of the text inside the box by its alignment.
    void checkAlignment();

    void setFontHeightLimit(int px) { m_fontHeight = px; }
    int horizontalOffset() const { return m_hOffset; }
    int verticalOffset() const { return m_vOffset; }

private:
    bool selectOwnFont();

    int m_hOffset = 0;
    int m_vOffset = 0;
    int m_fontHeight = -1;
};

// Code points of a UTF-8 text, 0-terminated, the number stored through count;
// null for an empty text or text that is not UTF-8.  Free with delete[].
int* getTextUtf32(const tString& text, int* count);
