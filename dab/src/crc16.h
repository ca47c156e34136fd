#pragma once
// CRC-16 as carried by MSC data groups and packets: MSB first, no final
// XOR.  A block that ends in its own complemented CCITT CRC leaves
// kCrcResidue when the CRC is run over the whole of it, CRC included.
#include <cstdint>

using u8 = uint8_t;
using u16 = uint16_t;

constexpr u16 kCrcResidue = 0x1D0F;

u8 straight_8(u8 value);
u16 straight_16(u16 value);
u16 crc16(const u8* data, int length, u8 (*in)(u8), u16 (*out)(u16), u16 init, u16 polynomial);
u16 crc16ccitt(const u8* data, int length);
