// Fuzz target: SVG documents of any content through the loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kt/tBlob.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    tBlob blob(data, size);
    tImage image;
    image.loadSvgFromBlob("fuzz.svg", &blob);
    if (image.width() * uint64_t(image.height()) > 0 && image.pixels() == nullptr) std::abort();
    return 0;
}
