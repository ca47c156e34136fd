/*
 * Keeps a 1200 by 1600 canvas of console text, where each write renders the text below the
 * previous one and moves the next start 40 rows past the text's bottom. Once that start passes row
 * 1500, the image scrolls up by whole multiples of 40 rows and the start moves up by the same
 * amount, but never above row 40. Saving encodes the canvas as PNG and writes it atomically.
 */
#include "console_canvas.h"

#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "tImageFreetype.h"

namespace ovra {

namespace {
constexpr unsigned kBlack = 0xFF000000u;
constexpr int kTextSize = 36;
constexpr int kLeft = 5;
} // namespace

tConsoleCanvas::tConsoleCanvas() : canvas_(std::make_unique<tImageFreetype>(kWidth, kHeight)) {}

tConsoleCanvas::~tConsoleCanvas() = default;

const tImage& tConsoleCanvas::image() const { return *canvas_; }

bool tConsoleCanvas::write(const tString& text, const tString& fontFile) {
    if (!canvas_->selectFont(fontFile)) return false;
    // Starts at the current position, so bottom stays there if the render call does not report a
    // bottom.
    int bottom = y_;
    canvas_->setTextUTF8Block(text, kTextSize, kLeft, y_, kWidth - 10, true, kBlack, nullptr, nullptr, &bottom);
    y_ = bottom + kLineGap;
    if (y_ > kScrollLimit) {
        // Scrolls by the overshoot rounded down to whole gaps, plus one gap: y_ 1540 gives
        // (40/40)*40+40 = 80 rows and y_ becomes 1460, while y_ 1520 gives 0*40+40 = 40 rows and
        // y_ 1480.
        const int rows = ((y_ - kScrollLimit) / kLineGap) * kLineGap + kLineGap;
        tImage kept;
        // Copies the part of the canvas that starts at row rows and pastes it at the top, which
        // drops the oldest lines.
        canvas_->extract(&kept, 0, rows, kWidth, kScrollLimit);
        canvas_->set(&kept, 0, 0);
        // Clamps to kTop, so the next text never starts above row 40 even after a large scroll.
        y_ = y_ - rows >= kTop ? y_ - rows : kTop;
    }
    return true;
}

bool tConsoleCanvas::save(const tString& path) const {
    tBlob png;
    // Writes nothing when PNG encoding fails; the result is true only when both the encoding and
    // the atomic write succeed.
    return canvas_->savePngToBlob(&png) && tFile::writeFileAtomic(path.c_str(), png.getBuf(), png.size());
}

} // namespace ovra
