// Pixel store of tImageMin: storage, pixel access, blit, regions, comparison
// and the checksum.
#include "tImage.h"

#include "kt/sha1.h"
#include "pixel_keeper.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A large pixel array is written whole right after allocation: its pages
// are taken in one call instead of one fault each (a fault costs more than
// the page's clearing, on a virtual machine many times more).  Kernels
// without the call leave the pages to fault as before.
void takePages(void* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Only arrays of at least 1 MiB are populated. first rounds up and end rounds down to page
    // boundaries, so only whole pages inside the block are touched: with 4096-byte pages, a start
    // of 0x1010 gives first = 0x2000.
    constexpr size_t kWorthIt = size_t(1) << 20;
    if (bytes < kWorthIt) return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~uintptr_t(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~uintptr_t(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

// The position x + i as an int, or false when it leaves the int range.
inline bool offsetPos(int base, int64_t offset, int& out) {
    // The sum is formed in int64, so no int overflow occurs before the range test.
    int64_t v = int64_t(base) + offset;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int(v);
    return true;
}

} // namespace

// A zero side means an empty image and is allowed. Testing each side first keeps the product
// bounded by IMAGE_MAX_PIXELS squared.
bool imageSizeAllowed(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return true;
    if (width > IMAGE_MAX_PIXELS || height > IMAGE_MAX_PIXELS) return false;
    return width * height <= IMAGE_MAX_PIXELS;
}

// The window centre plus or minus tolerance is clipped to [low, high] in int64. For centre 250,
// tolerance 10 and range 0-255 the window is [240, 255].
bool matchesRange(int v, int centre, int tolerance, int low, int high) {
    int64_t lo = std::max<int64_t>(int64_t(centre) - tolerance, low);
    int64_t hi = std::min<int64_t>(int64_t(centre) + tolerance, high);
    return lo <= v && v <= hi;
}

tImageMin::tImageMin() = default;

// Allocates with 3 channels and fills the image white. If the size is refused, the image is left
// empty.
tImageMin::tImageMin(uint32_t width, uint32_t height) { init(width, height, 3); }

tImageMin::~tImageMin() { freePixels(); }

// Sets how many bytes of freed pixel arrays pixel_keeper may hold for reuse.
void tImageMin::keepFreedPixels(size_t budgetBytes) { pixel_keeper::setBudget(budgetBytes); }

// The array goes to pixel_keeper instead of being deleted. The sizes are left as they are;
// allocate and grabDataFromImage reset them.
void tImageMin::freePixels() {
    pixel_keeper::give(m_pixels, m_pixelCount);
    m_pixels = nullptr;
    m_allWhite = false;
}

// Rounds up to a multiple of 4: width 5 with 3 channels is 15 bytes, giving 16.
uint32_t tImageMin::rowBytesFor(uint32_t width, uint32_t channels) {
    uint64_t bytes = uint64_t(channels) * width;
    return uint32_t((bytes + 3) & ~uint64_t(3));
}

// init is allocate followed by a white fill. allocate alone leaves the contents as they happen to
// be.
bool tImageMin::init(uint32_t width, uint32_t height, uint32_t channels) {
    if (!allocate(width, height, channels)) return false;
    setWhite();
    return true;
}

bool tImageMin::allocate(uint32_t width, uint32_t height, uint32_t channels) {
    // The caller writes the pixels next.
    m_allWhite = false;
    // When the pixel count is unchanged the array is kept even if the shape differs, so 4x6 to 6x4
    // reuses all 24 pixels. Otherwise the old array is released and a kept array is tried before
    // new. On any failure all sizes stay zero.
    const bool sizeOk = imageSizeAllowed(width, height);
    const uint64_t count = sizeOk ? uint64_t(width) * height : 0;
    if (!sizeOk || count != m_pixelCount || count == 0) {
        freePixels();
        m_width = m_height = m_rowBytes = m_channels = m_pixelCount = 0;
        if (!sizeOk) return false;
        if (count) {
            m_pixels = pixel_keeper::takeKept(size_t(count));
            if (!m_pixels) {
                m_pixels = new (std::nothrow) uint32_t[count];
                if (!m_pixels) return false;
                // Only freshly allocated arrays are populated. A kept array has already been
                // touched.
                takePages(m_pixels, size_t(count) * 4);
            }
        }
    }
    m_width = width;
    m_height = height;
    m_channels = channels;
    m_rowBytes = rowBytesFor(width, channels);
    m_pixelCount = uint32_t(count);
    return true;
}

// Copies shape and pixels. The all-white flag is copied too, since the contents are identical.
// Null or self does nothing.
void tImageMin::set(const tImageMin* src) {
    if (!src || src == this) return;
    if (!allocate(src->m_width, src->m_height, src->m_channels)) return;
    if (m_pixelCount) std::memcpy(m_pixels, src->m_pixels, size_t(m_pixelCount) * 4);
    m_allWhite = src->m_allWhite;
}

// Takes src's array without copying and leaves src empty. This image's old array goes to
// pixel_keeper first.
void tImageMin::grabDataFromImage(tImageMin* src) {
    if (!src || src == this) return;
    freePixels();
    m_width = src->m_width;
    m_height = src->m_height;
    m_rowBytes = src->m_rowBytes;
    m_channels = src->m_channels;
    m_pixels = src->m_pixels;
    m_pixelCount = src->m_pixelCount;
    m_allWhite = src->m_allWhite;
    src->m_pixels = nullptr;
    src->m_allWhite = false;
    src->m_width = src->m_height = src->m_rowBytes = src->m_channels = src->m_pixelCount = 0;
}

// Null never matches and self always matches. Otherwise width, height, channels and pixel count
// must all agree.
bool tImageMin::boundaryMatch(const tImageMin* other) const {
    if (!other) return false;
    if (other == this) return true;
    return other->m_height == m_height && other->m_width == m_width &&
           other->m_channels == m_channels && other->m_pixelCount == m_pixelCount;
}

// The flag lets repeated white fills skip the memset. The writers in this file clear it whenever
// they change pixels.
void tImageMin::setWhite() {
    if (!m_pixels || m_allWhite) return;
    std::memset(m_pixels, 0xFF, size_t(m_pixelCount) * 4);
    m_allWhite = true;
}

// Opaque black, 0xFF000000.
void tImageMin::setBlack() {
    if (m_pixels) std::fill(m_pixels, m_pixels + m_pixelCount, 0xFF000000u);
    m_allWhite = false;
}

// Each of blue, green and red mixes source times a/255 with destination times (255 - a) * dA /
// 65025, and the result is always opaque. 0x80FF0000 over opaque white gives red 128 + 127 = 255
// and green 0 + 127, so the pixel becomes 0xFFFF7F7F.
void tImageMin::setPixelAlphaBlend(uint32_t x, uint32_t y, uint32_t colour) {
    if (x >= m_width || y >= m_height) return;
    m_allWhite = false;
    uint32_t& p = m_pixels[size_t(y) * m_width + x];
    const uint32_t a = colour >> 24;
    const uint32_t dA = p >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (colour >> shift) & 0xFF;
        const uint32_t d = (p >> shift) & 0xFF;
        const uint32_t v = a * s / 255 + (255 - a) * dA * d / 65025;
        out |= v << shift;
    }
    p = out;
}

// The transform rewrites x and y in place before the bounds test. Positions it moves off the image
// are dropped.
void tImageMin::setPixelTransform(int x, int y, uint32_t colour, tPixelTransform transform, void* ctx) {
    if (transform) transform(x, y, ctx);
    if (x >= 0 && y >= 0 && uint32_t(x) < m_width && uint32_t(y) < m_height) {
        m_pixels[size_t(y) * m_width + uint32_t(x)] = colour;
        m_allWhite = false;
    }
}

void tImageMin::set(const tImageMin* src, int x, int y, bool skipTransparent,
                    tPixelTransform transform, void* ctx, bool alphaBlend) {
    if (!src || !src->m_pixels) return;
    m_allWhite = false;
    // Source and target overlap, so the blit reads from a copy.
    if (src == this) {
        // Reading and writing the same pixels: blit from a copy.
        tImageMin copy;
        copy.set(this);
        set(&copy, x, y, skipTransparent, transform, ctx, alphaBlend);
        return;
    }
    const uint32_t sw = src->m_width, sh = src->m_height;
    if (transform) {
        for (uint32_t j = 0; j < sh; ++j) {
            const uint32_t* row = src->m_pixels + size_t(j) * sw;
            for (uint32_t i = 0; i < sw; ++i) {
                int tx, ty;
                // Source positions whose target leaves the int range are skipped before the
                // transform is called.
                if (!offsetPos(x, i, tx) || !offsetPos(y, j, ty)) continue;
                transform(tx, ty, ctx);
                const uint32_t p = row[i];
                // Pixels with alpha 0 (at most 0x00FFFFFF) are skipped. Any other alpha is blended
                // when alphaBlend is set and written as is otherwise.
                if (skipTransparent && p <= 0x00FFFFFFu) continue;
                if (tx < 0 || ty < 0 || uint32_t(tx) >= m_width || uint32_t(ty) >= m_height) continue;
                if (skipTransparent && alphaBlend)
                    setPixelAlphaBlend(uint32_t(tx), uint32_t(ty), p);
                else
                    m_pixels[size_t(ty) * m_width + uint32_t(tx)] = p;
            }
        }
        return;
    }
    // Without a transform the visible part can be clipped first.
    const int64_t i0 = std::max<int64_t>(0, -int64_t(x));
    const int64_t j0 = std::max<int64_t>(0, -int64_t(y));
    const int64_t i1 = std::min<int64_t>(sw, int64_t(m_width) - x);
    const int64_t j1 = std::min<int64_t>(sh, int64_t(m_height) - y);
    if (i0 >= i1 || j0 >= j1) return;
    for (int64_t j = j0; j < j1; ++j) {
        const uint32_t* s = src->m_pixels + size_t(j) * sw;
        uint32_t* d = m_pixels + size_t(y + j) * m_width;
        if (!skipTransparent) {
            std::memcpy(d + (x + i0), s + i0, size_t(i1 - i0) * 4);
            continue;
        }
        for (int64_t i = i0; i < i1; ++i) {
            const uint32_t p = s[i];
            if (p <= 0x00FFFFFFu) continue;
            if (alphaBlend)
                setPixelAlphaBlend(uint32_t(x + i), uint32_t(y + j), p);
            else
                d[x + i] = p;
        }
    }
}

// Builds a white w x h image and copies only the rows and columns that lie inside this image.
// Extracting into itself goes through a temporary, like getAlphaImage.
void tImageMin::extract(tImageMin* dst, int x, int y, uint32_t w, uint32_t h) const {
    if (!dst) return;
    if (dst == this) {
        tImageMin part;
        extract(&part, x, y, w, h);
        dst->grabDataFromImage(&part);
        return;
    }
    if (!dst->init(w, h, 3) || !dst->m_pixels) return;
    dst->m_allWhite = false;
    // Only the part that lies inside this image is copied; the rest stays white.
    const int64_t i0 = std::max<int64_t>(0, -int64_t(x));
    // With x = -2, w = 5 and a 10-wide source, i0 = 2 and i1 = 5, so three pixels per row are
    // copied.
    const int64_t i1 = std::min<int64_t>(w, int64_t(m_width) - x);
    if (i0 >= i1) return;
    for (uint32_t j = 0; j < h; ++j) {
        const int64_t sy = int64_t(y) + j;
        if (sy < 0 || sy >= int64_t(m_height)) continue;
        std::memcpy(dst->m_pixels + size_t(j) * w + i0, m_pixels + size_t(sy) * m_width + size_t(x + i0),
                    size_t(i1 - i0) * 4);
    }
}

// Non-positive sizes do nothing. With a transform, every in-range pixel goes through
// setPixelTransform, one column at a time, and clipping is left to it, because the transform can
// move pixels anywhere.
void tImageMin::setColorToArea(int x, int y, int w, int h, uint32_t colour,
                               tPixelTransform transform, void* ctx) {
    if (w <= 0 || h <= 0) return;
    if (transform) {
        for (int64_t i = 0; i < w; ++i) {
            int px;
            if (!offsetPos(x, i, px)) continue;
            for (int64_t j = 0; j < h; ++j) {
                int py;
                if (!offsetPos(y, j, py)) continue;
                setPixelTransform(px, py, colour, transform, ctx);
            }
        }
        return;
    }
    const int64_t x0 = std::max<int64_t>(0, x), x1 = std::min<int64_t>(m_width, int64_t(x) + w);
    const int64_t y0 = std::max<int64_t>(0, y), y1 = std::min<int64_t>(m_height, int64_t(y) + h);
    if (x0 >= x1 || y0 >= y1) return;
    // A white fill on an all-white image changes nothing, so it is skipped.
    if (colour == 0xFFFFFFFFu && m_allWhite) return;
    // A full-image white fill uses setWhite so the flag stays set.
    if (x0 == 0 && x1 == m_width && y0 == 0 && y1 == m_height && colour == 0xFFFFFFFFu) {
        setWhite();
        return;
    }
    m_allWhite = false;
    for (int64_t row = y0; row < y1; ++row) {
        uint32_t* d = m_pixels + size_t(row) * m_width;
        std::fill(d + x0, d + x1, colour);
    }
}

namespace {
// A pixel is dark when max + min of its channels is below 256: (255, 0, 0) is dark and (255, 1, 0)
// is not.
inline bool isDark(uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return std::max({r, g, b}) + std::min({r, g, b}) < 256;
}
inline uint32_t opaqueGrey(uint8_t v) { return 0xFF000000u + v * 0x010101u; }
} // namespace

// Returns the percentage of positions where both pixels agree on darkness. A null image, a size
// mismatch or an empty image gives 0.
double tImageMin::getSimilarity(const tImageMin* other) const {
    if (!other || other->m_width != m_width || other->m_height != m_height || m_pixelCount == 0)
        return 0.0;
    uint64_t same = 0;
    for (uint32_t k = 0; k < m_pixelCount; ++k)
        if (isDark(m_pixels[k]) == isDark(other->m_pixels[k])) ++same;
    return double(same * 100) / double(m_pixelCount);
}

// Each of blue, green and red becomes the absolute difference of the two pixels, with alpha made
// opaque. greyBoth reduces both pixels to grey first. quantise keeps the top 4 bits of each
// channel of this image's pixel and reduces the other pixel to grey. Writing into either input
// goes through a temporary.
void tImageMin::getDelta(tImageMin* dst, const tImageMin* other, bool greyBoth, bool quantise) const {
    if (!dst || !other) return;
    if (dst == this || dst == other) {
        tImageMin delta;
        getDelta(&delta, other, greyBoth, quantise);
        dst->grabDataFromImage(&delta);
        return;
    }
    if (!dst->init(m_width, m_height, 3)) return;
    dst->m_allWhite = false;
    for (uint32_t y = 0; y < m_height; ++y) {
        for (uint32_t x = 0; x < m_width; ++x) {
            uint32_t a = m_pixels[size_t(y) * m_width + x];
            uint32_t b = other->getPixel(x, y);
            if (greyBoth) {
                a = opaqueGrey(colorPixelToGray(a, 255));
                b = opaqueGrey(colorPixelToGray(b, 255));
            }
            if (quantise) {
                a = (a & 0x00F0F0F0u) | 0xFF000000u;
                b = opaqueGrey(colorPixelToGray(b, 255));
            }
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
                out |= uint32_t(ca > cb ? ca - cb : cb - ca) << shift;
            }
            dst->m_pixels[size_t(y) * m_width + x] = out;
        }
    }
}

// Each channel must lie within tolerance of its target, with the window clipped to 0-255. A
// position outside the image never matches.
bool tImageMin::matchesColour(uint32_t x, uint32_t y, int r, int g, int b, int tolerance) const {
    if (x >= m_width || y >= m_height) return false;
    const uint32_t p = m_pixels[size_t(y) * m_width + x];
    return matchesRange(int((p >> 16) & 0xFF), r, tolerance, 0, 255) &&
           matchesRange(int((p >> 8) & 0xFF), g, tolerance, 0, 255) &&
           matchesRange(int(p & 0xFF), b, tolerance, 0, 255);
}

// Scans columns outermost and rows inside, returning the first position where every template pixel
// equals the image pixel on the bits set in mask; 0x00FFFFFF ignores alpha. (-1, -1) means no
// match. wrapOnce allows one more pass, starting at column 1 and one row lower.
std::pair<int, int> tImageMin::getPos(const tImageMin* tmpl, int startX, int startY, uint32_t mask,
                                      bool wrapOnce) const {
    const std::pair<int, int> none(-1, -1);
    if (!tmpl) return none;
    const int64_t tw = tmpl->m_width, th = tmpl->m_height;
    const int64_t w = m_width, h = m_height;
    // Returns (-1, -1) straight away if the template does not fit at the start position.
    if (startX + tw > w || startY + th > h) return none;
    int64_t firstX = startX, firstY = startY;
    bool wrap = wrapOnce;
    for (;;) {
        for (int64_t x = firstX; x + tw <= w; ++x) {
            for (int64_t y = firstY; y + th <= h; ++y) {
                bool match = true;
                for (int64_t j = 0; j < th && match; ++j) {
                    const uint32_t* t = tmpl->m_pixels + size_t(j) * tw;
                    for (int64_t i = 0; i < tw; ++i) {
                        if (((t[i] ^ getPixel(uint32_t(x + i), uint32_t(y + j))) & mask) != 0) {
                            match = false;
                            break;
                        }
                    }
                }
                if (match) return {int(x), int(y)};
            }
        }
        if (!wrap) return none;
        wrap = false;
        firstX = 1;
        firstY += 1;
    }
}

// Hashes the pixels as little-endian bytes on every host, so the same pixels give the same SHA-1
// regardless of byte order. On little-endian hosts the memory is already in that order and is
// hashed in one call.
tString tImageMin::cs() const {
    SHA1 sha;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (m_pixelCount) sha.Input(m_pixels, size_t(m_pixelCount) * 4);
#else
    for (uint32_t k = 0; k < m_pixelCount; ++k) {
        const uint32_t p = m_pixels[k];
        const uint8_t bytes[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
        sha.Input(bytes, 4);
    }
#endif
    return sha.Result();
}
