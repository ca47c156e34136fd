/*
 * Maps display dots to bits of the 70-byte image by looking each (x, y) up in the dot table. A bit
 * number n is then bit n % 8 of byte n / 8. Bit 0 doubles as the out-of-range answer, so setPixel
 * and getPixel treat it as no dot.
 */
#include "lcd/Mbgf00101002.h"

#include <cstring>

#include "dot_table.h"

namespace {

constexpr unsigned kBits = MBGF00101002_BUF_SIZE * 8;  // 560

} // namespace

void Mbgf00101002_clear(uint8_t* buffer) {
    if (buffer) std::memset(buffer, 0, MBGF00101002_BUF_SIZE);
}

uint16_t Mbgf00101002_translate(unsigned x, unsigned y) {
    if (x >= MBGF00101002_WIDTH || y >= MBGF00101002_HEIGHT) return 0;
    return kMbgf00101002DotTable[x][y];
}

void Mbgf00101002_setPixel(uint8_t* buffer, unsigned x, unsigned y, bool on, bool flip) {
    if (!buffer || x >= MBGF00101002_WIDTH || y >= MBGF00101002_HEIGHT) return;
    if (flip) {
        // Mirroring after the range check keeps coordinates in range: (0, 0) becomes (59, 8).
        x = MBGF00101002_WIDTH - 1 - x;
        y = MBGF00101002_HEIGHT - 1 - y;
    }
    const unsigned n = Mbgf00101002_translate(x, y);
    // Rejects 0, the out-of-range result, and table entries past the image. For example, n = 13
    // touches byte 1 with mask 0x20.
    if (n < 1 || n >= kBits) return;
    const uint8_t mask = uint8_t(1u << (n % 8));
    if (on)
        buffer[n / 8] |= mask;
    else
        buffer[n / 8] &= uint8_t(~mask);
}

int Mbgf00101002_getPixel(const uint8_t* buffer, unsigned x, unsigned y) {
    if (!buffer) return 0;
    const unsigned n = Mbgf00101002_translate(x, y);
    if (n < 1 || n >= kBits) return 0;
    return (buffer[n / 8] >> (n % 8)) & 1;
}

void Mbgf00101002_setIdx(uint8_t* buffer, unsigned bit) {
    if (buffer && bit < kBits) buffer[bit / 8] |= uint8_t(1u << (bit % 8));
}

void Mbgf00101002_invert(uint8_t* buffer) {
    if (!buffer) return;
    // Starting at 1 leaves the header byte unchanged.
    for (unsigned i = 1; i < MBGF00101002_BUF_SIZE; ++i) buffer[i] = uint8_t(~buffer[i]);
}

uint8_t* Mbgf00101002_getBuf(uint8_t* buffer) {
    if (buffer) buffer[0] = 0;
    return buffer;
}

unsigned Mbgf00101002_getBufSize() { return MBGF00101002_BUF_SIZE; }
