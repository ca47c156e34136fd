#pragma once
// Checks of the texts the web interface hands to the sign's hardware and
// system, and the escaping of texts that go into HTML.
#include "kt/tString.h"

namespace ovra {

// A dotted IPv4 or an IPv6 address, or a host name (labels of letters,
// digits and "-", not starting or ending with "-", at most 253 bytes).
bool isIpOrHostName(const tString& text);
// A zone of the time zone database below the root prefix
// ("/usr/share/zoneinfo/Europe/Berlin"), or "UTC".
bool isTimezoneName(const tString& text);
// One line of printable ASCII, 1 to 256 bytes.
bool isAtCommandLine(const tString& text);
// The clock tool's own commands ("now", "sleep", "wake", "dump", any case),
// a time of decimal seconds or "never" or nothing, and decimal seconds or nothing.
bool isRtcArguments(const tString& command, const tString& time, const tString& relative);

// One line of the panel controller register script: port (decimal, 0 to
// 255), "r", register (1 to 4 hex digits); or port, "w", register, ":",
// value (1 to 4 hex digits).
struct tRegisterLine {
    bool write = false;
    uint8_t port = 0;
    uint16_t reg = 0;
    uint16_t value = 0;
};
bool parseRegisterLine(const tString& line, tRegisterLine* out);

} // namespace ovra
