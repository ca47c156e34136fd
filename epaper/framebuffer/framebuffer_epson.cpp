// The plain 4-bit grey framebuffer of the Epson controller.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "epdc_framebuffer.h"
#include "kt/tFile.h"
#include "log_time.h"
#include "tImage.h"

namespace {
// Level of a fresh content byte: both pixels white.
constexpr unsigned char kWhiteByte = 0xFF;
} // namespace

// Delegates with the tag that begins this class's log lines.
framebuffer_epson::framebuffer_epson(unsigned short width, unsigned short height, bool mirrorVertical)
    : framebuffer_epson(width, height, mirrorVertical, "framebuffer_epson") {}

framebuffer_epson::framebuffer_epson(unsigned short width, unsigned short height, bool mirrorVertical,
                                     const char* tag)
    : epdc_framebuffer(width, height), m_tag(tag), m_mirrorVertical(mirrorVertical) {
    // Marks the kind reported by type(); the colour subclass keeps this value because it runs this
    // same constructor.
    m_type = 1;
    // A fresh framebuffer is all white but has no content, so setValid cannot make it valid until
    // something is assigned, loaded or drawn.
    fitContent();
}

unsigned framebuffer_epson::getFbByteCount(unsigned width, unsigned height) {
    // The product is taken in 64 bits because the arguments are plain unsigned and are not limited
    // to kMaxSide here.
    const uint64_t n = uint64_t(width) * height;
    // Rounds up to whole bytes: 3 x 3 is 9 pixels, so (9 + 1) / 2 = 5 bytes; 4 x 2 is 8 pixels, so
    // 4 bytes.
    return unsigned((n + (n & 1)) / 2);
}

void framebuffer_epson::fitContent() {
    // Existing bytes are kept at their offsets, so after a width change old pixels reappear at
    // shifted positions.
    m_content.bytes().resize(getFbByteCount(m_width, m_height), kWhiteByte);
}

void framebuffer_epson::setSize(unsigned width, unsigned height) {
    // An oversized request changes nothing: size and content stay as they were.
    if (width > kMaxSide || height > kMaxSide) {
        epdc_log("%s : set size: invalid size (w=%u, h=%u)", m_tag, width, height);
        return;
    }
    // Only a real size change drops the content flag; a same-size call keeps the picture usable.
    if (width != m_width || height != m_height) m_hasContent = false;
    epdc_framebuffer::setSize(width, height);
    fitContent();
}

std::unique_ptr<epdc_framebuffer> framebuffer_epson::getNewFrambuffer() const {
    return std::make_unique<framebuffer_epson>(static_cast<unsigned short>(m_width),
                                               static_cast<unsigned short>(m_height), m_mirrorVertical);
}

void framebuffer_epson::copyInto(framebuffer_epson& copy) const {
    // Copies only the shorter of the two contents, so a copy of another size takes just a prefix.
    const size_t n = std::min(copy.m_content.size(), m_content.size());
    if (n) std::memcpy(copy.m_content.getBuf(), m_content.getBuf(), n);
    copy.m_hasContent = m_hasContent;
    // Runs after the content flag is copied, so the copy is valid exactly when the source had
    // content and the copy is non-empty, whatever the source's own validity.
    copy.setValid(true);
    copy.copyHistogram(this);
    copy.m_areaLeft = m_areaLeft;
    copy.m_areaTop = m_areaTop;
    copy.m_areaWidth = m_areaWidth;
    copy.m_areaHeight = m_areaHeight;
}

std::unique_ptr<epdc_framebuffer> framebuffer_epson::copyFrambuffer() const {
    auto copy = std::make_unique<framebuffer_epson>(static_cast<unsigned short>(m_width),
                                                    static_cast<unsigned short>(m_height), m_mirrorVertical);
    copyInto(*copy);
    return copy;
}

void framebuffer_epson::getHistogram(unsigned* counts) const {
    if (!counts) return;
    // Both nibbles of every byte are counted, so the total is twice the byte count; with an odd
    // pixel count the unused nibble counts as one more pixel.
    std::fill(counts, counts + 16, 0u);
    for (unsigned char b : m_content.bytes()) {
        ++counts[b & 0x0F];
        ++counts[b >> 4];
    }
}

unsigned char framebuffer_epson::getPixel(unsigned x, unsigned y) const {
    // Out-of-range positions and content shorter than the size read as 0 (black) instead of
    // touching memory.
    if (x >= m_width || y >= m_height || m_content.empty()) return 0;
    const uint64_t offset = (uint64_t(y) * m_width + x) / 2;
    // This check covers content whose length differs from the current size.
    if (offset >= m_content.size()) return 0;
    return getPixelFast(x, y);
}

void framebuffer_epson::setPixel(unsigned x, unsigned y, unsigned char level) {
    if (x >= m_width || y >= m_height || (uint64_t(y) * m_width + x) / 2 >= m_content.size()) {
        epdc_log("%s : set pixel: out of bounds (x=%d, y=%d)", m_tag, int(x), int(y));
        return;
    }
    // Only the low 4 bits are kept: a level of 0x1F is written as 15.
    setPixelFast(x, y, level & 0x0F);
    m_hasContent = true;
}

void framebuffer_epson::invertFb() {
    // Complementing the byte turns each nibble v into 15 - v; for example, 0x3A becomes 0xC5.
    for (unsigned char& b : m_content.bytes()) b = static_cast<unsigned char>(~b);
}

bool framebuffer_epson::preCheckBoundaries(unsigned x, unsigned y, const epdc_framebuffer* fb) const {
    // Requires a non-null fb, a position inside it and a byte offset within its content.
    if (fb && x < fb->fb_width() && y < fb->fb_height() && fb->fbByteCount() > 0 &&
        (uint64_t(y) * fb->fb_width() + x) / 2 < fb->fbByteCount())
        return true;
    epdc_log("%s : boundary check failed", m_tag);
    return false;
}

bool framebuffer_epson::loadContent(const tString& path) {
    if (path.empty() || !tFileInfo::exists(path.c_str())) return false;
    const unsigned expected = getFbByteCount(m_width, m_height);
    const int64_t size = tFileInfo::size(path.c_str());
    // Only an exact size is accepted: 1200 x 825 needs 990000 / 2 = 495000 bytes.
    if (size != int64_t(expected)) {
        epdc_log("%s : content file %s refused (%lld bytes, framebuffer has %u)", m_tag, path.c_str(),
                 static_cast<long long>(size), expected);
        return false;
    }
    tBlob loaded;
    // The size is checked again after reading, and the content is replaced only when the whole
    // load succeeded.
    if (!loaded.loadFromFile(path.c_str(), expected) || loaded.size() != expected) return false;
    m_content = loaded;
    m_hasContent = true;
    return true;
}

bool framebuffer_epson::saveContent(const tString& path) const {
    return !path.empty() && m_content.saveToFile(path.c_str());
}

bool framebuffer_epson::printFbContentToImage(tImage* image) const {
    if (!image || m_width == 0 || m_height == 0) return false;
    if (!image->init(m_width, m_height, 3)) return false;
    // With full content the unchecked reads are used; otherwise getPixel turns missing bytes into
    // black.
    const bool whole = m_content.size() >= getFbByteCount(m_width, m_height);
    uint32_t* pixels = image->pixels();
    for (unsigned y = 0; y < m_height; ++y) {
        // With mirroring, stored row y lands on image row height - 1 - y.
        uint32_t* row = pixels + size_t(m_mirrorVertical ? m_height - 1 - y : y) * m_width;
        for (unsigned x = 0; x < m_width; ++x) {
            const unsigned level = whole ? getPixelFast(x, y) : getPixel(x, y);
            // Multiplying by 17 spreads levels 0 to 15 over 0 to 255 (15 * 17 = 255), and 0x010101
            // copies that value into red, green and blue under an opaque alpha.
            row[x] = 0xFF000000u + level * 17u * 0x010101u;
        }
    }
    return true;
}

void framebuffer_epson::printFbContentToFile(const tString& path) const {
    if (path.empty() || m_width == 0 || m_height == 0) return;
    tImage image;
    if (printFbContentToImage(&image)) image.savePng(path);
}

bool framebuffer_epson::assignPrepare() {
    // The framebuffer stays invalid until one of assign's success paths sets it again.
    m_isValid = false;
    if (m_content.size() != getFbByteCount(m_width, m_height)) {
        fitContent();
        epdc_log("%s : resize framebuffer", m_tag);
    }
    return true;
}

bool framebuffer_epson::assignFromFramebuffer(const epdc_framebuffer* source, bool invert, int left, int top,
                                              int width, int height) {
    // A missing source or one of another size returns false, so assign goes on to the image path.
    if (!source || source->fb_width() != m_width || source->fb_height() != m_height) return false;
    if (left < 0 || top < 0 || width < 0 || height < 0 || int64_t(left) + width > int64_t(m_width) ||
        int64_t(top) + height > int64_t(m_height))
        return false;
    // A whole-frame area copies raw bytes; copying from itself is skipped.
    if (unsigned(width) == m_width && unsigned(height) == m_height) {
        const size_t n = std::min<size_t>(m_content.size(), source->fbByteCount());
        if (n && source != this && source->buf()) std::memcpy(m_content.getBuf(), source->buf(), n);
        m_hasContent = source->hasContent();
        m_isValid = m_hasContent;
        // Inversion is applied only on this whole-frame path; the area path below copies levels as
        // they are.
        if (invert) invertFb();
    } else {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) setPixel(unsigned(x), unsigned(y), source->getPixel(unsigned(x), unsigned(y)));
        // Once this framebuffer has content it keeps the flag, even from an empty source.
        m_hasContent = m_hasContent || source->hasContent();
        m_isValid = m_hasContent;
    }
    copyHistogram(source);
    return true;
}

bool framebuffer_epson::assign(tImage* image, const epdc_framebuffer* source, bool invert, int left, int top,
                               int width, int height, bool alpha) {
    assignPrepare();
    if (assignFromFramebuffer(source, invert, left, top, width, height)) return true;
    if (!image) return false;
    // The whole image must fit below top: with top 100 and an image 800 high, 900 > 825 is refused
    // on an 825-row framebuffer.
    if (int64_t(top) + image->height() > int64_t(m_height)) {
        epdc_log("%s : ERROR: invalid height, can't set framebuffer: h(%u) + t(%d) > ownHeight(%u)", m_tag,
                 image->height(), top, m_height);
        return false;
    }
    if (int64_t(left) + image->width() > int64_t(m_width)) {
        epdc_log("%s : ERROR: invalid width, can't set framebuffer: w(%u) + l(%d) > ownWidth(%u)", m_tag,
                 image->width(), left, m_width);
        return false;
    }
    if (left < 0 || top < 0 || width < 0 || height < 0) {
        epdc_log("%s : ERROR: invalid area, can't set framebuffer: l(%d), t(%d), w(%d), h(%d)", m_tag, left, top,
                 width, height);
        return false;
    }
    // Nothing is written outside the framebuffer.
    const unsigned w = std::min<unsigned>(unsigned(width), m_width - unsigned(left));
    const unsigned h = std::min<unsigned>(unsigned(height), m_height - unsigned(top));
    m_areaLeft = left;
    m_areaTop = top;
    m_areaWidth = int(w);
    m_areaHeight = int(h);
    if (!m_content.empty()) {
        for (unsigned r = 0; r < h; ++r) {
            // With mirroring, image row r goes to stored row height - 1 - top - r; for height 825
            // and top 0, row 0 lands on row 824.
            const unsigned ty = m_mirrorVertical ? m_height - 1 - unsigned(top) - r : unsigned(top) + r;
            for (unsigned c = 0; c < w; ++c) {
                const uint32_t p = image->getPixel(c, r);
                // The 0 to 255 grey shifted right by 4 gives a level from 0 to 15.
                unsigned level = tImageMin::colorPixelToGray(p, 255) >> 4;
                if (invert) level = 15 - level;
                const unsigned tx = unsigned(left) + c;
                if (alpha) {
                    const unsigned a = p >> 24;
                    // Blends with the stored level by the pixel's alpha: with a = 128, new 15 and
                    // old 0, (128 * 15) / 255 = 7.
                    level = (a * level + getPixelFast(tx, ty) * (255 - a)) / 255;
                }
                setPixelFast(tx, ty, static_cast<unsigned char>(level));
            }
        }
    }
    // The area is converted to stored rows: top 0 and height 100 on 825 rows become top 725.
    if (m_mirrorVertical) m_areaTop = int(m_height) - m_areaHeight - m_areaTop;
    m_hasContent = true;
    m_isValid = true;
    return true;
}

bool framebuffer_epson::compareBlob(const tBlob* blob) const {
    if (!blob) return false;
    // Equal only when length and every byte match.
    const bool equal = m_content == *blob;
    if (!equal)
        epdc_log("%s : comparisson failed (this size: %u, other size: %u)", m_tag, unsigned(m_content.size()),
                 unsigned(blob->size()));
    return equal;
}
