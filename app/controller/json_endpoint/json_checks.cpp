/*
 * Validates texts from the web interface before they reach the system or the hardware: addresses
 * and host names, time zone names looked up in the zoneinfo tree below the root prefix, AT command
 * lines, the clock tool's arguments, and register-script lines parsed into a tRegisterLine. Three
 * private helpers do the character work: decimal digit runs with a length cap, hex numbers of at
 * most four digits, and single host-name labels. Every check answers false instead of failing, and
 * parseRegisterLine writes its output only after the whole line has passed.
 */
#include "json_checks.h"

#include <arpa/inet.h>

#include <cctype>

#include "controller/system_root.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"

namespace ovra {

namespace {

// False on empty text or more than maxLength characters; with maxLength 3, "255" passes and "0255"
// fails, so leading zeros count toward the cap.
bool allDigits(const tString& text, size_t maxLength) {
    if (text.empty() || text.size() > maxLength) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// At most four hex digits keep value within 16 bits, so the cast below is exact: "1aF" gives 1*256
// + 10*16 + 15 = 431, "ffff" gives 65535; *out is written only on success.
bool hexNumber(const tString& text, uint16_t* out) {
    if (text.empty() || text.size() > 4) return false;
    unsigned value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    *out = static_cast<uint16_t>(value);
    return true;
}

// One dot-separated label: 1 to 63 letters, digits or hyphens, with no hyphen at either end.
bool hostLabel(const tString& label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

} // namespace

bool isIpOrHostName(const tString& text) {
    // inet_pton reads c_str(), which ends at the first NUL, so a text with an embedded NUL is
    // refused before it gets there.
    if (text.empty() || text.size() > 253 || text.find('\0') != tString::npos) return false;
    unsigned char address[16];
    // Numeric addresses are accepted before the label check, so "::1" passes although a colon is
    // no label character.
    if (inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1)
        return true;
    tStringList labels;
    labels.separateString(text, ".", true);
    for (const tString& label : labels)
        if (!hostLabel(label)) return false;
    return true;
}

bool isTimezoneName(const tString& text) {
    if (text == "UTC") return true;
    // Only a relative path accepted by kt::isSafeRelativePath is joined to the zoneinfo directory
    // below the root prefix.
    if (text.size() > 64 || !kt::isSafeRelativePath(text)) return false;
    const tString path = systemPath("/usr/share/zoneinfo/") + text;
    // A directory such as "Europe" exists but names no zone, hence the second test.
    return tFileInfo::exists(path.c_str()) && !tFileInfo::isDirectory(path.c_str());
}

bool isAtCommandLine(const tString& text) {
    if (text.empty() || text.size() > 256) return false;
    // Control characters, CR and LF among them, and bytes above '~' are refused, so the text stays
    // one printable line.
    for (char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

bool isRtcArguments(const tString& command, const tString& time, const tString& relative) {
    // Only the command is compared without regard to case; "never" in time must be sent in lower
    // case.
    const tString c = command.toLower();
    if (c != "now" && c != "sleep" && c != "wake" && c != "dump") return false;
    if (!time.empty() && time != "never" && !allDigits(time, 12)) return false;
    return relative.empty() || allDigits(relative, 9);
}

bool parseRegisterLine(const tString& line, tRegisterLine* out) {
    // The first 'r' or 'w' splits the line: "12w1A:ff" gives port 12, a write, register 0x1A and
    // value 0x00FF.
    const size_t letter = line.find_first_of("rw");
    if (letter == tString::npos || !allDigits(line.substr(0, letter), 3)) return false;
    const int port = tString(line.substr(0, letter)).toIntDef(-1);
    // Three digits still allow 256 to 999, so the range is checked after conversion.
    if (port < 0 || port > 255) return false;
    // Filled in a local so that *out stays untouched when a later part fails.
    tRegisterLine parsed;
    parsed.port = static_cast<uint8_t>(port);
    parsed.write = line[letter] == 'w';
    const tString rest = line.substr(letter + 1);
    if (!parsed.write) {
        if (!hexNumber(rest, &parsed.reg)) return false;
    } else {
        const size_t colon = rest.find(':');
        // The first colon splits register from value; a second colon stays in the value part,
        // which hexNumber refuses.
        if (colon == tString::npos || !hexNumber(rest.substr(0, colon), &parsed.reg) ||
            !hexNumber(rest.substr(colon + 1), &parsed.value))
            return false;
    }
    *out = parsed;
    return true;
}

} // namespace ovra
