// One-line texts: content from the documents and format steps, a height
// bounded by the offered width, alignment inside the box and drawing.
#include "CLayoutText.h"

#include <algorithm>
#include <memory>

#include "kt/tXML.h"
#include "pixel_math.h"
#include "tImageFreetype.h"
#include "text_format.h"

using namespace layout_px;

// A text box built directly, not from the documents. Its document pointers are null, so
// retrieveContent does nothing for it.
CLayoutText::CLayoutText(CLayoutElement* parent, tImageFreetype* canvas, const tString& text,
                         const tString& font)
    : CLayoutElement(nullptr, nullptr, parent, tString(), canvas) {
    m_content = text;
    m_fontName = font;
}

bool CLayoutText::is(const tString& className) const { return className == "CLayoutText"; }

// Each format step is applied in document order to the result of the previous one. A missing or
// non-numeric fontHeight gives -1, meaning "follow the box height".
void CLayoutText::retrieveContent(const tXMLNode& entry) {
    if (!m_layoutDoc) return;
    m_fontHeight = entry.attrUTF8("fontHeight").toIntDef(-1);
    for (const tXMLNode& format : entry.select("format")) {
        const tString type = format.attrUTF8("type");
        const tString with = type == "replace" ? format.attrUTF8("replaceWith") : tString();
        m_content = layoutApplyFormat(type, format.attrUTF8("param"), with, m_content);
    }
}

void CLayoutText::preSetSize(int w, int h) { preSetSize(w, h, false); }

// The base call sizes by percentage; margins are then taken from the resulting inner size. A zero
// height falls back to the full offered h, then is capped by text length. For w=200 and 10 bytes,
// 1000/20 gives a 50-pixel limit. Length counts bytes, not characters.
void CLayoutText::preSetSize(int w, int h, bool fitWidth) {
    CLayoutElement::preSetSize(w, h);
    calcMarginPx(m_innerWidth, m_innerHeight);
    if (m_innerHeight == 0) m_innerHeight = h;
    if (!m_canvas) return;
    selectOwnFont();
    const int64_t length = int64_t(m_content.size());
    if (length == 0) return;
    // floor(5 w / 2 L): a long text gets a lower box, hence a smaller font.
    const int64_t numerator = 5 * int64_t(w);
    const int64_t denominator = 2 * length;
    int64_t limit = numerator / denominator;
    // Integer division truncates toward zero, so a negative quotient with a remainder is lowered
    // by one to floor it. For w=-3 and 2 bytes, -15/4 is -3 truncated and -4 floored.
    if (numerator % denominator != 0 && numerator < 0) --limit;
    m_innerHeight = clamp(std::min<int64_t>(m_innerHeight, limit));
    // With fitWidth the box shrinks or grows to the measured text width.
    if (fitWidth) m_innerWidth = getTextWidth();
}

int CLayoutText::getFontHeight() const {
    // The requested font height is used only when set and not taller than the box.
    if (m_fontHeight == -1 || m_fontHeight > m_innerHeight) return m_innerHeight;
    return m_fontHeight;
}

bool CLayoutText::selectOwnFont() {
    return m_canvas && m_canvas->selectFont(fontDirectory() + getFont());
}

namespace {

// A font size the canvas can draw: positive and not beyond the canvas.
bool drawableSize(const tImageFreetype& canvas, int size) {
    // The size is compared against the canvas's larger side.
    return size > 0 && uint32_t(size) <= std::max(canvas.width(), canvas.height());
}

}  // namespace

// Measures by calling setTextUtf32 with its drawing flag false and uses the returned value as the
// width. 0 for an empty text, a failed conversion or an undrawable size.
int CLayoutText::getTextWidth() {
    if (!m_canvas || m_content.empty()) return 0;
    selectOwnFont();
    int count = 0;
    std::unique_ptr<int[]> codes(getTextUtf32(m_content, &count));
    const int size = getFontHeight();
    if (!codes || count <= 0 || !drawableSize(*m_canvas, size)) return 0;
    return m_canvas->setTextUtf32(codes.get(), count, size, 1, 1, false, getFontColor(), nullptr,
                                  nullptr);
}

// Offsets are recomputed from scratch on each call. Left and top alignment, or text wider or
// taller than the box, keep them at 0; centring rounds the free space down.
void CLayoutText::checkAlignment() {
    const int textWidth = getTextWidth();
    const int fontHeight = getFontHeight();
    m_hOffset = 0;
    m_vOffset = 0;
    if (textWidth < m_innerWidth) {
        const int free = sub(m_innerWidth, textWidth);
        if (hAlign() == H_RIGHT) m_hOffset = free;
        else if (hAlign() == H_CENTER) m_hOffset = free / 2;
    }
    if (fontHeight < m_innerHeight) {
        const int free = sub(m_innerHeight, fontHeight);
        if (vAlign() == V_BOTTOM) m_vOffset = free;
        else if (vAlign() == V_CENTER) m_vOffset = free / 2;
    }
}

// Alignment is computed at print time, after sizes and positions are final, and the base print
// draws background and frame under the text.
void CLayoutText::print() {
    if (!m_canvas) return;
    int count = 0;
    std::unique_ptr<int[]> codes(getTextUtf32(m_content, &count));
    CLayoutElement::print();
    checkAlignment();
    if (!codes || count <= 0) return;
    selectOwnFont();
    const int size = getFontHeight();
    if (!drawableSize(*m_canvas, size)) return;
    m_canvas->setTextUtf32(codes.get(), count, size, add(m_x, m_hOffset), add(m_y, m_vOffset), true,
                           getFontColor(), nullptr, nullptr);
}
