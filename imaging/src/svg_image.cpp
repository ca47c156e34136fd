// SVG image elements: inline Base64 PNG/JPEG data or image files below the
// SVG work directory, scaled to the element's size and copied onto the canvas.
#include <climits>
#include <cstdlib>
#include <vector>

#include "kt/sha1.h"
#include "kt/tFile.h"
#include "svg_placement.h"
#include "tImageFreetype.h"
#include "tSimpleSvg.h"

namespace {

// A reference names a file below the work directory: relative, without "..".
bool referenceAllowed(const tString& href) {
    // Only whole segments are compared: "a/../b" is refused, while "a/..b" and "a..b" pass.
    if (href.empty() || href.startsWith("/")) return false;
    tStringList parts;
    parts.separateString(href, "/", false);
    for (const tString& part : parts)
        if (part == "..") return false;
    return true;
}

// The file, with every link resolved, lies inside the directory.
bool insideDirectory(const tString& file, const tString& directory) {
    // realpath resolves every symbolic link, so a link below the work directory that points
    // elsewhere is refused even though its name passed referenceAllowed. If either path cannot be
    // resolved, the file is refused. The test is a string prefix against the resolved directory in
    // completePath form.
    char resolvedFile[PATH_MAX];
    char resolvedDirectory[PATH_MAX];
    if (!realpath(file.c_str(), resolvedFile) || !realpath(directory.c_str(), resolvedDirectory)) return false;
    const tString dir = tString(resolvedDirectory).completePath();
    return tString(resolvedFile).startsWith(dir.c_str());
}

} // namespace

bool tSimpleSvgImage::loadPicture(tImage& picture) {
    if (href.startsWith("data:image/")) {
        // A data URI of another image type passes an empty decoder name to loadFromBlob; the
        // Base64 text is everything after "base64,".
        const char* decodeName = href.startsWith("data:image/png")    ? "base64.png"
                                 : href.startsWith("data:image/jpeg") ? "base64.jpeg"
                                                                      : "";
        std::vector<uint8_t> bytes;
        if (!kt::base64Decode(href.strAfter("base64,"), bytes)) {
            svg_log(0, "rasterize image : base 64 decoding inline image failed");
            return false;
        }
        tBlob blob(bytes.data(), bytes.size());
        if (!picture.loadFromBlob(decodeName, &blob, "", true)) {
            svg_log(0, "rasterize image : loading base 64 decoded inline image failed");
            return false;
        }
        svg_log(7, "rasterize() : file from blob '%s' (%u bytes)", decodeName, unsigned(blob.size()));
        return true;
    }
    // Checks run in order: the name rules on href, then existence of base + href, then the
    // resolved-path test, so a missing file is reported before any link is resolved.
    const tString base = getBaseDirectory();
    const tString file = base + href;
    svg_log(7, "rasterize() : %s : file '%s'", type(), file.c_str());
    if (!referenceAllowed(href)) {
        svg_log(0, "rasterize image : file outside the image directory refused: '%s'", href.c_str());
        return false;
    }
    if (!tFileInfo::exists(file.c_str())) {
        svg_log(0, "rasterize image : file not present: '%s'", file.c_str());
        return false;
    }
    if (!insideDirectory(file, base)) {
        svg_log(0, "rasterize image : file outside the image directory refused: '%s'", href.c_str());
        return false;
    }
    // The load failure still returns true, so the element is drawn from the empty picture.
    if (!picture.load(file, "", true)) {
        // Like any picture that cannot be read, it stands as an empty one,
        // which scaling turns into a white area of the element's size.
        svg_log(0, "rasterize image : loading file failed: '%s'", file.c_str());
        picture.init(0, 0, 3);
    }
    return true;
}

void tSimpleSvgImage::rasterize(tImageFreetype* canvas) {
    if (!canvas) return;
    tImage picture;
    if (!loadPicture(picture)) return;
    // Negative sizes count as zero, and a picture of any other size is resized into a new image of
    // exactly w x h; resize receives the negation of keepAspectRatio.
    const int w = width > 0 ? width : 0;
    const int h = height > 0 ? height : 0;
    if (picture.width() == uint32_t(w) && picture.height() == uint32_t(h)) {
        svg_log(3, "rasterize image : size matches requirements (%u,%u)", picture.width(), picture.height());
    } else {
        svg_log(3, "rasterize image : resize required (from %u,%u to %d,%d)", picture.width(), picture.height(), w,
                h);
        tImage scaled{uint32_t(w), uint32_t(h)};
        picture.resize(&scaled, !keepAspectRatio);
        picture.grabDataFromImage(&scaled);
    }
    if (transparency) svg_log(3, "rasterize image : with alpha compositing");
    if (!hasTransform()) {
        svg_log(3, "rasterize image : without transformation");
        canvas->set(&picture, x, y, true, nullptr, nullptr, transparency);
        return;
    }
    svg_log(3, "rasterize image : with transformation");
    const bool blend = transparency;
    // x and y are kept so that sx - left and sy - top give the position inside the picture for
    // each source position handed to the callback.
    const int left = x, top = y;
    svgDrawInverse(this, *canvas, x, y, int(picture.width()), int(picture.height()),
                   [&](uint32_t px, uint32_t py, int sx, int sy) {
                       const uint32_t p = picture.getPixel(uint32_t(sx - left), uint32_t(sy - top));
                       // Values up to 0x00FFFFFF have a zero top byte: 0x00FF0000 is skipped and
                       // 0x01FF0000 is drawn.
                       if (p <= 0x00FFFFFFu) return;   // transparent pixels are skipped
                       if (blend)
                           canvas->setPixelAlphaBlend(px, py, p);
                       else
                           canvas->setPixel(px, py, p);
                   });
}
