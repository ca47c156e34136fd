// The own decoder of PNG image data against libpng's decode of the same
// files: every colour type and bit depth, odd widths, every row filter,
// tRNS, palettes, interlacing, and damaged image data.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "../src/png_internal.h"
#include "codec_test_util.h"
#include "tImage.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<unsigned char>;

// --- images written by libpng -------------------------------------------------

struct Picture {
    const char* name;
    int colourType;
    int bitDepth;
    uint32_t width;
    uint32_t height;
    int filters = PNG_ALL_FILTERS;  // the row filters libpng's writer may use
    bool interlaced = false;
    int paletteEntries = 0;  // palette: entries in PLTE; indices run over all 2^depth
    int transCount = 0;      // palette: tRNS entries
    bool transColour = false;  // grey and RGB: a tRNS colour (the first pixel's)
    bool keyBeyondDepth = false;  // grey: the key plus 2^depth (which libpng's writer refuses)
};

unsigned channelsOf(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Samples with gradients (what the filters predict), noise and flat runs.
unsigned sampleAt(const Picture& p, uint32_t x, uint32_t y, unsigned c, uint32_t* seed) {
    const unsigned maxValue = (1u << p.bitDepth) - 1;
    *seed = *seed * 1664525u + 1013904223u;
    unsigned v;
    if ((y / 3) % 3 == 2)
        v = c * 97 + 11;  // flat
    else
        v = x * 37 + y * 23 + c * 71 + ((*seed >> 20) & 0x1F);
    if (p.bitDepth == 16) v = v * 257 + (*seed >> 8 & 0xFF);
    return v & maxValue;
}

Bytes rowBytesOf(const Picture& p, uint32_t y, uint32_t* seed) {
    const unsigned channels = channelsOf(p.colourType);
    const size_t bits = size_t(p.width) * channels * p.bitDepth;
    Bytes row((bits + 7) / 8, 0);
    size_t bit = 0;
    for (uint32_t x = 0; x < p.width; ++x)
        for (unsigned c = 0; c < channels; ++c, bit += p.bitDepth) {
            const unsigned v = sampleAt(p, x, y, c, seed);
            if (p.bitDepth == 16) {
                row[bit / 8] = uint8_t(v >> 8);
                row[bit / 8 + 1] = uint8_t(v);
            } else {
                row[bit / 8] |= uint8_t(v << (8 - p.bitDepth - bit % 8));
            }
        }
    return row;
}

void appendChunk(Bytes* png, const char* type, const Bytes& data);
uint32_t bigEndian(const unsigned char* p);

// The file with the contents of its chunk of the given type replaced (its
// CRC made anew).
void replaceChunk(Bytes* png, const char* type, const Bytes& data) {
    Bytes out(png->begin(), png->begin() + 8);
    for (size_t at = 8; at + 12 <= png->size();) {
        const uint32_t length = bigEndian(&(*png)[at]);
        const char* chunkType = reinterpret_cast<const char*>(&(*png)[at + 4]);
        if (std::memcmp(chunkType, type, 4) == 0)
            appendChunk(&out, type, data);
        else
            out.insert(out.end(), png->begin() + long(at), png->begin() + long(at + 12 + length));
        at += 12 + length;
    }
    png->swap(out);
}

void appendToBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The picture as libpng's writer lays it out.
Bytes writeWithLibpng(const Picture& p) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<Bytes> rows;
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < p.height; ++y) rows.push_back(rowBytesOf(p, y, &seed));
    std::vector<png_bytep> rowPointers;
    for (Bytes& r : rows) rowPointers.push_back(r.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << p.name;
        return {};
    }
    png_set_write_fn(png, &out, appendToBytes, nullptr);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, p.filters);
    std::vector<png_color> palette;
    Bytes transAlpha;
    png_color_16 transColour{};
    if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < p.paletteEntries; ++i)
            palette.push_back({uint8_t(i * 53 + 7), uint8_t(255 - i * 31), uint8_t(i * 11)});
        png_set_PLTE(png, info, palette.data(), p.paletteEntries);
        png_set_check_for_invalid_index(png, 0);  // indices beyond the palette on purpose
        for (int i = 0; i < p.transCount; ++i) transAlpha.push_back(uint8_t(i * 40 + 5));
        if (p.transCount) png_set_tRNS(png, info, transAlpha.data(), p.transCount, nullptr);
    } else if (p.transColour) {
        uint32_t first = 12345;
        const Bytes row = rowBytesOf(p, 0, &first);
        if (p.colourType == PNG_COLOR_TYPE_GRAY) {
            transColour.gray = p.bitDepth == 16 ? uint16_t(row[0] << 8 | row[1]) : uint16_t(row[0] >> (8 - p.bitDepth));
        } else if (p.bitDepth == 16) {
            transColour.red = uint16_t(row[0] << 8 | row[1]);
            transColour.green = uint16_t(row[2] << 8 | row[3]);
            transColour.blue = uint16_t(row[4] << 8 | row[5]);
        } else {
            transColour.red = row[0];
            transColour.green = row[1];
            transColour.blue = row[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &transColour);
    }
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (p.keyBeyondDepth) {
        const unsigned key = transColour.gray + (1u << p.bitDepth);
        const unsigned char value[2] = {uint8_t(key >> 8), uint8_t(key)};
        replaceChunk(&out, "tRNS", Bytes(value, value + 2));
    }
    return out;
}

// --- chunks --------------------------------------------------------------------

uint32_t bigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void appendChunk(Bytes* png, const char* type, const Bytes& data) {
    const unsigned char length[4] = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                                     uint8_t(data.size())};
    png->insert(png->end(), length, length + 4);
    const size_t typeAt = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    const uLong crc = crc32(0, png->data() + typeAt, uInt(4 + data.size()));
    const unsigned char crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    png->insert(png->end(), crcBytes, crcBytes + 4);
}

// The joined contents of the IDAT chunks.
Bytes idatContents(const Bytes& png) {
    Bytes joined;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian(&png[at]);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            joined.insert(joined.end(), png.begin() + long(at) + 8, png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return joined;
}

// The filter types of the rows of a non-interlaced file.
std::set<int> rowFilters(const Bytes& png, const Picture& p) {
    const Bytes z = idatContents(png);
    const size_t rowBytes = (size_t(p.width) * channelsOf(p.colourType) * p.bitDepth + 7) / 8;
    Bytes raw(p.height * (rowBytes + 1));
    uLongf size = uLongf(raw.size());
    std::set<int> filters;
    if (uncompress(raw.data(), &size, z.data(), uLong(z.size())) != Z_OK) return filters;
    for (uint32_t y = 0; y < p.height; ++y) filters.insert(raw[y * (rowBytes + 1)]);
    return filters;
}

// An 8-bit RGB file of width x height built chunk by chunk: the rows
// (filter byte none, then samples) as given, compressed by zlib and split
// into IDAT chunks of at most idatSize bytes.
Bytes rgbFile(uint32_t width, uint32_t height, const Bytes& compressed, size_t idatSize) {
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(v >> s));
    for (unsigned char c : {8, 2, 0, 0, 0}) ihdr.push_back(c);
    appendChunk(&png, "IHDR", ihdr);
    for (size_t at = 0; at < compressed.size(); at += idatSize)
        appendChunk(&png, "IDAT", Bytes(compressed.begin() + long(at),
                                        compressed.begin() + long(std::min(compressed.size(), at + idatSize))));
    appendChunk(&png, "IEND", {});
    return png;
}

Bytes rawRgbRows(uint32_t width, uint32_t height) {
    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width * 3; ++x) raw.push_back(uint8_t(x * 7 + y * 13 + (x * y) % 17));
    }
    return raw;
}

Bytes zlibCompress(const Bytes& raw) {
    Bytes out(compressBound(uLong(raw.size())));
    uLongf size = uLongf(out.size());
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6));
    out.resize(size);
    return out;
}

// --- deflate streams with reserved codes ------------------------------------------
// Hand-made zlib streams of zeros (rows with filter none, black pixels) that
// use what DEFLATE reserves: zlib, and so libpng, refuses them, while
// libdeflate reads a reserved length as 258 and a reserved distance as 24577
// and more.

class BitWriter {
public:
    // value's count low bits, lowest first (header fields and extra bits).
    void bits(uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) put((value >> i) & 1);
    }
    // A Huffman code of length bits, its highest bit first.
    void code(uint32_t value, unsigned length) {
        for (unsigned i = length; i-- > 0;) put((value >> i) & 1);
    }
    Bytes done() { return bytes_; }

private:
    void put(unsigned bit) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= uint8_t(bit << (used_ % 8));
        ++used_;
    }
    Bytes bytes_;
    size_t used_ = 0;
};

// The fixed literal/length code of symbol (0 to 287).
void fixedSymbol(BitWriter* w, unsigned symbol) {
    if (symbol < 144) w->code(0x30 + symbol, 8);
    else if (symbol < 256) w->code(0x190 + symbol - 144, 9);
    else if (symbol < 280) w->code(symbol - 256, 7);
    else w->code(0xC0 + symbol - 280, 8);
}

// A match of length (3 to 258) at distance 1 in a fixed block.
void fixedMatchAtOne(BitWriter* w, unsigned length) {
    static const unsigned base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    unsigned i = length == 258 ? 28 : 27;
    while (base[i] > length) --i;
    fixedSymbol(w, 257 + i);
    const unsigned extra = i < 8 || i == 28 ? 0 : (i - 4) / 4;
    w->bits(length - base[i], extra);
    w->code(0, 5);  // distance code 0: distance 1
}

// zlib header, the deflate data, the Adler-32 of total zeros.
Bytes zlibWrapped(const Bytes& deflate, size_t total) {
    Bytes z(2 + deflate.size());
    z[0] = 0x78;  // deflate, 32 KiB window
    z[1] = 0x01;
    std::copy(deflate.begin(), deflate.end(), z.begin() + 2);
    const Bytes zeros(total, 0);
    const uLong adler = adler32(adler32(0, nullptr, 0), zeros.data(), uInt(total));
    for (int s = 24; s >= 0; s -= 8) z.push_back(uint8_t(adler >> s));
    return z;
}

// total zeros in one fixed block: a literal, then matches at distance 1;
// reservedLength (286, 287) stands for the first match, reservedDistance
// (30, 31) for one match of length 3 once 24577 bytes are out.
Bytes fixedBlockOfZeros(size_t total, unsigned reservedLength, unsigned reservedDistance) {
    BitWriter w;
    w.bits(1, 1);  // last block
    w.bits(1, 2);  // fixed codes
    fixedSymbol(&w, 0);
    size_t out = 1;
    if (reservedLength) {
        fixedSymbol(&w, reservedLength);
        w.code(0, 5);
        out += 258;
    }
    bool distanceUsed = reservedDistance == 0;
    while (out < total) {
        const size_t left = total - out;
        if (!distanceUsed && out >= 24577 && left >= 3) {
            fixedSymbol(&w, 257);  // length 3
            w.code(reservedDistance, 5);
            w.bits(0, 13);
            out += 3;
            distanceUsed = true;
        } else if (left < 3) {
            fixedSymbol(&w, 0);
            ++out;
        } else {
            const unsigned length = unsigned(std::min<size_t>(left, 258));
            fixedMatchAtOne(&w, length);
            out += length;
        }
    }
    fixedSymbol(&w, 256);
    return zlibWrapped(w.done(), total);
}

// total zeros in one dynamic block that declares litlen literal/length
// codes (257 to 288) and distances distance codes (1 to 32): literal 0 and
// end of block with one bit each, one distance code.
Bytes dynamicBlockOfZeros(size_t total, unsigned litlen, unsigned distances) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(2, 2);  // dynamic codes
    w.bits(litlen - 257, 5);
    w.bits(distances - 1, 5);
    w.bits(18 - 4, 4);  // code length codes up to that of length 1
    // Code length code lengths in their stored order 16, 17, 18, 0, 8, 7, 9,
    // 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1: 18 (zeros) one bit, 0 and 1 two.
    const unsigned order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (unsigned symbol : order) w.bits(symbol == 18 ? 1 : symbol == 0 || symbol == 1 ? 2 : 0, 3);
    // Canonical codes: 18 -> 0, 0 -> 10, 1 -> 11.
    const auto length1 = [&] { w.code(3, 2); };
    const auto zeros = [&](unsigned n) {
        while (n > 0) {
            const unsigned run = std::min(n, 138u);
            if (run < 11) {
                for (unsigned i = 0; i < run; ++i) w.code(2, 2);
            } else {
                w.code(0, 1);
                w.bits(run - 11, 7);
            }
            n -= run;
        }
    };
    length1();  // literal 0
    zeros(255);
    length1();  // end of block
    zeros(litlen - 257);
    length1();  // distance code 0
    zeros(distances - 1);
    for (size_t i = 0; i < total; ++i) w.code(0, 1);
    w.code(1, 1);
    return zlibWrapped(w.done(), total);
}

// --- decoding both ways -----------------------------------------------------------

struct Decoded {
    bool ok = false;
    tPngDecoder used = tPngDecoder::Libpng;
    tImage image;
    std::vector<std::string> log;
};

void decode(const Bytes& png, bool keepAlpha, bool ownAllowed, Decoded* out) {
    PngLogCapture capture(2);
    tBlob blob = blobOf(png);
    out->ok = png_decodeBlob(&out->image, &blob, keepAlpha, ownAllowed, &out->used);
    out->log = PngLogCapture::lines();
}

bool logged(const Decoded& d, const std::string& part) {
    for (const std::string& line : d.log)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Pixels that differ between two decodes of the same size.
size_t differing(const tImage& a, const tImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return SIZE_MAX;
    size_t count = 0;
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x) count += a.getPixel(x, y) != b.getPixel(x, y);
    return count;
}

const Picture kPictures[] = {
    // Every colour type and bit depth; odd widths.
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, 37, 9},
    {"grey 2", PNG_COLOR_TYPE_GRAY, 2, 35, 9},
    {"grey 4", PNG_COLOR_TYPE_GRAY, 4, 33, 9},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, 31, 9},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, 29, 9},
    {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 27, 9},
    {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 25, 9},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, 23, 9},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16, 21, 9},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 19, 9},
    {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 17, 9},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, 15, 9, PNG_ALL_FILTERS, false, 2},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, 13, 9, PNG_ALL_FILTERS, false, 4},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, 11, 9, PNG_ALL_FILTERS, false, 16},
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, 9, 9, PNG_ALL_FILTERS, false, 256},
    {"one pixel", PNG_COLOR_TYPE_RGB, 8, 1, 1},
    {"one column", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 17},
    {"one column RGB", PNG_COLOR_TYPE_RGB, 8, 1, 17},  // rows as long as their pixels
    // tRNS: a grey or colour key (present in the image), palette alpha for
    // some entries, indices beyond a short palette, a grey key beyond the depth.
    {"grey 2 + key", PNG_COLOR_TYPE_GRAY, 2, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true},
    {"grey 4 + key beyond depth", PNG_COLOR_TYPE_GRAY, 4, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true, true},
    {"grey 8 + key beyond depth", PNG_COLOR_TYPE_GRAY, 8, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true, true},
    {"grey 8 + key", PNG_COLOR_TYPE_GRAY, 8, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true},
    {"grey 16 + key", PNG_COLOR_TYPE_GRAY, 16, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true},
    {"RGB 8 + key", PNG_COLOR_TYPE_RGB, 8, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true},
    {"RGB 16 + key", PNG_COLOR_TYPE_RGB, 16, 21, 7, PNG_ALL_FILTERS, false, 0, 0, true},
    {"palette 4 + tRNS", PNG_COLOR_TYPE_PALETTE, 4, 21, 7, PNG_ALL_FILTERS, false, 16, 5},
    {"palette 8 short + tRNS", PNG_COLOR_TYPE_PALETTE, 8, 21, 7, PNG_ALL_FILTERS, false, 40, 12},
    // Interlaced: libpng's.
    {"interlaced RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 29, 13, PNG_ALL_FILTERS, true},
    {"interlaced palette 2", PNG_COLOR_TYPE_PALETTE, 2, 29, 13, PNG_ALL_FILTERS, true, 4, 2},
    // Large enough for a 32 KiB window and several IDAT chunks.
    {"RGB 8 large", PNG_COLOR_TYPE_RGB, 8, 301, 211},
    {"RGBA 8 large, Paeth", PNG_COLOR_TYPE_RGB_ALPHA, 8, 257, 193, PNG_FILTER_PAETH},
};

const Picture& picture(const std::string& name) {
    for (const Picture& p : kPictures)
        if (name == p.name) return p;
    ADD_FAILURE() << "no picture " << name;
    return kPictures[0];
}

void expectSameDecodes(const Bytes& png, const std::string& what, bool ownExpected) {
    for (const bool keepAlpha : {true, false}) {
        SCOPED_TRACE(what + (keepAlpha ? ", alpha kept" : ", opaque"));
        Decoded own, reference;
        decode(png, keepAlpha, true, &own);
        decode(png, keepAlpha, false, &reference);
        ASSERT_TRUE(reference.ok);
        ASSERT_TRUE(own.ok);
        EXPECT_EQ(ownExpected ? tPngDecoder::Own : tPngDecoder::Libpng, own.used);
        EXPECT_EQ(tPngDecoder::Libpng, reference.used);
        EXPECT_EQ(0u, differing(own.image, reference.image));
        EXPECT_EQ(reference.image.channels(), own.image.channels());
    }
}

} // namespace

// Each picture, with each row filter alone and with libpng's choice per row,
// decodes to the same pixels as libpng makes of it; the own decoder takes
// every non-interlaced one of up to 8 bits a sample.
TEST(PngOwnDecoder, EqualsLibpngForEveryLayoutAndFilter) {
    const struct {
        const char* name;
        int flags;
        int type;  // the filter type in the rows, -1: libpng's choice
    } filters[] = {{"None", PNG_FILTER_NONE, 0}, {"Sub", PNG_FILTER_SUB, 1},    {"Up", PNG_FILTER_UP, 2},
                   {"Average", PNG_FILTER_AVG, 3}, {"Paeth", PNG_FILTER_PAETH, 4}, {"all", PNG_ALL_FILTERS, -1}};
    for (const Picture& base : kPictures) {
        for (const auto& f : filters) {
            Picture p = base;
            if (base.filters == PNG_ALL_FILTERS) p.filters = f.flags;
            else if (f.type != -1) continue;
            const std::string what = std::string(p.name) + ", filter " + f.name;
            const Bytes png = writeWithLibpng(p);
            ASSERT_FALSE(png.empty()) << what;
            // (libpng's writer filters rows of one pixel with None.)
            if (!p.interlaced && f.type >= 0 && base.filters == PNG_ALL_FILTERS && p.width > 1) {
                EXPECT_EQ(1u, rowFilters(png, p).count(f.type)) << what;
            }
            expectSameDecodes(png, what, !p.interlaced && p.bitDepth <= 8);
        }
    }
}

// The filters libpng chose for the large pictures include more than one
// kind, and the files hold several IDAT chunks (joined by the own decoder).
TEST(PngOwnDecoder, LargePicturesUseSeveralFiltersAndChunks) {
    const Picture& p = picture("RGB 8 large");
    const Bytes png = writeWithLibpng(p);
    EXPECT_GT(rowFilters(png, p).size(), 1u);
    size_t chunks = 0;
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + bigEndian(&png[at]))
        chunks += std::memcmp(&png[at + 4], "IDAT", 4) == 0;
    EXPECT_GT(chunks, 1u);
}

// A file decodes as its blob does, through the own decoder.
TEST(PngOwnDecoder, FileEqualsBlob) {
    TempDir dir;
    for (const Picture& p : {picture("RGB 8"), picture("RGBA 8 large, Paeth")}) {
        SCOPED_TRACE(p.name);
        const Bytes png = writeWithLibpng(p);
        const std::string path = dir.file("picture.png", png);
        tImage fromFile;
        ASSERT_TRUE(fromFile.loadPng(path, true));
        Decoded fromBlob;
        decode(png, true, true, &fromBlob);
        ASSERT_TRUE(fromBlob.ok);
        EXPECT_EQ(tPngDecoder::Own, fromBlob.used);
        EXPECT_EQ(0u, differing(fromFile, fromBlob.image));
    }
}

// Damaged image data: the own decoder does not take it, and the verdict,
// pixels and message are libpng's.  Data beyond the rows is a warning to
// libpng, which keeps the image; everything else is refused.
TEST(PngOwnDecoder, DamagedImageDataGetsLibpngsVerdict) {
    const uint32_t w = 45, h = 40;
    const Bytes raw = rawRgbRows(w, h);
    const Bytes z = zlibCompress(raw);
    Bytes longer = raw;
    longer.insert(longer.end(), 1 + w * 3, 0);  // one row more
    Bytes badFilter = raw;
    badFilter[7 * (1 + w * 3)] = 5;

    const Bytes good = rgbFile(w, h, z, 1000);
    Bytes badCrc = good;
    badCrc[8 + 25 + (8 + 1000 + 4) + 8 + 1000] ^= 0x01;  // the second IDAT chunk's CRC
    Bytes corrupt = z;
    corrupt[z.size() / 2] ^= 0x55;
    Bytes trailing = z;
    trailing.insert(trailing.end(), {1, 2, 3, 4});
    Bytes hugeChunk = rgbFile(w, h, z, z.size());
    hugeChunk[8 + 25 + 1] |= 0x10;  // the IDAT chunk's length 1 MiB beyond the file

    const struct {
        const char* name;
        Bytes png;
        bool accepted;
        const char* message;
    } cases[] = {
        {"cut inside IDAT", Bytes(good.begin(), good.begin() + long(good.size() / 2)), false,
         "lib error: input data ends early"},
        {"CRC error", badCrc, false, "lib error: IDAT: CRC error"},
        {"corrupt stream", rgbFile(w, h, corrupt, 1000), false, "lib error: IDAT:"},
        {"stream one row short", rgbFile(w, h, zlibCompress(Bytes(raw.begin(), raw.end() - long(1 + w * 3))), 1000),
         false, "lib error: Not enough image data"},
        {"stream one row long", rgbFile(w, h, zlibCompress(longer), 1000), true, "lib warning: IDAT: Too much image data"},
        {"bytes behind the stream", rgbFile(w, h, trailing, 1000), true, "lib warning: IDAT: Extra compressed data"},
        {"unknown filter", rgbFile(w, h, zlibCompress(badFilter), 1000), false, "lib error: bad adaptive filter value"},
        {"IDAT longer than the file", hugeChunk, false, "lib error: input data ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded own, reference;
        decode(c.png, true, true, &own);
        decode(c.png, true, false, &reference);
        EXPECT_EQ(c.accepted, reference.ok);
        EXPECT_EQ(c.accepted, own.ok);
        EXPECT_EQ(tPngDecoder::Libpng, own.used);
        EXPECT_TRUE(logged(reference, c.message));
        EXPECT_TRUE(logged(own, c.message));
        EXPECT_TRUE(logged(own, "read again by libpng"));
        if (c.accepted) EXPECT_EQ(0u, differing(own.image, reference.image));
        else EXPECT_EQ(0u, own.image.width());
    }
    expectSameDecodes(good, "undamaged", true);
}

// Streams that use what DEFLATE reserves, which zlib and so libpng refuse.
// The own decoder's inflater reads them (a kept difference: refusing them
// exactly would cost every decode its inflate time again), so the rows of
// zeros show as black pixels; libpng alone refuses them with zlib's text.
TEST(PngOwnDecoder, ReservedDeflateCodesAreReadByTheOwnDecoderAndRefusedByLibpng) {
    const uint32_t w = 12, h = 7, bigW = 100, bigH = 90;  // 259 and 27090 bytes of rows
    const size_t rows = h * (1 + 3 * w), bigRows = bigH * (1 + 3 * bigW);
    const struct {
        const char* name;
        Bytes png;
        const char* message;
    } cases[] = {
        {"length symbol 286", rgbFile(w, h, fixedBlockOfZeros(rows, 286, 0), 1000),
         "lib error: IDAT: invalid literal/length code"},
        {"length symbol 287", rgbFile(w, h, fixedBlockOfZeros(rows, 287, 0), 1000),
         "lib error: IDAT: invalid literal/length code"},
        {"distance code 30", rgbFile(bigW, bigH, fixedBlockOfZeros(bigRows, 0, 30), 1000),
         "lib error: IDAT: invalid distance code"},
        {"distance code 31", rgbFile(bigW, bigH, fixedBlockOfZeros(bigRows, 0, 31), 1000),
         "lib error: IDAT: invalid distance code"},
        {"288 literal and length codes", rgbFile(w, h, dynamicBlockOfZeros(rows, 288, 1), 1000),
         "lib error: IDAT: too many length or distance symbols"},
        {"32 distance codes", rgbFile(w, h, dynamicBlockOfZeros(rows, 257, 32), 1000),
         "lib error: IDAT: too many length or distance symbols"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded own, reference;
        decode(c.png, true, true, &own);
        decode(c.png, true, false, &reference);
        EXPECT_FALSE(reference.ok);
        EXPECT_TRUE(logged(reference, c.message)) << ::testing::PrintToString(reference.log);
        EXPECT_EQ(0u, reference.image.width());
        ASSERT_TRUE(own.ok);
        EXPECT_EQ(tPngDecoder::Own, own.used);
        EXPECT_FALSE(logged(own, "lib error")) << ::testing::PrintToString(own.log);
        size_t black = 0;
        for (uint32_t y = 0; y < own.image.height(); ++y)
            for (uint32_t x = 0; x < own.image.width(); ++x) black += own.image.getPixel(x, y) == 0xFF000000u;
        EXPECT_EQ(size_t(own.image.width()) * own.image.height(), black);
        EXPECT_GT(black, 0u);
    }
    // The same streams without reserved codes: both decoders read them alike.
    expectSameDecodes(rgbFile(w, h, fixedBlockOfZeros(rows, 0, 0), 1000), "fixed block", true);
    expectSameDecodes(rgbFile(w, h, dynamicBlockOfZeros(rows, 286, 30), 1000), "dynamic block", true);
}
