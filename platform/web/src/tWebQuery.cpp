/*
 * Parses a URL query string into decoded key and value pairs and answers lookups on them. The
 * constructor splits on "&", cuts each pair at its first "=" and decodes both halves with decode;
 * every lookup treats a null key as the empty key.
 */
#include "web/tWebQuery.h"

#include <cstring>

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

tWebQuery::tWebQuery(const char* query) {
    if (!query) return;
    tStringList pairs;
    pairs.separateString(query, "&");
    for (const tString& pair : pairs) {
        const size_t eq = pair.find('=');
        const tString key = decode(pair.substr(0, eq));
        // A pair without "=" is a key with an empty value, so "flag" is present and reads as "".
        const tString value = eq == tString::npos ? tString() : decode(pair.substr(eq + 1));
        values_.emplace(key, value);
    }
}

tString tWebQuery::value(const char* key) const {
    const auto it = values_.find(key ? key : "");
    return it == values_.end() ? tString() : it->second;
}

int tWebQuery::valueIntDef(const char* key, int def) const {
    const auto it = values_.find(key ? key : "");
    return it == values_.end() ? def : it->second.toIntDef(def);
}

bool tWebQuery::valuePresent(const char* key) const { return values_.count(key ? key : "") != 0; }

tString tWebQuery::decode(const tString& text) {
    tString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}
