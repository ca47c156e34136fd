// The attributes every box of the layout document may carry: alignment,
// colours, background, font, size, description, margins and frame.
#include <cstdio>
#include <cstdlib>

#include "CLayoutElement.h"
#include "box_text.h"
#include "kt/tXML.h"
#include "draw_clip.h"
#include "pixel_math.h"

namespace {

// Each key's index here is the index written into the margins array.
const char* const kMarginKeys[4] = {"left:", "right:", "top:", "bottom:"};

}  // namespace

// strtoull in base 16 skips leading spaces and accepts a 0x prefix. Text that does not start with
// a hex digit gives 0, and values over 32 bits saturate to 0xFFFFFFFF.
uint32_t layoutParseColour(const tString& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 16);
    if (end == s) return 0;
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v);
}

// Named sides are overwritten and the others keep their previous values. "left:5 top:2" sets two
// sides, while "10" finds no key, leaves all four 0 and so sets each to 10.
void layoutParseMargins(const tString& text, float margins[4]) {
    for (int side = 0; side < 4; ++side) {
        const size_t pos = text.find(kMarginKeys[side]);
        if (pos == tString::npos) continue;
        const char* number = text.c_str() + pos + std::char_traits<char>::length(kMarginKeys[side]);
        margins[side] = layout_px::toFloat(std::strtod(number, nullptr));
    }
    // When keys are present but all parse to 0, strtod at the start of the text returns 0, so the
    // margins stay 0.
    if (margins[0] == 0 && margins[1] == 0 && margins[2] == 0 && margins[3] == 0) {
        const float all = layout_px::toFloat(std::strtod(text.c_str(), nullptr));
        for (int side = 0; side < 4; ++side) margins[side] = all;
    }
}

// Each substituted value is looked up as a parameter name; an unmatched value stays as written.
void CLayoutElement::readBoxAttributes(const tXMLNode& entry) {
    // An attribute with an alternative spelling, passed through the parameters.
    auto substituted = [&](const char* name, const char* alternative) {
        tString v = entry.attrUTF8(name);
        if (v.empty() && alternative) v = entry.attrUTF8(alternative);
        return v.empty() ? v : getParameterValue(v);
    };

    const tString h = substituted("hAlign", "halign");
    // The low nibble holds the horizontal alignment and the high nibble the vertical. Unrecognised
    // text keeps the earlier setting.
    if (h == "center") m_alignment = uint8_t((m_alignment & 0xF0) | H_CENTER);
    else if (h == "right") m_alignment = uint8_t((m_alignment & 0xF0) | H_RIGHT);

    const tString v = substituted("vAlign", "valign");
    if (v == "center") m_alignment = uint8_t((m_alignment & 0x0F) | (V_CENTER << 4));
    else if (v == "bottom") m_alignment = uint8_t((m_alignment & 0x0F) | (V_BOTTOM << 4));

    const tString fg = substituted("fntColor", "fntColour");
    if (!fg.empty()) setFontColor(layoutParseColour(fg));

    const tString bgImg = substituted("bgImg", nullptr);
    if (!bgImg.empty()) {
        if (layoutRelativePathOk(bgImg)) m_bgImage = bgImg;
        else std::printf("layout: background image name refused '%s'\r\n", bgImg.c_str());
    }

    const tString bg = substituted("bgColor", "bgColour");
    if (!bg.empty()) setBackgroundColor(layoutParseColour(bg));

    // The font is read without substitution and is assigned even when absent, so an empty name
    // makes getFont inherit from the parents.
    m_fontName = entry.attrUTF8("font");
    if (!m_fontName.empty() && !layoutRelativePathOk(m_fontName)) {
        std::printf("layout: font name refused '%s'\r\n", m_fontName.c_str());
        m_fontName.clear();
    }

    const tString height = substituted("height", nullptr);
    if (!height.empty()) setDesiredHeight(std::strtod(height.c_str(), nullptr));
    const tString width = substituted("width", nullptr);
    if (!width.empty()) setDesiredWidth(std::strtod(width.c_str(), nullptr));

    const tString description = entry.attrUTF8("description");
    if (!description.empty()) m_description = description;

    const tString margin = substituted("margin", nullptr);
    if (!margin.empty()) layoutParseMargins(margin, m_margin);

    const tString frame = substituted("frame", nullptr);
    if (!frame.empty()) {
        // Matching is by substring. Only "bottomn" sets the highest-row flag, and any side not
        // named is switched off once a frame attribute is present.
        const bool all = frame.contains("all");
        m_frameLeft = all || frame.contains("left");
        m_frameRight = all || frame.contains("right");
        m_frameBottomn = all || frame.contains("bottomn");
        m_frameTop = all || frame.contains("top");
    }
}
