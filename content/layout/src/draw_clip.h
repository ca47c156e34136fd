#pragma once
// Drawing calls of the image library with their ranges cut to the canvas
// first, so that a box far larger than the canvas costs no more than the
// canvas itself.  Every pixel written is one the uncut call would write.
#include <cstdint>

#include "kt/tString.h"

class tImage;

namespace layout_draw {

// setColorToArea over columns x .. x+w-1 and rows y .. y+h-1.
void fillArea(tImage& canvas, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour);

// The pixels DrawLine sets for a horizontal or vertical line from (x0, y0)
// towards (x1, y1): the start point up to, not including, the end point; a
// line from a point to itself sets that point.
void axisLine(tImage& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour);

// FillRect (opaque black) over x0 .. x1 and y0 .. y1, corners included.
void fillBlack(tImage& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// Loads the image file, scales it to exactly w x h (aspect ratio not kept)
// and copies it to (x, y).  A missing file draws nothing; false only when
// the box is too large to scale into.
bool pictureFile(tImage& canvas, const tString& path, int x, int y, int w, int h);

}  // namespace layout_draw

// True for a plain file name: not empty, no directory part, not "." or "..".
bool layoutPlainNameOk(const tString& name);
// True for a relative path none of whose parts is "..".
bool layoutRelativePathOk(const tString& path);
