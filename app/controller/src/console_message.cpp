// Console messages: text lines written one below the other onto a canvas
// kept for the program's life, scrolled up when full, and shown.
#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "tImageFreetype.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 1600;
constexpr int kTop = 40;
constexpr int kLineGap = 40;
constexpr int kScrollLimit = 1500;
constexpr unsigned kBlack = 0xFF000000u;

} // namespace

void pk_proxy::addConsoleMessageToDisplay(const tString& text) {
    if (!consoleCanvas_) consoleCanvas_ = std::make_unique<tImageFreetype>(kWidth, kHeight);
    tImageFreetype& canvas = *consoleCanvas_;
    if (!canvas.selectFont(s_sWorkDirectory + "fonts/courbd.ttf")) return;

    int bottom = consoleY_;
    canvas.setTextUTF8Block(text, 36, 5, consoleY_, kWidth - 10, true, kBlack, nullptr, nullptr, &bottom);
    consoleY_ = bottom + kLineGap;
    if (consoleY_ > kScrollLimit) {
        // Whole lines of 40 rows, so that the newest text stays in view.
        const int rows = ((consoleY_ - kScrollLimit) / kLineGap) * kLineGap + kLineGap;
        tImage kept;
        canvas.extract(&kept, 0, rows, kWidth, kScrollLimit);
        canvas.set(&kept, 0, 0);
        consoleY_ = consoleY_ - rows >= kTop ? consoleY_ - rows : kTop;
    }
    const tString file = s_sWorkDirectory + "test_console.png";
    tBlob png;
    if (canvas.savePngToBlob(&png) && tFile::writeFileAtomic(file.c_str(), png.getBuf(), png.size()))
        showImageToDefaultDisplay(file, true, UPD_SRC_CONSOLE);
}
