/*
 * Parses submitted device-section fields into integers, hexadecimal values, bus addresses and
 * plain file names, and formats hexadecimal text. Each parser writes its output only on success.
 * takeInt and takeHex build on formInt and formHex to update a field only when the form gives a
 * valid value.
 */
#include "form_values.h"

#include <cctype>

#include "kt/safe_name.h"

namespace webconfig {

bool formInt(const tWebQuery& query, const char* key, int64_t min, int64_t max, int64_t* out) {
    if (!query.valuePresent(key)) return false;
    const tString text = query.value(key).trim();
    // Both defaults differ, so a text that is no number gives away itself.
    const int64_t a = text.toInt64Def(INT64_MIN), b = text.toInt64Def(INT64_MAX);
    // For example, "12" parses to 12 with both defaults, while "x" gives INT64_MIN and INT64_MAX,
    // which differ and so reveal the failure.
    if (a != b || a < min || a > max) return false;
    *out = a;
    return true;
}

bool formHex(const tWebQuery& query, const char* key, uint64_t max, uint64_t* out) {
    tString text = query.value(key).trim();
    // The prefix is cut only when digits follow it. "0x" alone stays as it is and then fails the
    // digit test on 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
    // At most 16 digits fit 64 bits, so the shifts below cannot overflow. "0x1F" gives 31.
    if (text.empty() || text.size() > 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    if (value > max) return false;
    *out = value;
    return true;
}

bool formBusAddress(const tWebQuery& query, const char* key, uint8_t* out) {
    int64_t address = 0;
    // Accepts 1 to 0xffff and keeps the low byte. 0x0105 gives 5, while 0x0100 is refused because
    // its low byte is 0.
    if (!formInt(query, key, 1, 0xffff, &address) || (address & 0xff) == 0) return false;
    *out = static_cast<uint8_t>(address & 0xff);
    return true;
}

tString hexText(uint64_t value, int digits) {
    // The value is zero-padded to the given width; hexText(31, 4) gives "001F".
    return tString::sprintfmt("%0*llX", digits, static_cast<unsigned long long>(value));
}

tString plainFileName(const tString& text) {
    // Names typed on a Windows machine come with backslashes.
    tString name = tString(text.trim()).fileName();
    // The part after the last backslash is kept, so "C:\dir\a.png" becomes "a.png". A result that
    // is not a safe base name gives an empty string.
    const size_t slash = name.rfind('\\');
    if (slash != tString::npos) name = name.substr(slash + 1);
    return kt::isSafeBaseName(name) ? name : tString();
}

} // namespace webconfig
