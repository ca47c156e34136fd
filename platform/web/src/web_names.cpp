#include "web/web_names.h"

#include <cstring>

#include "kt/safe_name.h"

namespace web {

namespace {

bool plainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

constexpr size_t kMaxName = 128;

} // namespace

tString uploadName(const tString& clientName) {
    // Browsers on Windows send the whole path with backslashes.
    const size_t cut = clientName.find_last_of("/\\");
    const tString base = cut == tString::npos ? clientName : tString(clientName.substr(cut + 1));
    tString name;
    for (char c : base) name += plainChar(c) ? c : '_';
    const size_t start = name.find_first_not_of('.');
    name = start == tString::npos ? tString() : tString(name.substr(start));
    if (name.size() > kMaxName) {
        const size_t dot = name.rfind('.');
        const size_t extension = dot == tString::npos || name.size() - dot > 16 ? 0 : name.size() - dot;
        name = name.substr(0, kMaxName - extension) + name.substr(name.size() - extension);
    }
    return kt::isSafeBaseName(name) ? name : tString();
}

tString headerValueEncode(const tString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    tString out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("-._~/:?=&#", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace web
