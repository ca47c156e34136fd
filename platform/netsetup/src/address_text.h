#pragma once
// How the library writes addresses as text, one form everywhere.
#include <cstddef>
#include <cstdint>

#include "kt/tString.h"

namespace netsetup {

// "192.168.10.1" from the address's four bytes, the first most significant.
tString ipv4Text(uint32_t address);
// "00:1a:2b:3c:4d:5e": lower-case hex pairs joined by colons.
tString hardwareText(const uint8_t* bytes, size_t length);

} // namespace netsetup
