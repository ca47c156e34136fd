#pragma once
// Parts of the PNG reader shared by its source files and its tests.
#include <cstdint>
#include <cstdio>

#include <png.h>

#include "kt/tBlob.h"

class tImage;

// libpng's error and warning hooks: log at level 1; the error hook returns
// to the caller's recovery point and never comes back.
void png_error_cb(png_structp png, png_const_charp message);
void png_warning_cb(png_structp png, png_const_charp message);

// The bytes of one PNG, read in order from a blob or an open file.  A read
// reports a shortage by its result and never calls into libpng, so code that
// holds objects with destructors may read too.
class tPngInput {
public:
    explicit tPngInput(const tBlob& blob);
    // size: the file's length as the caller found it (0 when unknown).
    tPngInput(std::FILE* file, uint64_t size);

    // Copies the next length bytes to destination; false when the input
    // ends first (a blob's read position then stays where it was).
    bool read(void* destination, size_t length);
    // The next length bytes where they lie, skipped, when the input is a
    // blob that holds them; nullptr for a file (nothing consumed).
    const uint8_t* take(size_t length);
    // Moves the read position; false when it lies beyond a blob's end or
    // the file cannot seek.
    bool seek(uint64_t position);

    uint64_t position() const { return m_position; }
    // Bytes of the whole input (for a file, as found before reading).
    uint64_t size() const { return m_size; }
    uint64_t remaining() const { return m_position < m_size ? m_size - m_position : 0; }

private:
    const uint8_t* m_bytes = nullptr;  // the blob's bytes, or
    std::FILE* m_file = nullptr;       // the open file
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

// The two decoders of a PNG's image data.  libpng reads the signature and
// every chunk before the image data in both cases.  The own decoder takes
// the data of a non-interlaced image of up to 8 bits a sample whole: all
// IDAT chunks (each CRC checked), inflated by libdeflate in one call into
// exactly the size the header gives, unfiltered and turned into pixels in
// one pass.  libpng decodes every other image row by row, and decides anew
// every file whose data the own decoder does not take whole (a chunk cut
// short or with a wrong CRC, a stream that is corrupt, shorter or longer than
// the rows, bytes behind the stream): its verdict, texts and warnings are
// those of a file it reads alone.  One kept exception: what DEFLATE reserves
// and zlib refuses (length symbols 286 and 287, distance codes 30 and 31, a
// dynamic block declaring more than 286 literal/length or 30 distance codes)
// libdeflate reads, so such a file is shown where libpng alone refuses it;
// refusing it exactly would cost every decode about its inflate time again.
enum class tPngDecoder { Own, Libpng };

// tImage::loadPngFromBlob with the own decoder allowed or not (libpng alone
// is the reference the tests compare with); *used, when given, tells which
// decoder produced the pixels or refused the file.
bool png_decodeBlob(tImage* image, const tBlob* blob, bool keepAlpha, bool ownDecoderAllowed, tPngDecoder* used);

// True when the own decoder covers the image whose header libpng has read.
bool png_ownDecoderCovers(png_const_structrp png, png_const_inforp info);

// The own decoder on the file whose header libpng has read, input standing
// right behind the first IDAT chunk's header (where png_read_info leaves it).
// Allocates target and fills every pixel: 0xAARRGGBB, opaque unless the
// image has alpha (a channel or tRNS) and keepAlpha.  False when it does not
// take the data whole; target is then to be dropped and libpng is to decide.
// Calls libpng's getters only, which never return to its recovery point.
bool png_decodeOwn(png_const_structrp png, png_inforp info, tPngInput& input, bool keepAlpha, tImage* target);
