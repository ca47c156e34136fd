/*
 * Bitwise MSB-first CRC-16: each mapped byte is XORed into the register's high half and shifted
 * through the polynomial eight times.
 */
#include "crc16.h"

u8 straight_8(u8 value) { return value; }
u16 straight_16(u16 value) { return value; }

u16 crc16(const u8* data, int length, u8 (*in)(u8), u16 (*out)(u16), u16 init, u16 polynomial) {
    u16 crc = init;
    // A null pointer or a non-positive length returns out(init).
    for (int i = 0; data && i < length; ++i) {
        crc ^= u16(in(data[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? u16((crc << 1) ^ polynomial) : u16(crc << 1);
    }
    return out(crc);
}

u16 crc16ccitt(const u8* data, int length) { return crc16(data, length, straight_8, straight_16, 0xFFFF, 0x1021); }
