#pragma once
// The library's own log line (through the program's log hook), its clock,
// delays and byte-order helpers.  Plain C interface.
#include <stdint.h>

#include "epdc_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// One line to the log hook, formatted as by printf.
void epdc_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Monotonic milliseconds of the process clock.
uint64_t systime_ms(void);
uint16_t swap16(uint16_t value);
// Reverses the four bytes at p in place; returns p.
char* swap32(char* p);

// Delays of n microseconds or milliseconds; only the low 16 bits of n count,
// 0 returns at once.
void udelay(unsigned n);
void mdelay(unsigned n);
// Delay of a timing-table value or another millisecond count (0 or less
// returns at once).
void epdc_sleep_ms(int ms);

#ifdef __cplusplus
}
#endif
