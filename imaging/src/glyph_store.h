#pragma once
// Rendered glyphs and advances shared by every text canvas of the process.
//
// Each canvas opens its own FreeType faces, so a glyph is known here by the
// font file (path, size and change time: a replaced file is a new font), the
// pixel size, the code and, for pictures, the colour.  A new canvas copies
// what another one rendered instead of rendering it again; the frame buffer
// cache draws on its own thread, so every call takes the store's lock.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tImageFreetype.h"

class tGlyphStore {
public:
    static tGlyphStore& instance();

    // Copies the stored picture and metrics of (font, g.size, g.code,
    // g.colour) into g; false when none is stored.
    bool fetch(const std::string& font, tFontingData::tCharGlyph& g);
    // Stores a copy of g, dropping the least recently used glyphs beyond
    // the bounds.
    void keep(const std::string& font, const tFontingData::tCharGlyph& g);

    // Advance of (font, size, code) in whole pixels, when stored.
    bool advance(const std::string& font, int size, unsigned long code, int* out);
    void keepAdvance(const std::string& font, int size, unsigned long code, int advance);

    // The bytes of the font file stored under that name, else read from
    // path (not stored yet: see keepFont); null when the file cannot be
    // read or is larger than kMaxSharedFontBytes.
    std::shared_ptr<const std::vector<unsigned char>> fontBytes(const std::string& font, const char* path);
    // Stores the bytes of a font file that opened as a face, dropping the
    // least recently used files beyond the bounds.
    void keepFont(const std::string& font, std::shared_ptr<const std::vector<unsigned char>> bytes);

    size_t glyphCount() const;
    size_t glyphPixels() const;
    size_t advanceCount() const;

private:
    struct tKey {
        std::string font;
        int size;
        unsigned long code;
        uint32_t colour;
        bool operator==(const tKey& o) const {
            return size == o.size && code == o.code && colour == o.colour && font == o.font;
        }
    };
    struct tKeyHash {
        size_t operator()(const tKey& k) const;
    };
    using tEntry = std::pair<tKey, std::unique_ptr<tFontingData::tCharGlyph>>;
    using tList = std::list<tEntry>;

    mutable std::mutex m_lock;
    tList m_glyphs;  // most recently used first
    std::unordered_map<tKey, tList::iterator, tKeyHash> m_index;
    size_t m_pixels = 0;
    std::unordered_map<tKey, int, tKeyHash> m_advances;  // colour 0
    using tFont = std::pair<std::string, std::shared_ptr<const std::vector<unsigned char>>>;
    std::list<tFont> m_fonts;  // most recently used first
    size_t m_fontBytes = 0;
};
