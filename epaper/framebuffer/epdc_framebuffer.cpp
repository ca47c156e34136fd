// The framebuffer base: size, update area, area copy and the PNG dump.
#include "epdc_framebuffer.h"

#include <cstdint>

#include "log_time.h"
#include "tImage.h"

// The update area starts as the whole framebuffer.
epdc_framebuffer::epdc_framebuffer(unsigned short width, unsigned short height)
    : m_width(width), m_height(height), m_areaWidth(width), m_areaHeight(height) {}

// Only the size changes; the update area and the buffer are left as they are.
void epdc_framebuffer::setSize(unsigned width, unsigned height) {
    m_width = width;
    m_height = height;
}

// Resizes target to width by height and copies the rectangle pixel by pixel. The 64-bit
// coordinates keep left+c from overflowing. Negative coordinates read as 0, so with left=-2 the
// first two columns are 0.
bool epdc_framebuffer::getArea(epdc_framebuffer* target, int left, int top, int width, int height) const {
    if (!target) return false;
    if (width < 0 || height < 0 || unsigned(width) > 0xFFFF || unsigned(height) > 0xFFFF) {
        epdc_log("framebuffer : get area: invalid size (w=%d, h=%d)", width, height);
        return false;
    }
    target->setSize(unsigned(width), unsigned(height));
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int64_t x = int64_t(left) + c, y = int64_t(top) + r;
            // Outside this framebuffer reads as level 0, like getPixel.
            const unsigned char level = (x >= 0 && y >= 0) ? getPixel(unsigned(x), unsigned(y)) : 0;
            target->setPixel(unsigned(c), unsigned(r), level);
        }
    }
    return true;
}

// Each level is shifted into the high nibble of a grey byte, so level 15 becomes 240 and level 0
// becomes 0.
bool epdc_framebuffer::savePng(const tString& path) const {
    if (path.empty()) return false;
    tImage image;
    if (!image.init(m_width, m_height, 3)) return false;
    for (unsigned y = 0; y < m_height; ++y)
        for (unsigned x = 0; x < m_width; ++x) image.setPixelGray(x, y, uint8_t(getPixel(x, y) << 4));
    return image.savePng(path);
}
