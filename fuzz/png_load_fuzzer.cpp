// libFuzzer entry: PNG bytes through tImage::loadPngFromBlob's decode; the
// pixels of every image whose data the own decoder took are compared with
// libpng's decode of the same bytes, and a difference is a crash, but for the
// kept one: libdeflate reads the deflate codes that zlib, and so libpng,
// refuses as reserved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../imaging/src/png_internal.h"
#include "tImage.h"
#include "tImagePng.h"

namespace {

// Deflate packs up to 1032 bytes into one, so a 64 KB input may declare the
// largest image the reader accepts (64 Mpx, 1 bit a pixel) and have it
// decoded in full: nearly a second of work under the sanitizers here, and
// several on a slow machine, although nothing is wrong.  The target decodes
// no image whose header size is accepted but above this cap; every row and
// pixel format takes the same path at any size, and sizes beyond the
// reader's limit still meet its refusal.
constexpr uint64_t kMaxFuzzPixels = 1024u * 1024u;

// False for a file whose header announces an accepted size above the cap.
bool sizeSmall(const uint8_t* data, size_t size) {
    if (size < 24 || !quickImageInfo::comparePngIdentifier(data, uint32_t(size)) ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return true;
    const uint64_t width = quickImageInfo::getByte(data + 16);
    const uint64_t height = quickImageInfo::getByte(data + 20);
    return !imageSizeAllowed(width, height) || width * height <= kMaxFuzzPixels;
}

// What libpng logged while deciding the reference.
std::string& referenceLog() {
    static std::string log;
    return log;
}

// libpng refused the data with zlib's verdict on a reserved code.
bool refusedForReservedCode() {
    for (const char* text : {"invalid literal/length code", "invalid distance code",
                             "too many length or distance symbols"})
        if (referenceLog().find(text) != std::string::npos) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!sizeSmall(data, size)) return 0;
    tBlob blob(data, size);
    tImage image;
    tPngDecoder used = tPngDecoder::Libpng;
    const bool ok = png_decodeBlob(&image, &blob, true, true, &used);
    if (used == tPngDecoder::Own) {
        tImage reference;
        referenceLog().clear();
        png_registerLogCallback(1, [](const char* line) { referenceLog() += line; });
        const bool referenceOk = png_decodeBlob(&reference, &blob, true, false, nullptr);
        png_registerLogCallback(0, nullptr);
        const bool same = ok && referenceOk && reference.width() == image.width() &&
                          reference.height() == image.height() &&
                          std::memcmp(reference.pixels(), image.pixels(), size_t(image.width()) * image.height() * 4) == 0;
        if (!same && !(ok && !referenceOk && refusedForReservedCode())) std::abort();
    }
    return 0;
}
