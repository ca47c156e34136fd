// Choosing a decoder by the ending of a file or blob name.
#include "tImage.h"

namespace {

enum class tImageKind { None, Png, Jpeg, Pgm, Svg };

// Exact endings only: ".Png" and other mixed-case spellings are not images.
tImageKind kindByEnding(const tString& name) {
    if (name.endsWith(".png") || name.endsWith(".PNG")) return tImageKind::Png;
    if (name.endsWith(".jpg") || name.endsWith(".JPG") || name.endsWith(".jpeg") ||
        name.endsWith(".JPEG"))
        return tImageKind::Jpeg;
    if (name.endsWith(".pgm") || name.endsWith(".PGM")) return tImageKind::Pgm;
    if (name.endsWith(".svg") || name.endsWith(".SVG")) return tImageKind::Svg;
    return tImageKind::None;
}

} // namespace

// callerLabel reaches only the JPEG loader, and keepAlpha only the PNG loader; unknown endings
// return false without touching the image.
bool tImage::load(const tString& path, const tString& callerLabel, bool keepAlpha) {
    switch (kindByEnding(path)) {
    case tImageKind::Png: return loadPng(path, keepAlpha);
    case tImageKind::Jpeg: return loadJpeg(path, callerLabel);
    case tImageKind::Pgm: return loadPgm(path);
    case tImageKind::Svg: return loadSvg(path);
    case tImageKind::None: break;
    }
    return false;
}

// PGM has no blob loader here, so a PGM name returns false just like an unknown ending.
bool tImage::loadFromBlob(const tString& name, tBlob* blob, const tString& callerLabel,
                          bool keepAlpha) {
    switch (kindByEnding(name)) {
    case tImageKind::Png: return loadPngFromBlob(blob, keepAlpha);
    case tImageKind::Jpeg: return loadJpegFromBlob(blob, callerLabel);
    case tImageKind::Svg: return loadSvgFromBlob(name, blob);
    case tImageKind::Pgm:
    case tImageKind::None: break;
    }
    return false;
}

// Unlike kindByEnding, this lowercases first, so mixed case is accepted. A name without a dot is
// taken as the type itself, and "image." leaves an empty type, which returns false. PNG and BMP
// report save support, while JPEG and SVG are load-only.
bool tImage::imageTypeLoadSupported(const tString& typeOrName, bool* saveSupported) {
    if (saveSupported) *saveSupported = false;
    tString type = typeOrName.toLower();
    // The type is what follows the last dot: "image.v2.png" is a PNG.
    if (type.contains(".")) type = type.strAfterLastChar('.');
    if (type.empty()) return false;
    if (type == "jpg" || type == "jpeg") return true;
    if (type == "png" || type == "bmp") {
        if (saveSupported) *saveSupported = true;
        return true;
    }
    return type == "svg";
}
