#pragma once
// What the network forms may put into the interfaces file and the access
// point's settings: both files are read by programs that run as root at the
// next network start, so a value is taken only when it is exactly what its
// field means (a line break would add a command of its own).
#include "kt/tString.h"

namespace webstatus {

// Four decimal bytes "a.b.c.d" without leading zeros (some tools read
// "010" as octal); an empty text (a field left blank) too.
bool isDottedQuadOrEmpty(const tString& text);
// 1 to 32 bytes without control characters.
bool isValidSsid(const tString& ssid);
// 8 to 63 printable ASCII characters, as WPA requires.
bool isValidPassphrase(const tString& passphrase);

// The WPA pre-shared key of the network: PBKDF2-HMAC-SHA1 of the
// passphrase with the SSID as salt, 4096 rounds, 32 bytes as 64 lower-case
// hex digits.  Empty when either value is invalid.
tString wpaPresharedKey(const tString& ssid, const tString& passphrase);

} // namespace webstatus
