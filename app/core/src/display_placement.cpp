// Placing a picture on a logical display: the sign's hot path for every new
// picture.  The picture is scaled once into a work image of the frame; each
// panel's part is then cut from it in its native orientation in one pass
// (or, when one panel takes the whole frame, the work image itself is handed
// over).  A part keeps its pixel buffer from one placement to the next as
// long as its size stays.
#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/tDisplayUnitArray.h"

namespace {

void ditherWork(tImage& work, tePkColorDepth depth, tePkDitherAlgorithm algorithm) {
    const bool blackWhite = depth == PK_COLOR_DEPTH_1BIT;
    const bool grey16 = depth == PK_COLOR_DEPTH_4BIT;
    switch (algorithm) {
        case PK_DITHER_ATKINSON:
            if (!blackWhite && !grey16) return;
            dfi_ovra_log(blackWhite ? "dua : dither (atk 1)" : "dua : dither (atk 4)");
            work.ditherAtkinson(blackWhite ? tImage::LEVEL_BLACK_WHITE : tImage::LEVEL_GREY16);
            return;
        case PK_DITHER_RIEMERSMA:
            if (!blackWhite && !grey16) return;
            dfi_ovra_log(blackWhite ? "dua : dither (rim 1)" : "dua : dither (rim 4)");
            work.ditherRimersma(blackWhite ? tImage::LEVEL_BLACK_WHITE : tImage::LEVEL_GREY16);
            return;
        // The remaining algorithms know black and white only, whatever the depth.
        case PK_DITHER_FLOYD_STEINBERG:
            dfi_ovra_log("dua : dither (fs 1)");
            work.ditherFloydSteinberg();
            return;
        case PK_DITHER_BURKES:
            dfi_ovra_log("dua : dither (b88 1)");
            work.ditherBurkes1988();
            return;
        case PK_DITHER_JARVIS_JUDICE_NINKE:
            dfi_ovra_log("dua : dither (jjn 1)");
            work.ditherJarvisJudiceNinke();
            return;
    }
}

// Cuts (x, y, w, h) of work into the unit's part, turned into the panel's
// native orientation.  A quarter turn writes the turned pixels straight from
// the work image: cutting first and turning after would copy every pixel twice
// and allocate a second buffer per panel.  Outside the work image stays white.
void cutPart(tImage& work, tDisplayUnit& unit, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    const int turns = unit.rotation();
    tImage& part = unit.image();
    if (turns == 0 || turns == 2) {
        if (x == 0 && y == 0 && w == work.width() && h == work.height())
            part.grabDataFromImage(&work);  // the whole frame lies on this panel
        else
            work.extract(&part, int(x), int(y), w, h);
        unit.rotateImage(false);  // a half turn reverses the part in place
        return;
    }
    if (!part.init(h, w)) return;
    const uint32_t sw = work.width();
    const uint32_t cw = x < sw ? std::min(w, sw - x) : 0;
    const uint32_t ch = y < work.height() ? std::min(h, work.height() - y) : 0;
    const uint32_t* src = work.pixels();
    uint32_t* dst = part.pixels();
    // Tiles keep both the rows read and the columns written in cache; each
    // column of a tile is written as one run.
    constexpr uint32_t T = 32;
    for (uint32_t j0 = 0; j0 < ch; j0 += T) {
        const uint32_t j1 = std::min(ch, j0 + T);
        const uint32_t* rows = src + size_t(y + j0) * sw + x;
        for (uint32_t i0 = 0; i0 < cw; i0 += T) {
            const uint32_t i1 = std::min(cw, i0 + T);
            for (uint32_t i = i0; i < i1; ++i) {
                const uint32_t* in = rows + i;
                if (turns == 1) {
                    // (i, j) -> (h - 1 - j, i): the top row becomes the right-hand column.
                    uint32_t* out = dst + size_t(i) * h + (h - 1);
                    for (uint32_t j = j0; j < j1; ++j) *(out - j) = in[size_t(j - j0) * sw];
                } else {
                    // (i, j) -> (j, w - 1 - i): the top row becomes the left-hand column.
                    uint32_t* out = dst + size_t(w - 1 - i) * h;
                    for (uint32_t j = j0; j < j1; ++j) out[j] = in[size_t(j - j0) * sw];
                }
            }
        }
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
    if (w != 0 && h != 0) {
        // A picture of the frame's size is copied as it is: no white fill
        // that the copy would overwrite.
        const bool fits = image->width() == w && image->height() == h;
        bool room = false;
        if (fits) {
            work.set(image);
            room = work.width() == w;
        } else {
            room = work.init(w, h);
        }
        if (!room) {
            dfi_ovra_log("dua : no room for a %ux%u frame", unsigned(w), unsigned(h));
            return false;
        }
        if (!fits) image->resize(&work, stretch);
    }
    return placeWork(work, dither, colorDepth, algorithm, gammaOn, gamma, brightenOn, brighten, x, y, w, h);
}

bool tDisplayUnitArray::setImageToArray_WithinFrame(tImage&& image, bool stretch, bool dither,
                                                    tePkColorDepth colorDepth, tePkDitherAlgorithm algorithm,
                                                    bool gammaOn, double gamma, bool brightenOn, double brighten,
                                                    uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    if (w == 0 || h == 0 || image.width() != w || image.height() != h)
        return setImageToArray_WithinFrame(&image, stretch, dither, colorDepth, algorithm, gammaOn, gamma, brightenOn,
                                           brighten, x, y, w, h);
    // The picture is the work image: no second frame-sized buffer.
    tImage work;
    work.grabDataFromImage(&image);
    return placeWork(work, dither, colorDepth, algorithm, gammaOn, gamma, brightenOn, brighten, x, y, w, h);
}

bool tDisplayUnitArray::placeWork(tImage& work, bool dither, tePkColorDepth colorDepth, tePkDitherAlgorithm algorithm,
                                  bool gammaOn, double gamma, bool brightenOn, double brighten, uint16_t x, uint16_t y,
                                  uint16_t w, uint16_t h) {
    const bool emptyFrame = w == 0 || h == 0;
    if (!emptyFrame) {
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
                cutPart(work, *unit, uint32_t(srcX), uint32_t(srcY), uint32_t(partW), uint32_t(partH));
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
