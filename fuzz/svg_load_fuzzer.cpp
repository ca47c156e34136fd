// Fuzz target: SVG documents of any content through the loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kt/tBlob.h"
#include "kt/tXML.h"
#include "tImage.h"
#include "tSimpleSvg.h"

namespace {

void quiet(const char*) {}

// Image references find nothing to load (a directory that does not exist):
// every run sees the same files whatever the machine, and none is created.
void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    tImage::svg_setPaths("/nonexistent/", "/usr/share/fonts/truetype/dejavu/");
    svg_registerLogCallback(9, quiet);
}

// Every element is painted over the whole canvas it covers, so the work of a
// document grows with its element count times its canvas: a 64 KB input of
// full-canvas shapes on the largest canvas the loader accepts paints for
// minutes under the sanitizers, although nothing is wrong.  The target loads
// no document whose root size is accepted but large; what each element does
// is the same on any canvas, and sizes beyond the loader's limit still meet
// its refusal.
constexpr uint64_t kMaxFuzzCanvasPixels = 256u * 256u;

// False for a document the loader would paint on a canvas above the cap.
bool canvasSmall(const uint8_t* data, size_t size) {
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    tXML xml;
    if (!xml.parseText(tString(reinterpret_cast<const char*>(data), length)) || !xml.fileOk()) return true;
    xml.registerNamespace("ns", "http://www.w3.org/2000/svg");
    const int width = svgvalue::integer(xml.GetXAttr("width", "/ns:svg[@width]"), 0);
    const int height = svgvalue::integer(xml.GetXAttr("height", "/ns:svg[@height]"), 0);
    if (width <= 0 || height <= 0 || !imageSizeAllowed(uint64_t(width), uint64_t(height))) return true;
    return uint64_t(width) * uint64_t(height) <= kMaxFuzzCanvasPixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    if (!canvasSmall(data, size)) return 0;
    tBlob blob(data, size);
    tImage image;
    image.loadSvgFromBlob("fuzz.svg", &blob);
    if (image.width() * uint64_t(image.height()) > 0 && image.pixels() == nullptr) std::abort();
    return 0;
}
