#pragma once
// The canvas of console messages: each text is written below the last one;
// when the writing passes the lower limit the canvas scrolls up by whole
// lines of 40 rows, so that the newest text stays in view.
#include <memory>

#include "kt/tString.h"

class tImage;
class tImageFreetype;

namespace ovra {

class tConsoleCanvas {
public:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 1600;
    static constexpr int kTop = 40;
    static constexpr int kLineGap = 40;
    static constexpr int kScrollLimit = 1500;

    tConsoleCanvas();
    ~tConsoleCanvas();
    tConsoleCanvas(const tConsoleCanvas&) = delete;
    tConsoleCanvas& operator=(const tConsoleCanvas&) = delete;

    // False, the canvas unchanged, when the font does not open.
    bool write(const tString& text, const tString& fontFile);
    // Where the next text starts.
    int position() const { return y_; }
    const tImage& image() const;
    // The canvas as PNG, written atomically; false on failure.
    bool save(const tString& path) const;

private:
    std::unique_ptr<tImageFreetype> canvas_;
    int y_ = kTop;
};

} // namespace ovra
