// CRC-16/CCITT-FALSE (polynomial 0x1021) and CRC-32/MPEG-2 (polynomial
// 0x04C11DB7), both unreflected and without final XOR.
#include "pl_crc.h"

#include <array>

namespace {

// Entry i is what remains of byte i placed in the top byte of the register after eight shifts,
// each folding in 0x1021 when the top bit was set.
constexpr std::array<uint16_t, 256> makeCrc16Table() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = uint16_t(i << 8);
        for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
        t[i] = c;
    }
    return t;
}

// This is the same construction as the 16-bit table, with byte i in the top byte of 32 bits and
// the polynomial 0x04C11DB7.
constexpr std::array<uint32_t, 256> makeCrc32Table() {
    std::array<uint32_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint32_t c = uint32_t(i) << 24;
        for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        t[i] = c;
    }
    return t;
}

// Four tables: entry k of table n is the CRC of byte k followed by n zero
// bytes, so four bytes take one step instead of four.
constexpr std::array<std::array<uint32_t, 256>, 4> makeCrc32Slices() {
    std::array<std::array<uint32_t, 256>, 4> t{};
    t[0] = makeCrc32Table();
    // Slice n is slice n-1 with eight more zero bits shifted through: shift by a byte, then fold
    // the byte that leaves the top back through table 0.
    for (size_t n = 1; n < 4; ++n)
        for (unsigned i = 0; i < 256; ++i)
            t[n][i] = (t[n - 1][i] << 8) ^ t[0][t[n - 1][i] >> 24];
    return t;
}

constexpr auto kCrc16 = makeCrc16Table();
constexpr auto kCrc32Slices = makeCrc32Slices();
constexpr const std::array<uint32_t, 256>& kCrc32 = kCrc32Slices[0];

// The top register byte XOR the input byte selects the entry, and the remaining bits move up a
// byte.
inline uint16_t step16(uint16_t crc, uint8_t byte) { return uint16_t((crc << 8) ^ kCrc16[((crc >> 8) ^ byte) & 0xFF]); }
inline uint32_t step32(uint32_t crc, uint8_t byte) { return (crc << 8) ^ kCrc32[((crc >> 24) ^ byte) & 0xFF]; }

// Four bytes b0 b1 b2 b3, in the order the CRC takes them.
inline uint32_t step32x4(uint32_t crc, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    // All four bytes enter at once because the CRC is linear; the top byte still has three bytes
    // to pass, so it uses slice 3, and the lowest byte uses slice 0.
    crc ^= uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3;
    return kCrc32Slices[3][crc >> 24] ^ kCrc32Slices[2][(crc >> 16) & 0xFF] ^
           kCrc32Slices[1][(crc >> 8) & 0xFF] ^ kCrc32Slices[0][crc & 0xFF];
}

} // namespace

extern "C" {

const uint16_t crc16_init = 0xFFFF;
const uint32_t crc32_init = 0xFFFFFFFFu;

uint16_t crc16_run(uint16_t crc, const uint8_t* data, size_t length) {
    // Null data returns crc unchanged, whatever the length.
    if (!data) return crc;
    for (size_t i = 0; i < length; ++i) crc = step16(crc, data[i]);
    return crc;
}

uint16_t crc16_run_swaped(uint16_t crc, const uint8_t* data, size_t length) {
    if (!data) return crc;
    // Bytes are taken in pairs with each pair swapped: A B C D is taken as B A D C, and an odd
    // last byte is not taken.
    for (size_t i = 0; i + 1 < length; i += 2) {
        crc = step16(crc, data[i + 1]);
        crc = step16(crc, data[i]);
    }
    return crc;
}

uint32_t crc32_mpeg2(uint32_t crc, const uint8_t* data, size_t length) {
    if (!data) return crc;
    size_t i = 0;
    // Whole groups of four take one step each, and the 0 to 3 bytes left take one step each.
    for (; i + 4 <= length; i += 4) crc = step32x4(crc, data[i], data[i + 1], data[i + 2], data[i + 3]);
    for (; i < length; ++i) crc = step32(crc, data[i]);
    return crc;
}

uint32_t crc32_mpeg2_swaped(uint32_t crc, const uint8_t* data, size_t length) {
    if (!data) return crc;
    size_t i = 0;
    // Swapping inside each 16-bit pair keeps the order of crc16_run_swaped: with length 7, bytes 0
    // to 3 go as 1 0 3 2, then 5 4, and byte 6 is not taken.
    for (; i + 4 <= length; i += 4) crc = step32x4(crc, data[i + 1], data[i], data[i + 3], data[i + 2]);
    for (; i + 1 < length; i += 2) {
        crc = step32(crc, data[i + 1]);
        crc = step32(crc, data[i]);
    }
    return crc;
}

} // extern "C"
