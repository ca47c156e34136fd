// The framebuffer of a colour panel: each colour pixel is a 2 x 2 block of
// framebuffer pixels behind a colour filter (red, green, blue, unfiltered),
// stored bottom-up.
#include <algorithm>
#include <cstdint>

#include "epdc_framebuffer.h"
#include "log_time.h"
#include "tImage.h"

namespace {
// a = 255 keeps the new level and a = 0 keeps the old one; for example, a = 128 with old 0 and new
// 15 gives 7.
unsigned alphaBlend_(unsigned a, unsigned oldLevel, unsigned newLevel) {
    return ((a * newLevel + oldLevel * (255 - a)) / 255) & 0xFF;
}
} // namespace

framebuffer_epson_cfa::framebuffer_epson_cfa(unsigned short width, unsigned short height, bool mirrorVertical)
    : framebuffer_epson(width, height, mirrorVertical, "framebuffer_epson_cfa") {}

std::unique_ptr<epdc_framebuffer> framebuffer_epson_cfa::getNewFrambuffer() const {
    return std::make_unique<framebuffer_epson_cfa>(static_cast<unsigned short>(m_width),
                                                   static_cast<unsigned short>(m_height), m_mirrorVertical);
}

std::unique_ptr<epdc_framebuffer> framebuffer_epson_cfa::copyFrambuffer() const {
    auto copy = std::make_unique<framebuffer_epson_cfa>(static_cast<unsigned short>(m_width),
                                                        static_cast<unsigned short>(m_height), m_mirrorVertical);
    copyInto(*copy);
    return copy;
}

void framebuffer_epson_cfa::getCoordinates(unsigned x, unsigned y, unsigned pos[4][2]) const {
    // Colour rows are stored bottom-up: with px_height 400, colour row 0 starts at framebuffer row
    // 798.
    const unsigned x0 = 2 * x, y0 = 2 * (px_height() - 1 - y);
    // Odd columns swap the pattern's rows. At even x, red is at (x0 + 1, y0 + 1), green at (x0 +
    // 1, y0), blue at (x0, y0) and white at (x0, y0 + 1).
    const bool odd = (x & 1) != 0;
    pos[SUB_RED][0] = x0 + 1;
    pos[SUB_RED][1] = odd ? y0 : y0 + 1;
    pos[SUB_GREEN][0] = x0 + 1;
    pos[SUB_GREEN][1] = odd ? y0 + 1 : y0;
    pos[SUB_BLUE][0] = x0;
    pos[SUB_BLUE][1] = odd ? y0 + 1 : y0;
    pos[SUB_WHITE][0] = x0;
    pos[SUB_WHITE][1] = odd ? y0 : y0 + 1;
}

void framebuffer_epson_cfa::setColourPixel(unsigned x, unsigned y, unsigned argb, bool invert, bool alpha) {
    // Positions outside the colour grid are ignored without a log line.
    if (x >= px_width() || y >= px_height()) return;
    unsigned pos[4][2];
    getCoordinates(x, y, pos);
    // Takes the top nibble of each 8-bit channel: 0xFF3080C0 gives levels 3, 8 and 12.
    unsigned level[3] = {(argb >> 20) & 0xF, (argb >> 12) & 0xF, (argb >> 4) & 0xF};
    const unsigned a = argb >> 24;
    for (int k = 0; k < 3; ++k) {
        if (invert) level[k] = 15 - level[k];
        // Each filtered sub-pixel is blended with its own stored level, using the pixel's alpha.
        if (alpha) level[k] = alphaBlend_(a, getPixelFast(pos[k][0], pos[k][1]), level[k]);
        setPixelFast(pos[k][0], pos[k][1], static_cast<unsigned char>(level[k]));
    }
    // The unfiltered sub-pixel shows the grey of the three colour levels.
    const uint32_t colour = 0xFF000000u | (level[0] * 17) << 16 | (level[1] * 17) << 8 | (level[2] * 17);
    setPixelFast(pos[SUB_WHITE][0], pos[SUB_WHITE][1],
                 static_cast<unsigned char>(tImageMin::colorPixelToGray(colour, 16) >> 4));
}

bool framebuffer_epson_cfa::assign(tImage* image, const epdc_framebuffer* source, bool invert, int left, int top,
                                   int width, int height, bool alpha) {
    assignPrepare();
    if (assignFromFramebuffer(source, invert, left, top, width, height)) return true;
    if (!image) return false;
    // The limits are in colour pixels, which are half the framebuffer sides.
    if (int64_t(top) + image->height() > int64_t(px_height())) {
        epdc_log("%s : ERROR: invalid height, can't set framebuffer: h(%u) + t(%d) > ownHeight(%u)", m_tag,
                 image->height(), top, px_height());
        return false;
    }
    if (int64_t(left) + image->width() > int64_t(px_width())) {
        epdc_log("%s : ERROR: invalid width, can't set framebuffer: w(%u) + l(%d) > ownWidth(%u)", m_tag,
                 image->width(), left, px_width());
        return false;
    }
    if (left < 0 || top < 0 || width < 0 || height < 0) {
        epdc_log("%s : ERROR: invalid area, can't set framebuffer: l(%d), t(%d), w(%d), h(%d)", m_tag, left, top,
                 width, height);
        return false;
    }
    // Clips the area to the colour grid, as the grey assign does.
    const unsigned w = std::min<unsigned>(unsigned(width), px_width() - unsigned(left));
    const unsigned h = std::min<unsigned>(unsigned(height), px_height() - unsigned(top));
    m_areaLeft = left;
    m_areaTop = top;
    m_areaWidth = int(w);
    m_areaHeight = int(h);
    epdc_log("%s : assign img content: l:%d, t:%d, w:%d, h:%d (avail: w:%d, h:%d)", m_tag, left, top, int(w),
             int(h), int(px_width()), int(px_height()));
    // The bottom-up placement comes from getCoordinates, so no mirroring is applied here.
    if (!m_content.empty())
        for (unsigned r = 0; r < h; ++r)
            for (unsigned c = 0; c < w; ++c)
                setColourPixel(unsigned(left) + c, unsigned(top) + r, image->getPixel(c, r), invert, alpha);
    // The stored area is doubled into framebuffer pixels: left 10 and width 50 become 20 and 100.
    m_areaLeft *= 2;
    m_areaTop *= 2;
    m_areaWidth *= 2;
    m_areaHeight *= 2;
    if (m_mirrorVertical) m_areaTop = int(m_height) - m_areaHeight - m_areaTop;
    m_hasContent = true;
    m_isValid = true;
    return true;
}

bool framebuffer_epson_cfa::printFbContentToImage(tImage* image) const {
    if (!image || px_width() == 0 || px_height() == 0) return false;
    if (!image->init(px_width(), px_height(), 3)) return false;
    unsigned pos[4][2];
    for (unsigned y = 0; y < px_height(); ++y) {
        for (unsigned x = 0; x < px_width(); ++x) {
            getCoordinates(x, y, pos);
            // Only the three filtered sub-pixels are read; the unfiltered one does not appear in
            // the image.
            const unsigned r = getPixelFast(pos[SUB_RED][0], pos[SUB_RED][1]);
            const unsigned g = getPixelFast(pos[SUB_GREEN][0], pos[SUB_GREEN][1]);
            const unsigned b = getPixelFast(pos[SUB_BLUE][0], pos[SUB_BLUE][1]);
            image->setPixel(x, y, 0xFF000000u | (r * 17) << 16 | (g * 17) << 8 | (b * 17));
        }
    }
    return true;
}
