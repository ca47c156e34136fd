// Fuzz target: SVG documents of any content through the loader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kt/tBlob.h"
#include "tImage.h"
#include "tSimpleSvg.h"

namespace {

void quiet(const char*) {}

// An empty image directory, made once: references find nothing to load.
void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    char tmpl[] = "/tmp/svg_fuzz_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    tImage::svg_setPaths(dir ? dir : "/nonexistent/", "/usr/share/fonts/truetype/dejavu/");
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
