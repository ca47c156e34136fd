// Comparison of two framebuffers: the source's update area is copied into
// this framebuffer and the changed rectangle, widened to whole bytes and
// even rows, is cut into a part framebuffer for a partial panel update.
#include <algorithm>
#include <cstdint>

#include "epdc_framebuffer.h"
#include "log_time.h"

// Writes source, inverted if asked, over target byte by byte, and reports the first and last index
// that differed, or -1 when nothing differed or a pointer is null. With differences at bytes 1 and
// 3 of four, first is 1 and last is 3.
void lineCpyCmp(unsigned char* target, const unsigned char* source, unsigned length, int* first, int* last,
                bool invert) {
    int firstDiff = -1, lastDiff = -1;
    if (target && source) {
        for (unsigned i = 0; i < length; ++i) {
            const unsigned char b = invert ? static_cast<unsigned char>(~source[i]) : source[i];
            if (b == target[i]) continue;
            target[i] = b;
            if (firstDiff < 0) firstDiff = int(i);
            lastDiff = int(i);
        }
    }
    if (first) *first = firstDiff;
    if (last) *last = lastDiff;
}

// Returns -1 when the two cannot be compared, 0 for no change, 2 when the change spans the whole
// panel and 1 when part holds the changed rectangle. As a side effect, this framebuffer takes over
// the source's changed bytes.
int framebuffer_epson::compare(const epdc_framebuffer* source, int* outLeft, int* outTop, epdc_framebuffer* part,
                               bool invert) {
    if (!source || source->fb_width() != m_width || source->fb_height() != m_height || source->type() != 1 ||
        !part || part->type() != 1)
        return -1;
    const auto* src = dynamic_cast<const framebuffer_epson*>(source);
    auto* prt = dynamic_cast<framebuffer_epson*>(part);
    if (!src || !prt) return -1;
    clearHistogram();
    if (src->fbByteCount() != fbByteCount()) return -1;

    const int64_t L = src->areaLeft(), T = src->areaTop();
    const int64_t R = L + src->areaWidth(), B = T + src->areaHeight();
    if (L < 0 || T < 0 || R < 1 || B < 1 || R > int64_t(m_width) || B > int64_t(m_height) ||
        !preCheckBoundaries(unsigned(R - 1), unsigned(B - 1), this) ||
        !preCheckBoundaries(unsigned(R - 1), unsigned(B - 1), src)) {
        epdc_log("%s : pre boundary check of main and source framebuffer failed", m_tag);
        return -1;
    }

    // Every byte holding a pixel of the area is compared, also where the
    // area starts or ends in the middle of a byte.
    bool found = false;
    unsigned minX = 0, maxX = 0, firstY = 0, lastY = 0;
    const unsigned char* s = src->buf();
    unsigned char* d = m_content.getBuf();
    for (unsigned y = unsigned(T); y < unsigned(B); ++y) {
        const uint64_t rowStart = uint64_t(y) * m_width;
        // Two pixels share a byte. With width 1280, row 1 and L=3, rowStart is 1280 and start is
        // 1283/2 = 641.
        const unsigned start = unsigned((rowStart + uint64_t(L)) / 2);
        const unsigned end = unsigned((rowStart + uint64_t(R - 1)) / 2);
        int first = -1, last = -1;
        lineCpyCmp(d + start, s + start, end - start + 1, &first, &last, invert);
        if (first < 0) continue;
        // Pixels of the first and last changed byte within this row.
        const int64_t x0 = std::max<int64_t>(2 * int64_t(start + unsigned(first)) - int64_t(rowStart), 0);
        const int64_t x1 =
            std::min<int64_t>(2 * int64_t(start + unsigned(last)) + 1 - int64_t(rowStart), int64_t(m_width) - 1);
        if (!found) {
            found = true;
            minX = unsigned(x0);
            maxX = unsigned(x1);
            // The top is rounded down to an even row.
            firstY = y & ~1u;
        } else {
            minX = std::min(minX, unsigned(x0));
            maxX = std::max(maxX, unsigned(x1));
        }
        lastY = y;
    }
    if (!found) return 0;

    // The rectangle is widened to an even left and an odd right, and to an odd bottom where the
    // panel allows. With minX=5 and maxX=8, left becomes 4, right 9 and w 6.
    const unsigned left = minX & ~1u;
    const unsigned right = ((maxX & 1) == 0 && maxX + 1 < m_width) ? maxX + 1 : maxX;
    const unsigned top = firstY;
    const unsigned bottom = ((lastY & 1) == 0 && lastY + 1 < m_height) ? lastY + 1 : lastY;
    const unsigned w = right - left + 1, h = bottom - top + 1;
    // For a whole-panel change the part framebuffer and the output position are left untouched.
    if (w == m_width && h == m_height) return 2;

    if (outLeft) *outLeft = int(left);
    if (outTop) *outTop = int(top);
    prt->setSize(w, h);
    if (!preCheckBoundaries(right - left, bottom - top, prt) || !preCheckBoundaries(right, bottom, src) ||
        !preCheckBoundaries(right, bottom, this)) {
        epdc_log("%s : pre boundary check of part, source and this framebuffer failed", m_tag);
        return 0;
    }
    // The part is filled from this framebuffer, which already holds the new content.
    for (unsigned y = top; y <= bottom; ++y)
        for (unsigned x = left; x <= right; ++x) prt->setPixelFast(x - left, y - top, getPixelFast(x, y));
    prt->m_hasContent = true;
    prt->m_isValid = true;
    return 1;
}
