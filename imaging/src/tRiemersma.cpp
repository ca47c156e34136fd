// Error diffusion along a Hilbert curve.
#include "tRiemersma.h"

#include "tImage.h"

#include <cstring>

namespace {
// Error weights: index 15 holds the newest queued error and gets weight 16, index 0 the oldest and
// weight 1; the sixteen weights sum to 89.
const int32_t kWeights[16] = {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 8, 9, 11, 13, 16};
}

tRiemersma::tRiemersma(int level) : m_level(level) { std::memcpy(m_weights, kWeights, sizeof(m_weights)); }

bool tRiemersma::dither(tImageMin* image) {
    // A null image is reported as success, and no member is touched.
    if (!image) return true;
    m_image = image;
    m_width = int32_t(image->width());
    m_height = int32_t(image->height());
    m_x = 0;
    m_y = 0;
    // The error queue starts at zero for every call, so nothing carries over from an earlier
    // image.
    std::memset(m_queue, 0, sizeof(m_queue));
    const uint32_t size = uint32_t(m_width > m_height ? m_width : m_height);
    int order = 0;
    while (order < 31 && (uint32_t(2) << order) <= size) ++order;  // log2, truncated
    if (order < 31 && (uint32_t(1) << order) < size) ++order;
    if (order > 0) hilbert_level(order, UP);
    // move() dithers its start position before stepping, so this final call handles the pixel
    // where the curve ends, and for a 1 x 1 image it handles the only pixel.
    move(NONE);
    m_image = nullptr;
    return true;
}

// Above level 1, the curve is four curves one level lower, joined by three single steps; their
// directions are rotated so that the ends meet.
void tRiemersma::hilbert_level(int level, int direction) {
    // A curve of this level stays inside a square of side 2^level that holds
    // its start.  When no such square reaches the image nothing would be
    // dithered: only the position moves on, to where the curve ends.
    const int64_t span = (int64_t(1) << level) - 1;
    if (m_x + span < 0 || m_y + span < 0 || m_x - span >= m_width || m_y - span >= m_height) {
        switch (direction) {
        case UP: m_x += int32_t(span); break;
        case LEFT: m_y += int32_t(span); break;
        case DOWN: m_x -= int32_t(span); break;
        case RIGHT: m_y -= int32_t(span); break;
        default: break;
        }
        return;
    }
    if (level == 1) {
        switch (direction) {
        case UP: move(DOWN); move(RIGHT); move(UP); break;
        case LEFT: move(RIGHT); move(DOWN); move(LEFT); break;
        case DOWN: move(UP); move(LEFT); move(DOWN); break;
        case RIGHT: move(LEFT); move(UP); move(RIGHT); break;
        default: break;
        }
        return;
    }
    const int l = level - 1;
    switch (direction) {
    case UP:
        hilbert_level(l, LEFT); move(DOWN); hilbert_level(l, UP); move(RIGHT);
        hilbert_level(l, UP); move(UP); hilbert_level(l, RIGHT);
        break;
    case LEFT:
        hilbert_level(l, UP); move(RIGHT); hilbert_level(l, LEFT); move(DOWN);
        hilbert_level(l, LEFT); move(LEFT); hilbert_level(l, DOWN);
        break;
    case DOWN:
        hilbert_level(l, RIGHT); move(UP); hilbert_level(l, DOWN); move(LEFT);
        hilbert_level(l, DOWN); move(DOWN); hilbert_level(l, LEFT);
        break;
    case RIGHT:
        hilbert_level(l, DOWN); move(LEFT); hilbert_level(l, RIGHT); move(UP);
        hilbert_level(l, RIGHT); move(RIGHT); hilbert_level(l, UP);
        break;
    default: break;
    }
}

void tRiemersma::move(int direction) {
    // Positions outside the image are walked but not dithered, which lets a square curve cover a
    // rectangular image.
    if (m_x >= 0 && m_x < m_width && m_y >= 0 && m_y < m_height) dither_current_pixel();
    switch (direction) {
    case UP: --m_y; break;
    case LEFT: --m_x; break;
    case DOWN: ++m_y; break;
    case RIGHT: ++m_x; break;
    default: break;
    }
}

void tRiemersma::dither_current_pixel() {
    const uint32_t x = uint32_t(m_x), y = uint32_t(m_y);
    // Only the lowest byte of the pixel is read as the input level.
    const int32_t v = int32_t(m_image->getPixel(x, y) & 0xFF);
    int32_t sum = 0;
    for (int i = 0; i < 16; ++i) sum += m_weights[i] * m_queue[i];
    const int32_t t = v + sum;
    int32_t error;
    if (m_level == LEVEL_GREY16) {
        if (t > 15) {
            const int32_t q = (t >> 4) & 0xF0;
            m_image->setPixel(x, y, 0xFF000000u + uint32_t(q) * 0x010101u);
            error = v - q;
        } else {
            m_image->setPixel(x, y, 0xFF000000u);
            error = v;
        }
    } else {
        if (t >= 2048) {
            m_image->setPixel(x, y, 0xFFFFFFFFu);
            error = v - 255;
        } else {
            m_image->setPixel(x, y, 0xFF000000u);
            error = v;
        }
    }
    // Shifts out the oldest error, so the queue holds the last 16 errors along the curve.
    std::memmove(m_queue, m_queue + 1, 15 * sizeof(int32_t));
    // Integer division truncates toward zero: an error of -7 is queued as -6.
    m_queue[15] = error * 9 / 10;
}
