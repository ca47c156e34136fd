/*
 * Clips drawing requests to the canvas in 64-bit arithmetic before calling the image library, so
 * huge or negative coordinates never reach it. fillArea and fillBlack narrow rectangles, axisLine
 * narrows axis-parallel lines, and pictureFile guards scaling size before loading. The two path
 * checks decide which names from the documents may be joined to the image or font directories.
 */
#include "draw_clip.h"

#include <algorithm>

#include "kt/tFile.h"
#include "tImage.h"

namespace layout_draw {

namespace {

// Largest side of a scaled picture.
constexpr int kMaxPictureSide = 32768;

}  // namespace

// Clips the half-open range [x, x+w). For x=-5 and w=20 on a 10-pixel-wide canvas this gives
// columns 0 to 9.
void fillArea(tImage& canvas, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour) {
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + w, canvas.width());
    const int64_t y1 = std::min<int64_t>(y + h, canvas.height());
    if (x1 <= x0 || y1 <= y0) return;
    canvas.setColorToArea(int(x0), int(y0), int(x1 - x0), int(y1 - y0), colour);
}

namespace {

// The inclusive range [lo, hi] of a DrawLine run from a towards b.
void runRange(int64_t a, int64_t b, int64_t& lo, int64_t& hi) {
    // DrawLine excludes its end point, so a=5, b=2 covers 3 to 5, and a=2, b=5 covers 2 to 4.
    if (a == b) lo = hi = a;
    else if (b > a) lo = a, hi = b - 1;
    else lo = b + 1, hi = a;
}

}  // namespace

// The clipped inclusive range is passed with hi+1 as the excluded end. A diagonal line draws
// nothing.
void axisLine(tImage& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
    int64_t lo, hi;
    if (x0 == x1) {
        if (x0 < 0 || x0 >= canvas.width()) return;
        runRange(y0, y1, lo, hi);
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, int64_t(canvas.height()) - 1);
        if (hi < lo) return;
        canvas.DrawLine(int(x0), int(lo), int(x0), int(hi + 1), colour, false);
    } else if (y0 == y1) {
        if (y0 < 0 || y0 >= canvas.height()) return;
        runRange(x0, x1, lo, hi);
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, int64_t(canvas.width()) - 1);
        if (hi < lo) return;
        canvas.DrawLine(int(lo), int(y0), int(hi + 1), int(y0), colour, false);
    }
}

void fillBlack(tImage& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, int64_t(canvas.width()) - 1);
    y1 = std::min<int64_t>(y1, int64_t(canvas.height()) - 1);
    if (x1 < x0 || y1 < y0) return;
    canvas.FillRect(int(x0), int(y0), int(x1), int(y1));
}

// The checks run in order: an empty box draws nothing and succeeds; an oversized box fails; a
// missing or undecodable file draws nothing and succeeds; a scaled image not allocated at the full
// size fails.
bool pictureFile(tImage& canvas, const tString& path, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return true;
    if (w > kMaxPictureSide || h > kMaxPictureSide || !imageSizeAllowed(uint64_t(w), uint64_t(h)))
        return false;
    if (!tFileInfo::exists(path.c_str())) return true;
    tImage picture(path, "layout", false);
    if (picture.width() == 0 || picture.height() == 0) return true;
    tImage scaled{uint32_t(w), uint32_t(h)};
    if (scaled.width() != uint32_t(w) || scaled.height() != uint32_t(h)) return false;
    picture.resize(&scaled, true);
    canvas.set(&scaled, x, y);
    return true;
}

}  // namespace layout_draw

bool layoutPlainNameOk(const tString& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == tString::npos;
}

// Parts between slashes are compared whole, so "a/../b" and "/x" are refused but "a..b" is
// accepted. Looping while start is at most the length also checks the empty part after a trailing
// slash.
bool layoutRelativePathOk(const tString& path) {
    if (path.empty() || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == tString::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}
