/*
 * Classifies file names by their ending, accepting only the all-lowercase or all-uppercase
 * extension, so "a.Png" matches nothing. An SVG name also needs the image library to report svg
 * loading.
 */
#include "file_types.h"

#include "tImage.h"

namespace ovra {

namespace {
bool endsWithEither(const tString& name, const char* lower, const char* upper) {
    return name.endsWith(lower) || name.endsWith(upper);
}
} // namespace

bool file_isPng(const tString& name) { return endsWithEither(name, ".png", ".PNG"); }

bool file_isSvg(const tString& name) {
    return endsWithEither(name, ".svg", ".SVG") && tImage::imageTypeLoadSupported("svg");
}

bool file_isImage(const tString& name) {
    return file_isPng(name) || file_isSvg(name) || endsWithEither(name, ".jpg", ".JPG") ||
           endsWithEither(name, ".jpeg", ".JPEG");
}

bool file_isPdf(const tString& name) { return endsWithEither(name, ".pdf", ".PDF"); }

bool file_isRealtimeXml(const tString& name) { return endsWithEither(name, ".xrt", ".XRT"); }

// An .xrt name counts as XML too, so "page.xrt" is true here as well as in img_isSupported.
bool file_isXml(const tString& name) { return endsWithEither(name, ".xml", ".XML") || file_isRealtimeXml(name); }

bool img_isSupported(const tString& name) { return file_isImage(name) || file_isPdf(name) || file_isRealtimeXml(name); }

} // namespace ovra
