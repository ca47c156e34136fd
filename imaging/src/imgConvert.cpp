// Converters for tools on the bench.
#include "imgConvert.h"

#include <cstdio>

namespace {

// The two halves of an image: the upper one turned by 180 degrees.
void splitHalves(const tImage& img, tImage& upperTurned, tImage& lower) {
    // An odd height drops the last row: with height 5, the upper part is rows 0 and 1, the lower
    // part rows 2 and 3, and row 4 is unused.
    const uint32_t half = img.height() / 2;
    img.extract(&upperTurned, 0, 0, img.width(), half);
    upperTurned.rotate180();
    img.extract(&lower, 0, int(half), img.width(), half);
}

// The path without the extension of its file name.
tString withoutExtension(const tString& path) {
    // A dot before the last slash belongs to a directory name, so "dir.v/file" comes back
    // unchanged, while "a/b.png" becomes "a/b".
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == tString::npos || (slash != tString::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// Loads a source for a converter; a failure is reported and nothing is written.
bool loadSource(tImage& img, const tString& path) {
    if (img.load(path, "", false)) return true;
    std::printf("loading %s failed\r\n", path.c_str());
    return false;
}

} // namespace

// With one target the whole image is written. With two, the lower half goes to target and the
// turned upper half to secondTarget. Both saves are attempted even if the first fails.
bool png2pgm(const tString& source, const tString& target, const tString& secondTarget,
             tImagePgm::tePgmMode mode) {
    tImage img;
    if (!loadSource(img, source)) return false;
    auto save = [](const tImagePgm& pgm, const tString& path) {
        if (pgm.save(path)) return true;
        std::printf("saving pgm file failed\r\n");
        return false;
    };
    if (secondTarget.empty()) {
        tImagePgm whole(mode);
        whole.set(&img);
        return save(whole, target);
    }
    tImagePgm upper(mode), lower(mode);
    splitHalves(img, upper, lower);
    const bool upperOk = save(upper, secondTarget);
    const bool lowerOk = save(lower, target);
    return upperOk && lowerOk;
}

// Here the halves go the other way from png2pgm: the turned upper half goes to target and the
// lower half to secondTarget.
bool png2bmp(const tString& source, const tString& target, const tString& secondTarget) {
    tImage img;
    if (!loadSource(img, source)) return false;
    auto save = [](const tImage& bmp, const tString& path) {
        if (bmp.saveBmp(path)) return true;
        std::printf("saving pmb file failed\r\n");
        return false;
    };
    if (secondTarget.empty()) return save(img, target);
    tImage upper, lower;
    splitHalves(img, upper, lower);
    const bool upperOk = save(upper, target);
    const bool lowerOk = save(lower, secondTarget);
    return upperOk && lowerOk;
}

bool jpg2png(const tString& source, const tString& target, int width, int height) {
    // Any nonzero size returns false before anything is loaded.
    if (width != 0 || height != 0) return false;
    tImage img;
    if (!loadSource(img, source)) return false;
    tImage copy;
    copy.set(&img);
    return copy.savePng(target);
}

bool combine(const tString& upper, const tString& lower, const tString& target) {
    tImage up, low;
    if (!loadSource(up, upper) || !loadSource(low, lower)) return false;
    // Example: a lower image of 1000 by 800 is placed at x = 140 and y = 80 + 960 = 1040, centred
    // in the bottom 1280 by 960 area.
    tImage canvas(1280, 1920);
    canvas.set(&up, 0, 0, false);
    const int x = (1280 - int(low.width())) >> 1;
    const int y = ((960 - int(low.height())) >> 1) + 960;
    canvas.set(&low, x, y, false);
    return canvas.savePng(target);
}

bool dither(const tString& source) {
    const tString base = withoutExtension(source);
    const tString grey = base + ".gray.png";
    std::printf("load input file %s\r\n", source.c_str());
    tImage img;
    if (!loadSource(img, source)) return false;
    std::printf("convert to grayscale\r\n");
    img.convertToGrayscale(false);
    // The grey file is saved and reloaded, so both dithers start from the saved grey image.
    if (!img.savePng(grey) || !loadSource(img, grey)) return false;
    std::printf("dither 1 bit\r\n");
    img.ditherRimersma(0);
    bool ok = img.savePng(base + ".dithered_1bit.png");
    // Reloading is needed because the first dither changed img. The 4-bit output is attempted even
    // if the 1-bit save failed, and ok reports both.
    if (!loadSource(img, grey)) return false;
    std::printf("dither 4 bit\r\n");
    img.ditherRimersma(1);
    ok = img.savePng(base + ".dithered_4bit.png") && ok;
    return ok;
}
