#pragma once
// CRC-16/CCITT-FALSE and CRC-32/MPEG-2, plain and over pairwise exchanged
// bytes (the order in which 16-bit words leave for the controller).
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const uint16_t crc16_init;  // 0xFFFF
extern const uint32_t crc32_init;  // 0xFFFFFFFF

uint16_t crc16_run(uint16_t crc, const uint8_t* data, size_t length);
// Bytes taken as 1, 0, 3, 2, ...; an odd last byte is left out.
uint16_t crc16_run_swaped(uint16_t crc, const uint8_t* data, size_t length);
uint32_t crc32_mpeg2(uint32_t crc, const uint8_t* data, size_t length);
uint32_t crc32_mpeg2_swaped(uint32_t crc, const uint8_t* data, size_t length);

#ifdef __cplusplus
}
#endif
