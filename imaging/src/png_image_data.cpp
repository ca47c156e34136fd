// The own decoder of a PNG's image data (see png_internal.h): the IDAT
// chunks gathered and checked, inflated by libdeflate in one call, each row
// unfiltered and turned into pixels while it is in the cache.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <libdeflate.h>

#include "png_internal.h"
#include "tImage.h"
#include "tImagePng.h"

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The compressed rows: the contents of the run of IDAT chunks, where they
// lie in a blob that holds a single chunk, else joined in a buffer.
struct tCompressedRows {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::unique_ptr<uint8_t[]> owned;
};

// Reads the run of IDAT chunks from the input's position on, up to the first
// other chunk or the end of the input, each chunk's CRC checked as libpng
// checks those of critical chunks.  False when no IDAT chunk stands at the
// position, a chunk is cut short or its CRC differs, or the run holds more
// than limit bytes.
bool readIdatRun(tPngInput& input, size_t limit, tCompressedRows* rows) {
    struct tSpan {
        const uint8_t* data;
        size_t size;
    };
    std::vector<tSpan> inPlace;  // the chunks' contents in a blob
    size_t chunks = 0;
    for (;; ++chunks) {
        uint8_t header[8];
        if (!input.read(header, sizeof header) || std::memcmp(header + 4, "IDAT", 4) != 0) break;
        const uint32_t length = bigEndian32(header);
        if (length > PNG_UINT_31_MAX || length > limit - rows->size || uint64_t(length) + 4 > input.remaining())
            return false;
        const uint8_t* data = input.take(length);
        if (data) {
            inPlace.push_back({data, length});
        } else {
            // A file: one buffer for the run, as long as the limit or the
            // rest of the file (each chunk fits in what was left of both).
            if (!rows->owned) {
                rows->owned.reset(new (std::nothrow) uint8_t[size_t(std::min<uint64_t>(limit, input.remaining()))]);
                if (!rows->owned) return false;
            }
            uint8_t* target = rows->owned.get() + rows->size;
            if (!input.read(target, length)) return false;
            data = target;
        }
        uint8_t crc[4];
        if (!input.read(crc, sizeof crc) ||
            libdeflate_crc32(libdeflate_crc32(0, header + 4, 4), data, length) != bigEndian32(crc))
            return false;
        rows->size += length;
    }
    if (chunks == 0) return false;
    if (rows->owned) {
        rows->data = rows->owned.get();
    } else if (inPlace.size() == 1) {
        rows->data = inPlace[0].data;
    } else {
        rows->owned.reset(new (std::nothrow) uint8_t[std::max<size_t>(rows->size, 1)]);
        if (!rows->owned) return false;
        size_t at = 0;
        for (const tSpan& span : inPlace) {
            std::memcpy(rows->owned.get() + at, span.data, span.size);
            at += span.size;
        }
        rows->data = rows->owned.get();
    }
    return true;
}

// Inflates the zlib stream into exactly rawBytes bytes; false when the stream
// is corrupt, shorter or longer, or bytes follow it.  zlib, as libpng runs
// it, keeps the window the stream's header declares, and may refuse a
// reference that reaches further back than that when libdeflate follows it:
// a stream declaring less than 32 KiB is taken only when all rows fit in
// its window.
bool inflateRows(const tCompressedRows& rows, uint8_t* raw, size_t rawBytes) {
    if (rows.size < 2) return false;
    const unsigned method = rows.data[0] & 0x0F, windowBits = (rows.data[0] >> 4) + 8u;
    if (method != 8 || windowBits > 15 || (windowBits < 15 && rawBytes > (size_t(1) << windowBits))) return false;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) return false;
    size_t consumed = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor, rows.data, rows.size, raw, rawBytes, &consumed, nullptr);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS && consumed == rows.size;
}

// --- unfiltering -----------------------------------------------------------
// in: one row's bytes behind its filter byte; prior: the row above,
// unfiltered (zeros above the first row); out: the row unfiltered; Bpp:
// bytes a pixel, at least 1.

uint8_t paethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

template <size_t Bpp>
void unfilterRow(unsigned filter, const uint8_t* __restrict in, const uint8_t* __restrict prior,
                 uint8_t* __restrict out, size_t n) {
    const size_t first = std::min(Bpp, n);  // the bytes of the first pixel have no left neighbour
    switch (filter) {
    case 1:  // Sub
        std::memcpy(out, in, first);
        for (size_t i = Bpp; i < n; ++i) out[i] = uint8_t(in[i] + out[i - Bpp]);
        break;
    case 2:  // Up
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(in[i] + prior[i]);
        break;
    case 3:  // Average
        for (size_t i = 0; i < first; ++i) out[i] = uint8_t(in[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < n; ++i) out[i] = uint8_t(in[i] + ((out[i - Bpp] + prior[i]) >> 1));
        break;
    case 4:  // Paeth
        for (size_t i = 0; i < first; ++i) out[i] = uint8_t(in[i] + prior[i]);
        for (size_t i = Bpp; i < n; ++i)
            out[i] = uint8_t(in[i] + paethPredictor(out[i - Bpp], prior[i], prior[i - Bpp]));
        break;
    default:  // None
        std::memcpy(out, in, n);
        break;
    }
}

void unfilter(size_t bpp, unsigned filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t n) {
    switch (bpp) {
    case 1: unfilterRow<1>(filter, in, prior, out, n); break;
    case 2: unfilterRow<2>(filter, in, prior, out, n); break;
    case 3: unfilterRow<3>(filter, in, prior, out, n); break;
    default: unfilterRow<4>(filter, in, prior, out, n); break;
    }
}

// --- pixels ------------------------------------------------------------------
// What libpng's transformations of the reader make of each sample: grey of
// 1, 2 or 4 bits scaled to 8 (times 255, 85 or 17), palette entries looked
// up (indices beyond the palette black), tRNS turned into alpha (0 for the
// one transparent grey or colour, the palette's alpha, else 255), grey made
// RGB.  Without keepAlpha every pixel is opaque.
struct tPixelRule {
    int colourType = 0;
    int bitDepth = 8;
    bool keepAlpha = false;
    bool colourKey = false;  // RGB: the tRNS colour is transparent
    uint8_t key[3] = {0, 0, 0};
    uint32_t lookup[256] = {};  // grey and palette: the pixel of each sample
};

tPixelRule pixelRule(png_const_structrp png, png_inforp info, bool keepAlpha) {
    tPixelRule rule;
    rule.colourType = png_get_color_type(png, info);
    rule.bitDepth = png_get_bit_depth(png, info);
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                         png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) != 0;
    rule.keepAlpha = keepAlpha;
    const uint32_t opaque = 0xFF000000u;
    const unsigned levels = 1u << rule.bitDepth, sampleMask = levels - 1;
    if (rule.colourType == PNG_COLOR_TYPE_GRAY) {
        const unsigned scale = 255 / sampleMask;
        for (unsigned v = 0; v < levels; ++v) {
            const bool transparent = keepAlpha && hasTrns && transColour && v == (transColour->gray & sampleMask);
            rule.lookup[v] = (transparent ? 0 : opaque) | (v * scale) * 0x010101u;
        }
    } else if (rule.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (!png_get_PLTE(png, info, &palette, &entries)) entries = 0;
        for (unsigned i = 0; i < levels; ++i) {
            const uint32_t alpha = keepAlpha && hasTrns && transAlpha && int(i) < transCount ? transAlpha[i] : 0xFFu;
            const uint32_t colour = int(i) < entries ? uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 |
                                                           palette[i].blue
                                                     : 0u;
            rule.lookup[i] = alpha << 24 | colour;
        }
    } else if (rule.colourType == PNG_COLOR_TYPE_RGB && keepAlpha && hasTrns && transColour) {
        rule.colourKey = true;
        rule.key[0] = uint8_t(transColour->red);
        rule.key[1] = uint8_t(transColour->green);
        rule.key[2] = uint8_t(transColour->blue);
    }
    return rule;
}

void makePixels(const tPixelRule& rule, const uint8_t* __restrict row, uint32_t* __restrict out, size_t width) {
    switch (rule.colourType) {
    case PNG_COLOR_TYPE_RGB:
        if (rule.colourKey) {
            for (size_t x = 0; x < width; ++x, row += 3) {
                const bool key = row[0] == rule.key[0] && row[1] == rule.key[1] && row[2] == rule.key[2];
                out[x] = (key ? 0u : 0xFF000000u) | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
            }
        } else {
            for (size_t x = 0; x < width; ++x, row += 3)
                out[x] = 0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
        }
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA: {
        const uint32_t alphaOr = rule.keepAlpha ? 0u : 0xFF000000u;
        for (size_t x = 0; x < width; ++x, row += 4)
            out[x] = (uint32_t(row[3]) << 24 | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2]) | alphaOr;
        break;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const uint32_t alphaOr = rule.keepAlpha ? 0u : 0xFF000000u;
        for (size_t x = 0; x < width; ++x, row += 2) out[x] = (uint32_t(row[1]) << 24 | row[0] * 0x010101u) | alphaOr;
        break;
    }
    default:  // grey and palette: samples of bitDepth bits, first in the high bits
        if (rule.bitDepth == 8) {
            for (size_t x = 0; x < width; ++x) out[x] = rule.lookup[row[x]];
        } else {
            const unsigned depth = unsigned(rule.bitDepth), perByte = 8 / depth, mask = (1u << depth) - 1;
            for (size_t x = 0; x < width; ++x) {
                const unsigned shift = 8 - depth * (1 + unsigned(x % perByte));
                out[x] = rule.lookup[(row[x / perByte] >> shift) & mask];
            }
        }
        break;
    }
}

} // namespace

bool png_ownDecoderCovers(png_const_structrp png, png_const_inforp info) {
    return png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && png_get_bit_depth(png, info) <= 8 &&
           png_get_filter_type(png, info) == PNG_FILTER_TYPE_BASE &&
           png_get_compression_type(png, info) == PNG_COMPRESSION_TYPE_BASE;
}

bool png_decodeOwn(png_const_structrp png, png_inforp info, tPngInput& input, bool keepAlpha, tImage* target) {
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint64_t stride = 1 + uint64_t(rowBytes), rawBytes = uint64_t(height) * stride;
    // Above any valid stream of these rows (stored blocks add 5 bytes in
    // 65535); more is left to libpng's reading in steps.
    const uint64_t limit = rawBytes + rawBytes / 8 + 65536;
    if (limit > SIZE_MAX / 2 || input.position() < 8 || !input.seek(input.position() - 8)) return false;

    tCompressedRows compressed;
    if (!readIdatRun(input, size_t(limit), &compressed)) {
        png_log(2, "[read_png_blob] IDAT chunks cut short, with a wrong CRC or too long: left to libpng");
        return false;
    }
    if (!target->allocate(width, height, 3)) {
        png_log(1, "[read_png_blob] out of memory for %u rows", unsigned(height));
        return false;
    }
    png_log(1, "[read_png_com] init image (x: %u, y: %u)", unsigned(width), unsigned(height));

    // A row with fewer bytes than its pixels (every layout but 8-bit RGBA)
    // is inflated into the end of the pixel array: row y's pixels, made
    // after the row has been unfiltered into a buffer of its own, end at the
    // latest where row y + 1 begins, so no page is taken for the rows alone.
    uint32_t* pixels = target->pixels();
    const size_t pixelBytes = size_t(width) * height * 4;
    std::unique_ptr<uint8_t[]> rowsOfTheirOwn;
    uint8_t* raw = reinterpret_cast<uint8_t*>(pixels) + pixelBytes - size_t(rawBytes);
    if (stride > size_t(width) * 4) {
        rowsOfTheirOwn.reset(new (std::nothrow) uint8_t[size_t(rawBytes)]);
        raw = rowsOfTheirOwn.get();
    }
    if (!raw || !inflateRows(compressed, raw, size_t(rawBytes))) {
        png_log(2, "[read_png_blob] image data not inflated to %llu bytes in one call: left to libpng",
                static_cast<unsigned long long>(rawBytes));
        return false;
    }
    compressed = tCompressedRows();

    const tPixelRule rule = pixelRule(png, info, keepAlpha);
    const size_t bpp = std::max<size_t>(1, size_t(png_get_channels(png, info)) * size_t(rule.bitDepth) / 8);
    std::vector<uint8_t> rowBuffers(2 * rowBytes, 0);
    uint8_t* prior = rowBuffers.data();  // zeros above the first row
    uint8_t* row = prior + rowBytes;
    for (png_uint_32 y = 0; y < height; ++y) {
        const uint8_t* in = raw + size_t(y) * size_t(stride);
        if (in[0] > 4) {
            png_log(2, "[read_png_blob] filter %u in row %u: left to libpng", unsigned(in[0]), unsigned(y));
            return false;
        }
        unfilter(bpp, in[0], in + 1, prior, row, rowBytes);
        makePixels(rule, row, pixels + size_t(y) * width, width);
        std::swap(prior, row);
    }
    return true;
}
