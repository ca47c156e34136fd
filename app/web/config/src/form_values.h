#pragma once
// Numbers read from a submitted form of the device sections: each gives
// false (and leaves its output alone) for a field that is missing, not a
// whole number or out of range, so the caller keeps the stored value.
#include <cstdint>

#include "kt/tString.h"
#include "web/tWebQuery.h"

namespace webconfig {

bool formInt(const tWebQuery& query, const char* key, int64_t min, int64_t max, int64_t* out);
// Hexadecimal digits, with or without "0x", at most max.
bool formHex(const tWebQuery& query, const char* key, uint64_t max, uint64_t* out);
// The text form of value with digits hexadecimal digits, upper case.
tString hexText(uint64_t value, int digits);

template <typename T>
void takeInt(const tWebQuery& query, const char* key, int64_t min, int64_t max, T* field) {
    int64_t v = 0;
    if (formInt(query, key, min, max, &v)) *field = static_cast<T>(v);
}

template <typename T>
void takeHex(const tWebQuery& query, const char* key, uint64_t max, T* field) {
    uint64_t v = 0;
    if (formHex(query, key, max, &v)) *field = static_cast<T>(v);
}

// A station-bus address: the bus carries it in one byte, so a wider number
// gives its low byte; 0 addresses no member and is refused like a field
// that is missing or no number.
bool formBusAddress(const tWebQuery& query, const char* key, uint8_t* out);

// A file name from a form without its directory part.
tString plainFileName(const tString& text);

} // namespace webconfig
