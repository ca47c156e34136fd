#pragma once
// Draws a module grid as runs of dark modules, one setLine per run.
#include "tImage.h"

// dark(column, row) tells a dark module of the w x h grid; grid row r is
// drawn as module row r from (x, y) down, each module m pixels square.
template <class tIsDark>
void drawModuleRuns(tImage& image, int x, int y, int w, int h, int m, tIsDark dark) {
    if (m <= 0) return;
    for (int r = 0; r < h; ++r) {
        int c = 0;
        while (c < w) {
            if (!dark(c, r)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < w && dark(c, r)) ++c;
            image.setLine(x, y, start, r, c - start, double(m));
        }
    }
}
