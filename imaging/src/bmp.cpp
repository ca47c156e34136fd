// BMP files of tImage: 24 and 32 bits per pixel, and a 4-bit grey palette form.
#include "tImage.h"

#include "kt/tFile.h"

#include <new>

namespace {

// Largest BMP file read: the biggest allowed image with row padding and a
// header at the largest 16-bit data offset.
constexpr size_t kMaxBmpFile = size_t(IMAGE_MAX_PIXELS) * 4 + (size_t(1) << 20);

// Reads a little-endian 16-bit value from two bytes. The caller must have checked that at + 1 lies
// inside the buffer; decodeBMP checks for 54 bytes before reading up to offset 29.
inline uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

// Little-endian: low byte at `at`, high byte after it.
inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Low half at `at`, high half at `at + 2`, both little-endian.
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

// The header fields the two writers share; sizes travel as 16-bit values.
void putHeader(std::vector<uint8_t>& b, uint32_t dataOffset, uint32_t width, uint32_t height, uint32_t bits) {
    b[0] = 'B';
    b[1] = 'M';
    // File size field: the whole buffer, so both writers size the buffer before calling this.
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, dataOffset);
    // 40 is the size of the info header that follows the 14-byte file header (14 + 40 = 54).
    put32(b, 14, 40);
    // Width and height go into 32-bit fields as 16-bit values. The upper bytes stay 0 because the
    // buffer was zero-filled.
    put16(b, 18, width & 0xFFFF);
    put16(b, 22, height & 0xFFFF);
    // Plane count, which is always 1.
    put16(b, 26, 1);
    put16(b, 28, bits);
}

// Only an all-lower or all-upper ending passes; ".Bmp" is refused.
bool hasBmpEnding(const tString& path) { return path.endsWith(".bmp") || path.endsWith(".BMP"); }

} // namespace

// Returns 0 on success, -1 under 54 bytes, 1 without "BM", 2 for depths other than 24 and 32, 3
// when the rows overrun the data, and 4 for a zero or refused size or a failed allocation. Offset,
// width and height are read as their low 16 bits only.
int tImage::decodeBMP(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 54) return -1;
    if (bytes[0] != 'B' || bytes[1] != 'M') return 1;
    const uint32_t bits = u16(bytes, 28);
    if (bits != 24 && bits != 32) return 2;
    const uint32_t offset = u16(bytes, 10);
    const uint32_t width = u16(bytes, 18);
    const uint32_t height = u16(bytes, 22);
    const uint32_t bpp = bits / 8;
    // Each file row is padded to a multiple of 4 bytes. For example, width 5 at 3 bytes per pixel
    // gives 15 + 3 = 18, masked to 16.
    const uint64_t rowSize = (uint64_t(width) * bpp + 3) & ~uint64_t(3);
    // Every row must lie inside the buffer before any is read. The sums are 64-bit so large fields
    // cannot wrap.
    if (bytes.size() < uint64_t(offset) + uint64_t(height) * rowSize) return 3;
    if (width == 0 || height == 0 || !imageSizeAllowed(width, height)) return 4;

    // Decoded aside, so that a failure leaves this image as it was.
    tImageMin decoded;
    if (!decoded.init(width, height, bpp)) return 4;
    uint32_t* px = decoded.pixels();
    for (uint32_t i = 0; i < height; ++i) {
        // Rows are stored bottom-up, so image row i comes from file row height - 1 - i.
        const uint8_t* row = bytes.data() + offset + size_t(height - 1 - i) * rowSize;
        uint32_t* out = px + size_t(i) * width;
        // File pixels are B, G, R(, A). 24-bit pixels become opaque 0xFFRRGGBB; 32-bit ones keep
        // the file's fourth byte as alpha.
        if (bpp == 3) {
            for (uint32_t x = 0; x < width; ++x, row += 3)
                out[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
        } else {
            for (uint32_t x = 0; x < width; ++x, row += 4)
                out[x] = uint32_t(row[3]) << 24 | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
        }
    }
    grabDataFromImage(&decoded);
    return 0;
}

bool tImage::loadBmp(const tString& path) {
    if (!hasBmpEnding(path) || !tFileInfo::exists(path.c_str())) return false;
    tBlob file;
    // A file larger than kMaxBmpFile is not loaded.
    if (!file.loadFromFile(path.c_str(), kMaxBmpFile)) return false;
    // Any decode error code becomes false.
    return decodeBMP(file.bytes()) == 0;
}

void tImage::encodeBMP(std::vector<uint8_t>& bytes) const {
    bytes.clear();
    // The header holds 16-bit sizes: larger images have no BMP form here.
    if (m_width > 0xFFFF || m_height > 0xFFFF) return;
    // Only a 4-channel image keeps alpha as 32-bit; every other channel count is written as
    // 24-bit.
    const uint32_t bpp = m_channels == 4 ? 4 : 3;
    const size_t rowSize = rowBytesFor(m_width, bpp);
    // Zero-filled, so row padding and all header fields putHeader leaves alone stay 0.
    bytes.assign(54 + rowSize * m_height, 0);
    putHeader(bytes, 54, m_width, m_height, bpp * 8);
    for (uint32_t i = 0; i < m_height; ++i) {
        uint8_t* row = bytes.data() + 54 + size_t(m_height - 1 - i) * rowSize;
        const uint32_t* in = pixels() + size_t(i) * m_width;
        for (uint32_t x = 0; x < m_width; ++x) {
            // Written low byte first, giving B, G, R and then A for 32-bit output.
            const uint32_t p = in[x];
            *row++ = uint8_t(p);
            *row++ = uint8_t(p >> 8);
            *row++ = uint8_t(p >> 16);
            if (bpp == 4) *row++ = uint8_t(p >> 24);
        }
    }
}

void tImage::encodeBMP_4bpp(std::vector<uint8_t>& bytes) const {
    bytes.clear();
    if (m_width > 0xFFFF || m_height > 0xFFFF) return;
    // Two pixels per byte, rounded up, then padded to 4 bytes. For example, width 5 gives 3 bytes,
    // padded to 4.
    const size_t rowSize = ((size_t(m_width) + 1) / 2 + 3) & ~size_t(3);
    // 118 = 54 header bytes + 16 palette entries of 4 bytes.
    bytes.assign(118 + rowSize * m_height, 0);
    putHeader(bytes, 118, m_width, m_height, 4);
    // Number of palette colours used.
    put32(bytes, 46, 16);
    for (uint32_t k = 0; k < 16; ++k) {
        // Entry k is grey 17 x k (0, 17, ..., 255). Its fourth byte stays 0.
        bytes[54 + 4 * k] = bytes[55 + 4 * k] = bytes[56 + 4 * k] = uint8_t(17 * k);
    }
    for (uint32_t i = 0; i < m_height; ++i) {
        uint8_t* row = bytes.data() + 118 + size_t(m_height - 1 - i) * rowSize;
        const uint32_t* in = pixels() + size_t(i) * m_width;
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint8_t grey = colorPixelToGray(in[x], 255);
            // Rounds to the nearest of the 16 levels. For example, grey 200 gives 200 / 17 + 0.5 =
            // 12.26, so nibble 12.
            const uint8_t nibble = uint8_t(unsigned(grey / 17.0 + 0.5));
            // An even x writes the high nibble and clears the low one; the odd x that follows ORs
            // in the low nibble. With an odd width, the last low nibble stays 0.
            if (x % 2 == 0)
                row[x / 2] = uint8_t(nibble << 4);
            else
                row[x / 2] |= nibble;
        }
    }
}

bool tImage::saveBmp(const tString& path) const {
    std::vector<uint8_t> bytes;
    // Allocation failure while encoding becomes false instead of an exception.
    try {
        encodeBMP(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Empty bytes means the image has a side over 65535 and so has no BMP form.
    if (bytes.empty()) return false;
    return tFile::writeFileAtomic(path.c_str(), bytes.data(), bytes.size());
}

bool tImage::saveBmp_4bpp(const tString& path) const {
    std::vector<uint8_t> bytes;
    try {
        encodeBMP_4bpp(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (bytes.empty()) return false;
    return tFile::writeFileAtomic(path.c_str(), bytes.data(), bytes.size());
}
