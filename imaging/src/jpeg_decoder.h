#pragma once
// Baseline sequential JPEG decoder with a pull interface: it asks a callback
// for bytes and hands out one minimum coded unit (MCU) at a time.  Built on
// libjpeg; refuses progressive, arithmetic-coded, lossless, non-8-bit,
// multi-scan and CMYK streams and MCUs larger than 16 x 16 pixels.
#include <cstdint>

#include "tImageJpeg.h"

// Supplies up to bufferSize bytes, storing the count (0 at the end of the
// data); returns 0, or a status that ends the decoding.
typedef uint8_t (*pjpeg_need_bytes_callback_t)(uint8_t* buffer, uint32_t bufferSize,
                                                uint32_t* bytesRead, void* ctx);

enum pjpeg_scan_type { PJPG_GRAYSCALE, PJPG_YH1V1, PJPG_YH2V1, PJPG_YH1V2, PJPG_YH2V2 };

// Samples of one MCU: up to four 8 x 8 blocks; the block at pixel offset
// (bx, by) within the MCU starts at sample 64 * (bx / 8) + 128 * (by / 8).
const int PJPG_MCU_SAMPLES = 256;

struct pjpeg_image_info {
    int width;
    int height;
    int comps;                 // 1 grey, 3 colour
    pjpeg_scan_type scanType;
    int mcuWidth;              // pixels, 8 or 16
    int mcuHeight;             // pixels, 8 or 16
    int mcusPerRow;
    int mcusPerCol;
    const uint8_t* mcuBufR;    // grey scans use mcuBufR only
    const uint8_t* mcuBufG;
    const uint8_t* mcuBufB;
};

struct pjpeg_decoder;

// Reads the headers.  On 0, *decoder and info are ready; on any other status
// *decoder may still hold a decoder, which the caller releases.  Images of
// more than IMAGE_MAX_PIXELS give PJPG_NOTENOUGHMEM.
uint8_t pjpeg_decode_init(pjpeg_decoder** decoder, pjpeg_image_info* info,
                          pjpeg_need_bytes_callback_t needBytes, void* ctx);
// Decodes the next MCU into the info's sample buffers: 0, PJPG_NO_MORE_BLOCKS
// after the last one, or an error status.
uint8_t pjpeg_decode_mcu(pjpeg_decoder* decoder);
// Frees the decoder; null does nothing.
void pjpeg_release(pjpeg_decoder* decoder);
