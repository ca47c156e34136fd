#pragma once
// Error diffusion along a Hilbert curve (after Thiadmer Riemersma).  Only the
// blue byte of each pixel is read, so images are converted to grey first.
#include <cstdint>

class tImageMin;

class tRiemersma {
public:
    // 0: black and white, 1: 16 grey levels.
    enum teLevel { LEVEL_BLACK_WHITE = 0, LEVEL_GREY16 = 1 };

    explicit tRiemersma(int level);
    // Dithers the image in place; always true.
    bool dither(tImageMin* image);

private:
    enum teDirection { NONE = 0, UP = 1, LEFT = 2, DOWN = 3, RIGHT = 4 };

    void hilbert_level(int level, int direction);
    void move(int direction);
    void dither_current_pixel();

    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_weights[16];
    tImageMin* m_image = nullptr;
    int32_t m_queue[16] = {};
    int m_level;
};
