// Font state of a text canvas: faces, glyph and kerning caches, one glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "glyph_store.h"
#include "kt/tFile.h"
#include "tImageFreetype.h"

namespace {

size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// The font file as the shared store knows it: a file replaced under the
// same path gets a new name.
std::string storeNameOf(const tString& path) {
    struct stat st {};
    std::string name = path.c_str();
    if (::stat(path.c_str(), &st) == 0)
        name += "|" + std::to_string(st.st_size) + "|" + std::to_string(int64_t(st.st_mtime)) + "." +
                std::to_string(int64_t(st.st_mtim.tv_nsec));
    return name;
}

// Each byte of the pixel moves towards the colour's by the coverage c:
// (c x colour + (255 - c) x pixel) >> 8, so coverage 0 still takes 0xFF to 0xFE.
// Two bytes are blended at once in the 16-bit halves of a word: a half's
// sum is at most 255 x 255 and never carries into the next.
inline uint32_t blendByCoverage(uint32_t c, uint32_t colour, uint32_t d) {
    const uint32_t k = 255u - c;
    const uint32_t even = ((c * (colour & 0x00FF00FFu) + k * (d & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    const uint32_t odd = (c * ((colour >> 8) & 0x00FF00FFu) + k * ((d >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return even | odd;
}

} // namespace

size_t tFontingData::tKeyHash::operator()(const tGlyphKey& k) const {
    size_t h = std::hash<const void*>()(k.face);
    h = mix(h, size_t(k.size));
    h = mix(h, size_t(k.code));
    return mix(h, size_t(k.colour));
}

size_t tFontingData::tKeyHash::operator()(const tKerningKey& k) const {
    size_t h = std::hash<const void*>()(k.face);
    h = mix(h, size_t(k.size));
    h = mix(h, size_t(k.previous));
    return mix(h, size_t(k.code));
}

tFontingData::tFontingData(tImageFreetype* owner) : m_owner(owner) {
    m_initResult = FT_Init_FreeType(&m_library);
}

tFontingData::~tFontingData() {
    m_glyphIndex.clear();
    m_glyphs.clear();
    m_kernings.clear();
    m_advances.clear();
    for (tstFont& f : m_faces) FT_Done_Face(f.face);
    m_faces.clear();
    if (m_initResult == 0) FT_Done_FreeType(m_library);
}

bool tFontingData::selectFont(const tString& fontFile) {
    if (m_initResult != 0) return false;
    // Text boxes select their font for every measuring and drawing step:
    // a name seen before needs no look at the file system.
    for (auto it = m_faces.begin(); it != m_faces.end(); ++it) {
        if (it->asked == fontFile) {
            if (it != m_faces.begin()) m_faces.splice(m_faces.begin(), m_faces, it);
            m_currentFace = it->face;
            m_currentStoreName = it->storeName;
            return true;
        }
    }
    tString path = fontFile;
    if (!tFileInfo::exists(path.c_str())) {
        const tString upper = fontFile.toUpper();
        path = tFileInfo::exists(upper.c_str()) ? upper : fontFile.toLower();
    }
    for (auto it = m_faces.begin(); it != m_faces.end(); ++it) {
        if (it->path == path) {
            m_faces.splice(m_faces.begin(), m_faces, it);
            m_currentFace = it->face;
            m_currentStoreName = it->storeName;
            return true;
        }
    }
    // The face is opened from the file's bytes held by the shared store (a
    // file too large for it is opened from the path).
    tGlyphStore& store = tGlyphStore::instance();
    std::string storeName = storeNameOf(path);
    std::shared_ptr<const std::vector<unsigned char>> bytes = store.fontBytes(storeName, path.c_str());
    FT_Face face = nullptr;
    const FT_Error opened = bytes ? FT_New_Memory_Face(m_library, bytes->data(), FT_Long(bytes->size()), 0, &face)
                                  : FT_New_Face(m_library, path.c_str(), 0, &face);
    if (opened != 0) return false;
    store.keepFont(storeName, bytes);
    if (m_faces.size() >= kMaxFaces) {
        const tstFont oldest = m_faces.back();  // its bytes stay until the face is done
        m_faces.pop_back();
        forgetFace(oldest.face);
        FT_Done_Face(oldest.face);
    }
    m_faces.push_front(tstFont{path, face, std::move(storeName), fontFile, std::move(bytes)});
    m_currentFace = face;
    m_currentStoreName = m_faces.front().storeName;
    return true;
}

void tFontingData::forgetFace(FT_Face face) {
    for (auto it = m_glyphs.begin(); it != m_glyphs.end();) {
        if ((*it)->face == face) {
            m_glyphPixels -= (*it)->pixelCount();
            m_glyphIndex.erase(tGlyphKey{face, (*it)->size, (*it)->code, (*it)->colour});
            it = m_glyphs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_kernings.begin(); it != m_kernings.end();)
        it = it->first.face == face ? m_kernings.erase(it) : std::next(it);
    for (auto it = m_advances.begin(); it != m_advances.end();)
        it = it->first.face == face ? m_advances.erase(it) : std::next(it);
    if (m_currentFace == face) m_currentFace = nullptr;
    if (m_sizedFace == face) m_sizedFace = nullptr;
}

bool tFontingData::useSize(FT_Face face, int size) {
    if (face == m_sizedFace && size == m_sizedAt) return true;
    m_sizedFace = nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return false;
    m_sizedFace = face;
    m_sizedAt = size;
    return true;
}

void tFontingData::renderGlyph(tCharGlyph& g) {
    FT_Face face = g.face;
    if (g.size < 1) return;
    if (!useSize(face, g.size)) return;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, g.code), FT_LOAD_DEFAULT) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        // Refuse outlines whose picture would be unreasonably large.
        const uint64_t w = uint64_t(slot->metrics.width >> 6) + 2;
        const uint64_t h = uint64_t(slot->metrics.height >> 6) + 2;
        if (slot->metrics.width < 0 || slot->metrics.height < 0 || w * h > kMaxGlyphArea) return;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    }
    g.topBearing = int(slot->metrics.horiBearingY >> 6);
    g.left = slot->bitmap_left;
    const long bboxHeight = long(face->bbox.yMax) - long(face->bbox.yMin);
    g.descent = bboxHeight != 0 ? int(long(g.size) * long(face->bbox.yMin) / bboxHeight) : 0;
    const FT_Bitmap& bm = slot->bitmap;
    g.pixelMode = bm.pixel_mode;
    const uint32_t bw = bm.width, rows = bm.rows;
    const uint32_t pitch = uint32_t(bm.pitch < 0 ? -bm.pitch : bm.pitch);
    const bool drawable = bm.buffer && uint64_t(bw) * rows <= kMaxGlyphArea && bw > 0 && rows > 0;
    if (drawable && bm.pixel_mode == FT_PIXEL_MODE_MONO && pitch >= (bw + 7) / 8 &&
        g.init(bw, rows, 3)) {
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* row = bm.buffer + size_t(bm.pitch >= 0 ? y : rows - 1 - y) * pitch;
            for (uint32_t x = 0; x < bw; ++x)
                if (row[x / 8] & (0x80u >> (x % 8))) g.setPixel(x, y, g.colour);
        }
    } else if (drawable && bm.pixel_mode == FT_PIXEL_MODE_GRAY && pitch >= bw &&
               g.init(bw, rows, 3)) {
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* row = bm.buffer + size_t(bm.pitch >= 0 ? y : rows - 1 - y) * pitch;
            for (uint32_t x = 0; x < bw; ++x) g.setPixelGray(x, y, row[x]);
        }
    }
    g.advance = int(slot->advance.x >> 6);
}

const tFontingData::tCharGlyph* tFontingData::glyph(int size, unsigned long code, uint32_t colour) {
    const tGlyphKey key{m_currentFace, size, code, colour};
    auto hit = m_glyphIndex.find(key);
    if (hit != m_glyphIndex.end()) {
        m_glyphs.splice(m_glyphs.begin(), m_glyphs, hit->second);
        return m_glyphs.front().get();
    }
    // A glyph that cannot be rendered is kept too (advance 0), so it is not
    // tried again.
    auto g = std::make_unique<tCharGlyph>(m_currentFace, size, code, colour);
    tGlyphStore& store = tGlyphStore::instance();
    if (!store.fetch(m_currentStoreName, *g)) {
        renderGlyph(*g);
        store.keep(m_currentStoreName, *g);
    }
    m_glyphPixels += g->pixelCount();
    m_glyphs.push_front(std::move(g));
    m_glyphIndex.emplace(key, m_glyphs.begin());
    while (m_glyphs.size() > 1 &&
           (m_glyphs.size() > kMaxGlyphs || m_glyphPixels > kMaxGlyphPixels)) {
        const tCharGlyph& old = *m_glyphs.back();
        m_glyphPixels -= old.pixelCount();
        m_glyphIndex.erase(tGlyphKey{old.face, old.size, old.code, old.colour});
        m_glyphs.pop_back();
    }
    return m_glyphs.front().get();
}

int tFontingData::kerning(int size, unsigned long previous, unsigned long code) {
    const tKerningKey key{m_currentFace, size, previous, code};
    auto hit = m_kernings.find(key);
    if (hit != m_kernings.end()) return hit->second.kerning;
    if (m_kernings.size() >= kMaxKernings) m_kernings.clear();
    FT_Vector v{0, 0};
    int px = 0;
    // FreeType scales kerning by the face's current size, which the last
    // glyph rendered or measured set, possibly on another size.
    if (size >= 1 && useSize(m_currentFace, size) &&
        FT_Get_Kerning(m_currentFace, FT_Get_Char_Index(m_currentFace, previous),
                       FT_Get_Char_Index(m_currentFace, code), FT_KERNING_DEFAULT, &v) == 0)
        px = int(v.x >> 6);
    m_kernings.emplace(key, tCharKerning{m_currentFace, size, previous, code, px});
    return px;
}

int tFontingData::advanceOf(int size, unsigned long code) {
    if (!m_currentFace) return 0;
    const tGlyphKey key{m_currentFace, size, code, 0};
    auto known = m_advances.find(key);
    if (known != m_advances.end()) return known->second;
    if (m_advances.size() >= kMaxKernings) m_advances.clear();
    tGlyphStore& store = tGlyphStore::instance();
    int advance = 0;
    if (store.advance(m_currentStoreName, size, code, &advance)) {
        m_advances.emplace(key, advance);
        return advance;
    }
    // The same steps and refusals as rendering, without the rendering: the
    // advance of a loaded glyph is the advance of the rendered one.
    FT_Face face = m_currentFace;
    if (size >= 1 && useSize(face, size) &&
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const uint64_t w = uint64_t(slot->metrics.width >> 6) + 2;
        const uint64_t h = uint64_t(slot->metrics.height >> 6) + 2;
        const bool refused = slot->format != FT_GLYPH_FORMAT_BITMAP &&
                             (slot->metrics.width < 0 || slot->metrics.height < 0 ||
                              w * h > kMaxGlyphArea);
        if (!refused) advance = int(slot->advance.x >> 6);
    }
    store.keepAdvance(m_currentStoreName, size, code, advance);
    m_advances.emplace(key, advance);
    return advance;
}

size_t tFontingData::sharedGlyphCount() { return tGlyphStore::instance().glyphCount(); }
size_t tFontingData::sharedGlyphPixels() { return tGlyphStore::instance().glyphPixels(); }
size_t tFontingData::sharedAdvanceCount() { return tGlyphStore::instance().advanceCount(); }

void tFontingData::blendCoverage(const tCharGlyph& g, int xLeft, int yTop, uint32_t colour) {
    // Without a transform every glyph pixel lands on its own owner pixel, so
    // the picture is walked row by row over the part inside the owner.
    const int64_t gw = g.width(), gh = g.height();
    const int64_t ow = m_owner->width(), oh = m_owner->height();
    const int64_t x0 = std::max<int64_t>(0, -int64_t(xLeft)), x1 = std::min<int64_t>(gw, ow - xLeft);
    const int64_t y0 = std::max<int64_t>(0, -int64_t(yTop)), y1 = std::min<int64_t>(gh, oh - yTop);
    if (x0 >= x1 || y0 >= y1) return;
    uint32_t* owner = m_owner->pixels();
    const uint32_t* picture = g.pixels();
    for (int64_t gy = y0; gy < y1; ++gy) {
        const uint32_t* __restrict in = picture + size_t(gy * gw);
        uint32_t* __restrict row = owner + size_t((yTop + gy) * ow);
        for (int64_t gx = x0; gx < x1; ++gx) {
            uint32_t& d = row[size_t(xLeft + gx)];
            d = blendByCoverage(in[gx] & 0xFFu, colour, d);
        }
    }
}

bool tFontingData::glyphMissesOwner(int size, int x, int y) const {
    const FT_Face face = m_currentFace;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || size < 1) return false;
    const double scale = double(size) / face->units_per_EM;
    auto px = [scale](FT_Pos v) { return int64_t(std::ceil(std::fabs(double(v)) * scale)) + 1; };
    const int64_t above = px(std::max<FT_Pos>(face->bbox.yMax, 0));
    const int64_t below = px(std::min<FT_Pos>(face->bbox.yMin, 0));
    const int64_t leftOf = px(std::min<FT_Pos>(face->bbox.xMin, 0));
    const int64_t rightOf = px(std::max<FT_Pos>(face->bbox.xMax, 0));
    // The glyph's rows start at most its ascent above the baseline and end
    // at most its descent below it, moved down by up to one descent (not
    // SVG-conform) and one size (aligned at the top); kerning moves it by
    // less than a size.
    const int64_t top = int64_t(y) - above;
    const int64_t bottom = int64_t(y) + 2 * below + size;
    const int64_t left = int64_t(x) - leftOf - size;
    const int64_t right = int64_t(x) + rightOf + size;
    return bottom < 0 || top >= int64_t(m_owner->height()) || right < 0 || left >= int64_t(m_owner->width());
}

int tFontingData::printChar(int size, unsigned long previous, unsigned long code, int x, int y,
                            bool draw, unsigned colour, tPixelTransform transform, void* ctx) {
    if (!m_currentFace) return 0;
    // Kerning moves only the glyph drawn, never the advance.  A glyph that
    // cannot reach the canvas is measured, not rendered: a long text at a
    // large size off the canvas would otherwise render every glyph.
    if (!draw || !m_owner || (!transform && glyphMissesOwner(size, x, y))) return advanceOf(size, code);
    const int kern = kerning(size, previous, code);
    const tCharGlyph* g = glyph(size, code, colour);

    int yTop = y - g->topBearing;
    if (!svgConform) yTop += g->descent;
    if (verAlign == VER_ALIGN_TOP) yTop += size;
    const int xLeft = x + g->left + kern;

    if (g->pixelMode == FT_PIXEL_MODE_GRAY && !transform) {
        blendCoverage(*g, xLeft, yTop, colour);
    } else if (g->pixelMode == FT_PIXEL_MODE_GRAY) {
        const uint32_t gw = g->width(), gh = g->height();
        for (uint32_t gx = 0; gx < gw; ++gx) {
            for (uint32_t gy = 0; gy < gh; ++gy) {
                int X = xLeft + int(gx), Y = yTop + int(gy);
                if (transform) transform(X, Y, ctx);
                const uint32_t c = g->getPixel(gx, gy) & 0xFFu;
                const uint32_t d = m_owner->getPixel(uint32_t(X), uint32_t(Y));
                m_owner->setPixel(uint32_t(X), uint32_t(Y), blendByCoverage(c, colour, d));
            }
        }
    } else if (g->pixelMode == FT_PIXEL_MODE_MONO) {
        m_owner->set(g, xLeft, yTop, false, transform, ctx, false);
    }
    return g->advance;
}
