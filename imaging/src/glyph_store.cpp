// The process-wide glyph store: one lock, least recently used glyphs leave
// first, the advance table is emptied when full.
#include "glyph_store.h"

#include <fstream>
#include <functional>

namespace {

// Folds v into h using shifted copies of h, so the result depends on the order in which fields are
// mixed.
size_t mixKey(size_t h, size_t v) { return h ^ (v + 0x9e3779b9u + (h << 6) + (h >> 2)); }

// set copies the picture, and the metrics follow field by field.
void copyGlyph(const tFontingData::tCharGlyph& from, tFontingData::tCharGlyph& to) {
    to.set(&from);
    to.pixelMode = from.pixelMode;
    to.left = from.left;
    to.topBearing = from.topBearing;
    to.advance = from.advance;
    to.descent = from.descent;
}

} // namespace

// Mixes the font name, size, code and colour in that order, so all four fields take part, matching
// operator==.
size_t tGlyphStore::tKeyHash::operator()(const tKey& k) const {
    size_t h = std::hash<std::string>()(k.font);
    h = mixKey(h, size_t(k.size));
    h = mixKey(h, size_t(k.code));
    return mixKey(h, size_t(k.colour));
}

tGlyphStore& tGlyphStore::instance() {
    // Never destroyed: canvases of other static objects may still draw while
    // the program ends.
    static tGlyphStore* store = new tGlyphStore;
    return *store;
}

// splice moves the hit to the front, marking it most recently used. List iterators survive a
// splice, so the index entry stays valid.
bool tGlyphStore::fetch(const std::string& font, tFontingData::tCharGlyph& g) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto hit = m_index.find(tKey{font, g.size, g.code, g.colour});
    if (hit == m_index.end()) return false;
    m_glyphs.splice(m_glyphs.begin(), m_glyphs, hit->second);
    copyGlyph(*hit->second->second, g);
    return true;
}

// An oversized glyph is refused before locking. The copy is made outside the lock to keep the
// locked section short.
void tGlyphStore::keep(const std::string& font, const tFontingData::tCharGlyph& g) {
    if (g.pixelCount() > tFontingData::kMaxSharedGlyphPixels) return;
    auto copy = std::make_unique<tFontingData::tCharGlyph>(nullptr, g.size, g.code, g.colour);
    copyGlyph(g, *copy);
    tKey key{font, g.size, g.code, g.colour};
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_index.count(key)) return;  // another canvas was quicker
    m_pixels += copy->pixelCount();
    m_glyphs.emplace_front(key, std::move(copy));
    m_index.emplace(std::move(key), m_glyphs.begin());
    // The newest glyph sits at the front and fits the pixel bound on its own, so eviction from the
    // back always stops before reaching it.
    while (m_glyphs.size() > tFontingData::kMaxSharedGlyphs ||
           m_pixels > tFontingData::kMaxSharedGlyphPixels) {
        m_pixels -= m_glyphs.back().second->pixelCount();
        m_index.erase(m_glyphs.back().first);
        m_glyphs.pop_back();
    }
}

// Advances are stored under colour 0 because they do not depend on colour.
bool tGlyphStore::advance(const std::string& font, int size, unsigned long code, int* out) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto hit = m_advances.find(tKey{font, size, code, 0});
    if (hit == m_advances.end()) return false;
    *out = hit->second;
    return true;
}

void tGlyphStore::keepAdvance(const std::string& font, int size, unsigned long code, int advance) {
    std::lock_guard<std::mutex> hold(m_lock);
    // When the table reaches its bound it is emptied entirely instead of evicting single entries.
    // emplace keeps any value already stored for the key.
    if (m_advances.size() >= tFontingData::kMaxSharedAdvances) m_advances.clear();
    m_advances.emplace(tKey{font, size, code, 0}, advance);
}

// The file is read after the lock is released, so a slow read does not block other canvases. A
// freshly read file is not stored; keepFont does that.
std::shared_ptr<const std::vector<unsigned char>> tGlyphStore::fontBytes(const std::string& font,
                                                                         const char* path) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it)
            if (it->first == font) {
                m_fonts.splice(m_fonts.begin(), m_fonts, it);
                return it->second;
            }
    }
    // Opening at the end makes tellg return the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size <= 0 || uint64_t(size) > tFontingData::kMaxSharedFontBytes) return nullptr;
    auto bytes = std::make_shared<std::vector<unsigned char>>(size_t(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
    return bytes;
}

void tGlyphStore::keepFont(const std::string& font, std::shared_ptr<const std::vector<unsigned char>> bytes) {
    if (!bytes) return;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const tFont& f : m_fonts)
        if (f.first == font) return;  // another canvas was quicker
    m_fontBytes += bytes->size();
    m_fonts.emplace_front(font, std::move(bytes));
    // The loop never drops the last remaining file, so the one just added always stays.
    while (m_fonts.size() > 1 && (m_fonts.size() > tFontingData::kMaxSharedFonts ||
                                  m_fontBytes > tFontingData::kMaxSharedFontBytes)) {
        m_fontBytes -= m_fonts.back().second->size();
        m_fonts.pop_back();
    }
}

// The counters take the lock as well, because glyphs may be stored from another thread at any
// time.
size_t tGlyphStore::glyphCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_glyphs.size();
}

size_t tGlyphStore::glyphPixels() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pixels;
}

size_t tGlyphStore::advanceCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_advances.size();
}
