#pragma once
// PNG support of the image library: the module's log, the raw pixel layout
// exchanged with the encoder, a libpng writer and the PNG header probe.
// Reading and writing images is done through tImage (loadPng, savePng, ...).
#include <cstdint>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tString.h"

class tImage;

// --- log of the PNG module -------------------------------------------------
// The sink receives one composed line ("png : " and the message).
typedef void (*tPngLogSink)(const char* text);

// Sets the level (messages above it are dropped; 0 after loading, so nothing
// is logged) and the sink (none: lines go to standard output).
void png_registerLogCallback(int level, tPngLogSink sink);
// Logs one printf-style message at level 1 (errors) or 2 (progress).
void png_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// --- raw pixel buffer --------------------------------------------------------
// width x height x channels bytes, rows top to bottom, each pixel red, green,
// blue and, for 4 or more channels, alpha.  rowBytes is not used.
void translateSave(std::vector<unsigned char>& buffer, const uint32_t* pixels, uint32_t width,
                   uint32_t height, uint32_t rowBytes, uint32_t channels);
// The reverse: alpha from the fourth byte when channels > 3, else 255.
// Pixels whose bytes lie beyond the buffer are left as they are.
void translateLoad(const std::vector<unsigned char>& buffer, uint32_t* pixels, uint32_t width,
                   uint32_t height, uint32_t rowBytes, uint32_t channels);

// Encodes width x height 8-bit grey samples (rows top to bottom) as an 8-bit
// grey PNG with the encoder of savePng; false on an encoding error.
bool png_encodeGrey(const unsigned char* grey, uint32_t width, uint32_t height, std::vector<unsigned char>& encoded);
// The same written to path (atomically); false on any failure.
bool png_saveGrey(const char* path, const unsigned char* grey, uint32_t width, uint32_t height);

// Writes an 8-bit RGB PNG (alpha dropped) of the top-left width x height
// pixels through libpng.  0 on success, 1 on failure (message on stderr).
int libpng_writeImage(const tImage* image, const char* path, uint32_t width, uint32_t height);

namespace lodepng {
// Clears the blob, then sets it to a copy of the bytes.
void save_file_toBlob(const std::vector<unsigned char>& bytes, tBlob* blob);
} // namespace lodepng

// --- header probe --------------------------------------------------------------
// Reads the size of a PNG file from its first 33 bytes without decoding.
class quickImageInfo {
public:
    explicit quickImageInfo(const tString& path);

    // True when width x height < 0x100000 (1,048,576 pixels).
    bool sizeValid() const;
    // True when length >= 8 and the bytes begin with the PNG signature.
    static bool comparePngIdentifier(const uint8_t* bytes, uint32_t length);
    // Big-endian 32-bit value at bytes; 0 for null.
    static uint32_t getByte(const uint8_t* bytes);

    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
};
