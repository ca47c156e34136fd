/*
 * Formats addresses as text. ipv4Text writes four decimal bytes, the most significant first.
 * hardwareText writes each byte as two lower-case hex digits, joined by colons.
 */
#include "address_text.h"

#include <cstdio>

namespace netsetup {

tString ipv4Text(uint32_t address) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 0xff),
             unsigned((address >> 8) & 0xff), unsigned(address & 0xff));
    return text;
}

tString hardwareText(const uint8_t* bytes, size_t length) {
    tString out;
    for (size_t i = 0; i < length; ++i) {
        char pair[4];
        snprintf(pair, sizeof pair, i ? ":%02x" : "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

} // namespace netsetup
