// tImage: construction, library-wide settings and whole-image comparisons.
#include "tImage.h"

#include <mutex>

namespace {

// The SVG directories, shared by every thread that renders.
std::mutex svgPathLock;
// The directories that svg_setPaths replaces. They are read and written only under svgPathLock.
tString svgWorkDir = "/mnt/luvorn/work/";
tString svgFontDir = "/mnt/luvorn/work/fonts/";

} // namespace

tImage::tImage() = default;

tImage::tImage(uint32_t width, uint32_t height) : tImageMin(width, height) {}

tImage::~tImage() = default;

const char* tImage::version() { return "1.5.1.119"; }

// Resets the JPEG input state: no file, no blob, zero size and position.
void tImage::initData() {
    m_jpegFile = nullptr;
    m_jpegBlob = nullptr;
    m_jpegSize = 0;
    m_jpegPos = 0;
}

// completePath runs before the lock is taken, so the lock covers only the swaps. The guard is
// destroyed before work and font, so the old strings are freed outside it.
void tImage::svg_setPaths(const tString& workDir, const tString& fontDir) {
    tString work = workDir.completePath();
    tString font = fontDir.completePath();
    std::lock_guard<std::mutex> l(svgPathLock);
    svgWorkDir.swap(work);
    svgFontDir.swap(font);
}

// Returns a copy made under the lock, so the caller never shares the string with a concurrent
// svg_setPaths.
tString tImage::svg_workDir() {
    std::lock_guard<std::mutex> l(svgPathLock);
    return svgWorkDir;
}

tString tImage::svg_fontDir() {
    std::lock_guard<std::mutex> l(svgPathLock);
    return svgFontDir;
}

// Null or a different width or height gives false. The channel counts are not compared, only the
// pixels.
bool tImage::compare(const tImageMin* other) const {
    if (!other || other->width() != m_width || other->height() != m_height) return false;
    const uint32_t* o = other->pixels();
    for (uint32_t k = 0; k < m_pixelCount; ++k)
        if (pixels()[k] != o[k]) return false;
    return true;
}

// Each pixel's alpha byte becomes an opaque grey: alpha 0x80 gives 0xFF808080. When writing into
// itself, it builds the result in a temporary and takes its pixels, because init would otherwise
// overwrite the source.
void tImage::getAlphaImage(tImageMin* dst) const {
    if (!dst) return;
    if (dst == this) {
        tImageMin alpha;
        getAlphaImage(&alpha);
        dst->grabDataFromImage(&alpha);
        return;
    }
    if (!dst->init(m_width, m_height, 3)) return;
    uint32_t* d = dst->pixels();
    for (uint32_t k = 0; k < m_pixelCount; ++k) d[k] = (pixels()[k] >> 24) * 0x010101u + 0xFF000000u;
}

// Entries are keyed on the pixel's low byte, the blue channel, and a linear search finds an
// existing value.
void tImage::tPaletteGray::add(uint32_t pixel) {
    const uint8_t v = uint8_t(pixel);
    for (auto& e : entries) {
        if (e.value == v) {
            ++e.count;
            return;
        }
    }
    entries.push_back({v, 0});
}

// The palette is cleared first, so it reflects only this image.
void tImage::getPalette(tPalette* palette) const {
    if (!palette) return;
    palette->clear();
    for (uint32_t k = 0; k < m_pixelCount; ++k) palette->add(pixels()[k]);
}
