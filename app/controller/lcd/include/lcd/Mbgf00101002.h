#pragma once
// The dot-matrix map of the 60 x 9 line display: which bit of the 70-byte
// image the driver shifts out lights which dot.  Byte 0 is a header byte
// (0 when the image goes to the display); the dots are bits 8 to 551, bit n
// being bit n % 8 of byte n / 8.
#include <cstdint>

constexpr unsigned MBGF00101002_WIDTH = 60;
constexpr unsigned MBGF00101002_HEIGHT = 9;
constexpr unsigned MBGF00101002_BUF_SIZE = 70;

// All 70 bytes 0.
void Mbgf00101002_clear(uint8_t* buffer);
// Sets (on) or clears the dot at column x, row y; with flip both axes are
// mirrored first.  Dots outside the display change nothing.
void Mbgf00101002_setPixel(uint8_t* buffer, unsigned x, unsigned y, bool on, bool flip);
// 1 when the dot is set, 0 when not or outside the display (never flipped).
int Mbgf00101002_getPixel(const uint8_t* buffer, unsigned x, unsigned y);
// Sets bit number bit of the image; numbers from 560 on change nothing.
void Mbgf00101002_setIdx(uint8_t* buffer, unsigned bit);
// Inverts bytes 1 to 69.
void Mbgf00101002_invert(uint8_t* buffer);
// The buffer with its header byte set to 0, ready to be written.
uint8_t* Mbgf00101002_getBuf(uint8_t* buffer);
unsigned Mbgf00101002_getBufSize();
// The bit number of dot (x, y); 0 for x above 59 or y above 8.
uint16_t Mbgf00101002_translate(unsigned x, unsigned y);
