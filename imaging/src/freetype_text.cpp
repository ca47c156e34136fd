// Text lines and word-wrapped blocks on a tImageFreetype canvas.
#include <cstring>
#include <new>

#include <utf8proc.h>

#include "tImageFreetype.h"

// Each canvas owns one tFontingData, built with a pointer back to this canvas and deleted by the
// destructor; every method below checks it for null before use.
tImageFreetype::tImageFreetype() : tImage(), m_fonting(new tFontingData(this)) {}

tImageFreetype::tImageFreetype(unsigned width, unsigned height)
    : tImage(width, height), m_fonting(new tFontingData(this)) {}

tImageFreetype::~tImageFreetype() { delete m_fonting; }

// False whenever the fonting data is absent, so callers can test for a usable face before drawing.
bool tImageFreetype::freetypeInited() const { return m_fonting && m_fonting->inited(); }

bool tImageFreetype::selectFont(const tString& fontFile) {
    return m_fonting && m_fonting->selectFont(fontFile);
}

void tImageFreetype::setSvgConform(bool svgConform) {
    if (m_fonting) m_fonting->svgConform = svgConform;
}

void tImageFreetype::setAlignment(teHorAlign hor, teVerAlign ver) {
    if (!m_fonting) return;
    m_fonting->horAlign = hor;
    m_fonting->verAlign = ver;
}

// Without fonting data the defaults are left-aligned horizontally and bottom-aligned vertically.
teHorAlign tImageFreetype::getHorAlignment() const {
    return m_fonting ? m_fonting->horAlign : HOR_ALIGN_LEFT;
}

teVerAlign tImageFreetype::getVerAlignment() const {
    return m_fonting ? m_fonting->verAlign : VER_ALIGN_BOTTOM;
}

// The caller owns the returned array and must free it with delete[]. Empty text gives nullptr and
// leaves *count untouched. For example, the 3-byte text "é!" gives n = 3 and decodes to two code
// points, so the array becomes {233, '!', 0, 0}.
int* tImageFreetype::getTextUtf32(const tString& text, int* count) {
    if (text.empty()) return nullptr;
    const size_t n = text.size();
    int* codes = new int[n + 1]();
    // Decoding only: no normalisation, no composition.  One code point never
    // takes less than one byte, so n entries always suffice.
    const utf8proc_ssize_t got =
        utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()), 0,
                           reinterpret_cast<utf8proc_int32_t*>(codes), utf8proc_ssize_t(n),
                           UTF8PROC_NULLTERM);
    // On a decoding error, or a result longer than the buffer, the array is zeroed and *count gets
    // a negative utf8proc error code. Callers test count > 0, so they draw nothing.
    if (got < 0 || size_t(got) > n) {
        std::memset(codes, 0, (n + 1) * sizeof(int));
        if (count) *count = got < 0 ? int(got) : int(UTF8PROC_ERROR_OVERFLOW);
        return codes;
    }
    codes[got] = 0;
    if (count) *count = int(got);
    return codes;
}

// Treats each byte as its own code, so a multi-byte UTF-8 character becomes one glyph per byte.
// The pen offset accumulates what printChar returns, and printChar also gets the previous code (0
// for the first). The total offset is the line width.
int tImageFreetype::setText(const tString& text, int size, int x, int y, bool draw, unsigned colour,
                            tPixelTransform transform, void* ctx) {
    if (!m_fonting || text.empty()) return 0;
    int offset = 0;
    unsigned long previous = 0;
    for (unsigned char byte : text) {
        offset += m_fonting->printChar(size, previous, byte, x + offset, y, draw, colour, transform, ctx);
        previous = byte;
    }
    return offset;
}

// Decoding failures and empty text both end with width 0 and no drawing. delete[] on a null array
// does nothing.
int tImageFreetype::setTextUTF8(const tString& text, int size, int x, int y, bool draw,
                                unsigned colour, tPixelTransform transform, void* ctx) {
    int count = 0;
    int* codes = getTextUtf32(text, &count);
    const int width = count > 0 ? setTextUtf32(codes, count, size, x, y, draw, colour, transform, ctx) : 0;
    delete[] codes;
    return width;
}

int tImageFreetype::setTextUtf32(const int* codes, int count, int size, int x, int y, bool draw,
                                 unsigned colour, tPixelTransform transform, void* ctx) {
    if (!m_fonting || !codes || count <= 0) return 0;
    int offset = 0;
    unsigned long previous = 0;
    for (int i = 0; i < count; ++i) {
        // The cast goes through unsigned int so that a negative int such as -1 becomes 4294967295
        // instead of being sign-extended into a wider unsigned long.
        const unsigned long code = static_cast<unsigned int>(codes[i]);
        offset += m_fonting->printChar(size, previous, code, x + offset, y, draw, colour, transform, ctx);
        previous = code;
    }
    return offset;
}

// lastY is set to y even when nothing decodes, so callers can always read it.
int tImageFreetype::setTextUTF8Block(const tString& text, int size, int x, int y, int maxWidth,
                                     bool draw, unsigned colour, tPixelTransform transform,
                                     void* ctx, int* lastY) {
    int count = 0;
    int* codes = getTextUtf32(text, &count);
    int width = 0;
    if (count > 0) {
        width = setTextUtf32Block(codes, count, size, x, y, maxWidth, draw, colour, transform, ctx, lastY);
    } else if (lastY) {
        *lastY = y;
    }
    delete[] codes;
    return width;
}

// Returns only the pen offset of the last line, and *lastY gets that line's y.
int tImageFreetype::setTextUtf32Block(const int* codes, int count, int size, int x, int y,
                                      int maxWidth, bool draw, unsigned colour,
                                      tPixelTransform transform, void* ctx, int* lastY) {
    if (!m_fonting || !codes || count <= 0) {
        if (lastY) *lastY = y;
        return 0;
    }
    // The line step is 1.25 times the size in integer arithmetic: size 16 gives 20, and size 10
    // gives 12.
    const int pitch = (10 * size) / 8;
    int offset = 0;
    unsigned long previous = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned long code = static_cast<unsigned int>(codes[i]);
        offset += m_fonting->printChar(size, previous, code, x + offset, y, draw, colour, transform, ctx);
        previous = code;
        // The wrap check runs only right after a space that is not the final code.
        if (code != ' ' || i + 1 >= count) continue;
        // Would the next word and the space after it still fit on this line?
        int w = offset;
        bool spaceReached = false;
        // Starting from the current offset, this adds the advance of every following code up to
        // and including the next space.
        for (int j = i + 1; j < count; ++j) {
            const unsigned long next = static_cast<unsigned int>(codes[j]);
            w += m_fonting->advanceOf(size, next);
            if (next == ' ') {
                spaceReached = true;
                break;
            }
        }
        // When no later space exists, the last word never wraps. Example: with maxWidth 100, an
        // offset of 60 and a next word plus space totalling 50, w reaches 110, so y moves down one
        // pitch and the next word starts at x. The space just printed stays on the earlier line.
        if (spaceReached && w > maxWidth) {
            y += pitch;
            offset = 0;
        }
    }
    if (lastY) *lastY = y;
    return offset;
}

// Sums per-byte advances with no previous code, unlike setText, and ignores the transform and
// context.
int tImageFreetype::getTextWidth(const tString& text, int size, tPixelTransform, void*) {
    if (!m_fonting) return 0;
    int width = 0;
    for (unsigned char byte : text) width += m_fonting->advanceOf(size, byte);
    return width;
}
