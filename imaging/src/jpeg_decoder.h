#pragma once
// Baseline sequential JPEG decoder with a pull interface: it asks a callback
// for bytes and decodes the rows straight into 0xAARRGGBB pixels.  Built on
// libjpeg; refuses progressive, arithmetic-coded, lossless, non-8-bit,
// multi-scan and CMYK streams and sampling factors above 2.
#include <cstdint>

#include "tImageJpeg.h"

// Supplies up to bufferSize bytes, storing the count (0 at the end of the
// data); returns 0, or a status that ends the decoding.
typedef uint8_t (*pjpeg_need_bytes_callback_t)(uint8_t* buffer, uint32_t bufferSize,
                                                uint32_t* bytesRead, void* ctx);

struct pjpeg_image_info {
    int width;
    int height;
    int comps;  // 1 grey, 3 colour
};

struct pjpeg_decoder;

// Reads the headers.  On 0, *decoder and info are ready; on any other status
// *decoder may still hold a decoder, which the caller releases.  Images of
// more than IMAGE_MAX_PIXELS give PJPG_NOTENOUGHMEM.
uint8_t pjpeg_decode_init(pjpeg_decoder** decoder, pjpeg_image_info* info,
                          pjpeg_need_bytes_callback_t needBytes, void* ctx);
// Decodes every row into pixels (width x height opaque 0xAARRGGBB words, rows
// top to bottom): PJPG_NO_MORE_BLOCKS when all rows arrived, else the status
// that ended the decoding; rows after a failure are left as they were.
uint8_t pjpeg_decode_pixels(pjpeg_decoder* decoder, uint32_t* pixels);
// Frees the decoder; null does nothing.
void pjpeg_release(pjpeg_decoder* decoder);
