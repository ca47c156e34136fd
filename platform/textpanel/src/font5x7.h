#pragma once

namespace textpanel {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kAdvance = kGlyphWidth + 1;

struct Glyph {
    char code;
    const char* rows[kGlyphHeight];
};

// The glyph of c; '?' for characters the font lacks.
const Glyph& glyphOf(char c);

} // namespace textpanel
