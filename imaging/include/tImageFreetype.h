#pragma once
// Text drawn into an image with FreeType.
//
// A tImageFreetype is a tImage with its own font state (tFontingData): one
// FreeType library, the current face, the alignment, the SVG baseline flag
// and three caches (opened faces, rendered glyphs, kerning pairs).  Sizes are
// FreeType pixel heights; every glyph pixel passes through the optional
// transform callback before it is written.  One object belongs to one thread
// at a time; separate objects may be used on separate threads.
//
// The caches are bounded so that a canvas kept for the program's life does
// not grow without limit: at most kMaxFaces faces (the least recently used
// one is closed, with its glyphs and kerning pairs), kMaxGlyphs glyphs and
// kMaxGlyphPixels glyph pixels (least recently used glyphs are dropped) and
// kMaxKernings kerning pairs and as many advances (each emptied when full).
//
// Rendered glyphs and advances are also kept in one store shared by all
// canvases of the process (bounded by kMaxSharedGlyphs, kMaxSharedGlyphPixels
// and kMaxSharedAdvances, safe to use from several threads): a new canvas
// copies a glyph another canvas rendered from the same font file, and text
// is measured with FreeType's advances without rendering it.  The store also
// keeps the bytes of the font files in use (bounded by kMaxSharedFonts and
// kMaxSharedFontBytes): a new canvas opens its faces from them, without
// mapping and unmapping the file again.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tImage.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

// Stored and returned; the renderer uses only the vertical value 0 (y is the
// top of the text line).
enum teHorAlign { HOR_ALIGN_LEFT = 0, HOR_ALIGN_CENTER = 1, HOR_ALIGN_RIGHT = 2 };
enum teVerAlign { VER_ALIGN_TOP = 0, VER_ALIGN_CENTER = 1, VER_ALIGN_BOTTOM = 2 };

class tImageFreetype;

class tFontingData {
public:
    static constexpr size_t kMaxFaces = 16;
    static constexpr size_t kMaxGlyphs = 4096;
    static constexpr size_t kMaxGlyphPixels = 4u << 20;  // 16 MB of glyph pictures
    static constexpr size_t kMaxKernings = 16384;
    // Glyphs of more pixels than this are not rendered (advance 0).
    static constexpr size_t kMaxGlyphArea = 4u << 20;
    static constexpr size_t kMaxSharedGlyphs = 2048;
    static constexpr size_t kMaxSharedGlyphPixels = 1u << 20;  // 4 MB
    static constexpr size_t kMaxSharedAdvances = 16384;
    static constexpr size_t kMaxSharedFonts = 8;
    static constexpr size_t kMaxSharedFontBytes = 32u << 20;

    // A face opened from a font file, under the path as it was opened.
    struct tstFont {
        tString path;
        FT_Face face;
        std::string storeName;  // the font's name in the shared store
        tString asked;          // the name selectFont was given
        // The file's bytes when the face was opened from memory: they must
        // outlive the face.
        std::shared_ptr<const std::vector<unsigned char>> bytes;
    };

    struct tCharKerning {
        FT_Face face;
        int size;
        unsigned long previous;
        unsigned long code;
        int kerning;  // whole pixels
    };

    // A rendered glyph: 3-channel picture (coverage as opaque grey for 8-bit
    // glyphs, ink in the colour on white for 1-bit glyphs) and its metrics.
    class tCharGlyph : public tImageMin {
    public:
        tCharGlyph(FT_Face face, int size, unsigned long code, uint32_t colour)
            : face(face), size(size), code(code), colour(colour) {}
        ~tCharGlyph() override = default;

        FT_Face face;
        int size;
        unsigned long code;
        uint8_t pixelMode = 0;  // 0 nothing rendered, 1 one bit, 2 eight-bit coverage
        int left = 0;           // bitmap left offset
        int topBearing = 0;     // horizontal-layout top bearing, whole pixels
        int advance = 0;        // whole pixels
        uint32_t colour;
        int descent = 0;        // size x bbox yMin / bbox height
    };

    explicit tFontingData(tImageFreetype* owner);
    ~tFontingData();
    tFontingData(const tFontingData&) = delete;
    tFontingData& operator=(const tFontingData&) = delete;

    bool inited() const { return m_initResult == 0; }
    bool selectFont(const tString& fontFile);
    bool hasFace() const { return m_currentFace != nullptr; }

    // Draws (when draw is set) one glyph with its left edge at x and returns
    // its advance; kerning against previous moves only this glyph.
    int printChar(int size, unsigned long previous, unsigned long code, int x, int y, bool draw,
                  unsigned colour, tPixelTransform transform, void* ctx);
    // Advance of a glyph of the current face, measured without rendering.
    int advanceOf(int size, unsigned long code);

    bool svgConform = false;
    teHorAlign horAlign = HOR_ALIGN_LEFT;
    teVerAlign verAlign = VER_ALIGN_BOTTOM;

    size_t faceCacheSize() const { return m_faces.size(); }
    size_t glyphCacheSize() const { return m_glyphs.size(); }
    size_t kerningCacheSize() const { return m_kernings.size(); }
    size_t glyphCachePixels() const { return m_glyphPixels; }
    static size_t sharedGlyphCount();
    static size_t sharedGlyphPixels();
    static size_t sharedAdvanceCount();

private:
    struct tGlyphKey {
        FT_Face face;
        int size;
        unsigned long code;
        uint32_t colour;
        bool operator==(const tGlyphKey& o) const {
            return face == o.face && size == o.size && code == o.code && colour == o.colour;
        }
    };
    struct tKerningKey {
        FT_Face face;
        int size;
        unsigned long previous;
        unsigned long code;
        bool operator==(const tKerningKey& o) const {
            return face == o.face && size == o.size && previous == o.previous && code == o.code;
        }
    };
    struct tKeyHash {
        size_t operator()(const tGlyphKey& k) const;
        size_t operator()(const tKerningKey& k) const;
    };
    using tGlyphList = std::list<std::unique_ptr<tCharGlyph>>;

    const tCharGlyph* glyph(int size, unsigned long code, uint32_t colour);
    void renderGlyph(tCharGlyph& g);
    // Blends an eight-bit coverage glyph in the colour onto the owner at
    // (xLeft, yTop), without a transform.
    void blendCoverage(const tCharGlyph& g, int xLeft, int yTop, uint32_t colour);
    int kerning(int size, unsigned long previous, unsigned long code);
    // True when no glyph of the current face at this size, drawn at (x, y)
    // without a transform, could touch the owner: its outline box (the
    // face's, scaled) lies wholly outside.
    bool glyphMissesOwner(int size, int x, int y) const;
    void forgetFace(FT_Face face);
    // FT_Set_Pixel_Sizes unless the face already has that size: setting a
    // size makes FreeType prepare the font's hinting again.
    bool useSize(FT_Face face, int size);

    tImageFreetype* m_owner;
    int m_initResult;
    FT_Library m_library = nullptr;
    FT_Face m_currentFace = nullptr;
    std::string m_currentStoreName;
    FT_Face m_sizedFace = nullptr;  // the face whose size was set last, and that size
    int m_sizedAt = 0;
    std::list<tstFont> m_faces;  // most recently selected first
    tGlyphList m_glyphs;         // most recently used first
    std::unordered_map<tGlyphKey, tGlyphList::iterator, tKeyHash> m_glyphIndex;
    size_t m_glyphPixels = 0;
    std::unordered_map<tKerningKey, tCharKerning, tKeyHash> m_kernings;
    // Advances this canvas asked for (colour 0), before the shared store:
    // measuring runs per glyph and must not take the store's lock each time.
    std::unordered_map<tGlyphKey, int, tKeyHash> m_advances;
};

class tImageFreetype : public tImage {
public:
    tImageFreetype();
    tImageFreetype(unsigned width, unsigned height);
    ~tImageFreetype() override;

    bool freetypeInited() const;
    // Makes a face current: the path itself, else fully upper-cased, else
    // fully lower-cased; false (previous face kept) when it does not open.
    // A name that opened a face selects that face again without looking
    // at the files (while the face is cached).
    bool selectFont(const tString& fontFile);
    void setSvgConform(bool svgConform);
    void setAlignment(teHorAlign hor, teVerAlign ver);
    teHorAlign getHorAlignment() const;
    teVerAlign getVerAlignment() const;

    // Code points of a UTF-8 text, 0-terminated, *count set to their number
    // (or to utf8proc's negative error for invalid text); null for an empty
    // text.  The caller frees the array with delete[].
    int* getTextUtf32(const tString& text, int* count);

    // One line; each returns the line's width (sum of advances).  With draw
    // false they only measure.  setText takes each byte as a code 0 to 255.
    int setText(const tString& text, int size, int x, int y, bool draw, unsigned colour,
                tPixelTransform transform = nullptr, void* ctx = nullptr);
    int setTextUTF8(const tString& text, int size, int x, int y, bool draw, unsigned colour,
                    tPixelTransform transform = nullptr, void* ctx = nullptr);
    int setTextUtf32(const int* codes, int count, int size, int x, int y, bool draw,
                     unsigned colour, tPixelTransform transform = nullptr, void* ctx = nullptr);
    // Word-wrapped blocks, broken only after a space; line pitch size x 10 / 8.
    // Return the width of the last line and store its y through lastY.
    int setTextUTF8Block(const tString& text, int size, int x, int y, int maxWidth, bool draw,
                         unsigned colour, tPixelTransform transform = nullptr, void* ctx = nullptr,
                         int* lastY = nullptr);
    int setTextUtf32Block(const int* codes, int count, int size, int x, int y, int maxWidth,
                          bool draw, unsigned colour, tPixelTransform transform = nullptr,
                          void* ctx = nullptr, int* lastY = nullptr);
    // Sum of the advances of the text's bytes (kerning not added).
    int getTextWidth(const tString& text, int size, tPixelTransform transform = nullptr,
                     void* ctx = nullptr);

    tFontingData* fontingData() { return m_fonting; }

private:
    tFontingData* m_fonting;
};
