// Placing a picture on a logical display: the sign's hot path for every new
// picture.  The picture is scaled once into a work image of the frame; each
// panel's part is then cut from it by rows of memory (or, when one panel takes
// the whole frame, the work image itself is handed over).
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/tDisplayUnitArray.h"
#include "kt/log.h"

namespace {

// The one way placement lines reach the program's log.
__attribute__((format(printf, 1, 2))) void placementLog(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    kt::logf("%s", text);
}

void ditherWork(tImage& work, tePkColorDepth depth, tePkDitherAlgorithm algorithm) {
    const bool blackWhite = depth == PK_COLOR_DEPTH_1BIT;
    const bool grey16 = depth == PK_COLOR_DEPTH_4BIT;
    switch (algorithm) {
        case PK_DITHER_ATKINSON:
            if (!blackWhite && !grey16) return;
            placementLog(blackWhite ? "dua : dither (atk 1)" : "dua : dither (atk 4)");
            work.ditherAtkinson(blackWhite ? tImage::LEVEL_BLACK_WHITE : tImage::LEVEL_GREY16);
            return;
        case PK_DITHER_RIEMERSMA:
            if (!blackWhite && !grey16) return;
            placementLog(blackWhite ? "dua : dither (rim 1)" : "dua : dither (rim 4)");
            work.ditherRimersma(blackWhite ? tImage::LEVEL_BLACK_WHITE : tImage::LEVEL_GREY16);
            return;
        // The remaining algorithms know black and white only, whatever the depth.
        case PK_DITHER_FLOYD_STEINBERG:
            placementLog("dua : dither (fs 1)");
            work.ditherFloydSteinberg();
            return;
        case PK_DITHER_BURKES:
            placementLog("dua : dither (b88 1)");
            work.ditherBurkes1988();
            return;
        case PK_DITHER_JARVIS_JUDICE_NINKE:
            placementLog("dua : dither (jjn 1)");
            work.ditherJarvisJudiceNinke();
            return;
    }
}

void releasePart(tDisplayUnit& unit) {
    unit.setActive(false);
    unit.image().init(0, 0);
}

}  // namespace

bool tDisplayUnitArray::setImageToArray_WithinFrame(const tImage* image, bool stretch, bool dither,
                                                    tePkColorDepth colorDepth, tePkDitherAlgorithm algorithm,
                                                    bool gammaOn, double gamma, bool brightenOn, double brighten,
                                                    uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    if (!image) return false;
    tImage work;
    const bool emptyFrame = w == 0 || h == 0;
    if (!emptyFrame) {
        if (!work.init(w, h)) {
            placementLog("dua : no memory for a %ux%u picture", unsigned(w), unsigned(h));
            return false;
        }
        image->resize(&work, stretch);
        if (gammaOn && gamma > 0) work.gammaCorrection(gamma);
        if (brightenOn && brighten > 0) work.brightenLinear(brighten);
        if (dither) ditherWork(work, colorDepth, algorithm);
    }

    // Logical coordinates of the display; the frame is (X, Y, W, H) in them and
    // (srcX, srcY) is where the next part starts in the work image.
    const int32_t X = x, Y = y, W = w, H = h;
    int32_t rowTop = 0, srcY = 0;
    for (uint8_t row = 0; row < height_; ++row) {
        const int32_t topOffset = std::max(Y - rowTop, 0);
        const int32_t availH = std::min(Y + H - rowTop, H);
        int32_t colLeft = 0, srcX = 0, lastPartH = -1;
        const tDisplayUnit* last = nullptr;
        for (uint8_t column = 0; column < width_; ++column) {
            tDisplayUnit* unit = get(column, row);
            if (!unit) continue;
            last = unit;
            const int32_t uw = unit->resolutionX(), uh = unit->resolutionY();
            if (emptyFrame || X - colLeft >= uw || colLeft >= X + W || Y - rowTop >= uh || rowTop >= Y + H) {
                releasePart(*unit);
            } else {
                const int32_t leftOffset = std::max(X - colLeft, 0);
                const int32_t partW = std::min(uw - leftOffset, std::min(X + W - colLeft, W));
                const int32_t partH = std::min(availH, uh - topOffset);
                if (srcX == 0 && srcY == 0 && partW == W && partH == H)
                    unit->image().grabDataFromImage(&work);  // the whole frame lies on this panel
                else
                    work.extract(&unit->image(), srcX, srcY, uint32_t(partW), uint32_t(partH));
                unit->rotateImage(false);
                unit->setOffset(uint16_t(leftOffset), uint16_t(topOffset));
                unit->setActive(true);
                srcX += partW;
                lastPartH = partH;
            }
            colLeft += uw;
        }
        if (last) rowTop += last->resolutionY();
        if (lastPartH >= 0) srcY += lastPartH;
    }
    return true;
}
