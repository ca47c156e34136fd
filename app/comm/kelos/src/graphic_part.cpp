/*
 * Parses one text graphic telegram: a fixed decimal header, a kind letter, for "S" a name up to a
 * bar, then a hex count that must match exactly the hex pairs left. Each helper stops at the first
 * bad character, and the parser writes out only when the whole telegram passes.
 */
#include "kelos/graphic_part.h"

namespace {

// Reads exactly digits characters without checking the length; the caller must make sure they
// exist, as the seven-character minimum does for the header.
bool decimal(const std::string& text, size_t at, size_t digits, unsigned* out) {
    unsigned v = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + unsigned(text[i] - '0');
    }
    *out = v;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool hexByte(const std::string& text, size_t at, uint8_t* out) {
    const int high = hexDigit(text[at]);
    const int low = hexDigit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    *out = uint8_t(high * 16 + low);
    return true;
}

// The count and the bytes from at to the end of the telegram.
bool countedBytes(const std::string& text, size_t at, std::vector<uint8_t>* out) {
    uint8_t count = 0;
    // Both count digits must exist; "010000P0" leaves only one and is refused.
    if (text.size() < at + 2 || !hexByte(text, at, &count)) return false;
    at += 2;
    // The rest must be exactly two characters per byte: in "03414243" the count is 3 and six
    // characters are left.
    if (text.size() - at != size_t(count) * 2) return false;
    out->resize(count);
    for (size_t i = 0; i < count; ++i)
        if (!hexByte(text, at + 2 * i, &(*out)[i])) return false;
    return true;
}

} // namespace

bool parseKelosGraphicPart(const std::string& telegram, tKelosGraphicPart* out) {
    constexpr size_t kHeader = 7;
    if (!out || telegram.size() < kHeader) return false;
    unsigned file = 0, block = 0;
    if (!decimal(telegram, 0, 2, &file) || !decimal(telegram, 2, 4, &block)) return false;
    tKelosGraphicPart part;
    part.file = uint8_t(file);
    part.block = uint16_t(block);
    part.kind = telegram[6];
    size_t at = kHeader;
    if (part.kind == 'S') {
        const size_t bar = telegram.find('|', at);
        if (bar == std::string::npos) return false;
        part.name = telegram.substr(at, bar - at);
        // The name is handed on as a C string, where an embedded zero would cut it short, so such
        // a name is refused.
        if (part.name.find('\0') != std::string::npos) return false;
        at = bar + 1;
    } else if (part.kind != 'P' && part.kind != 'L') {
        return false;
    }
    if (!countedBytes(telegram, at, &part.bytes)) return false;
    *out = std::move(part);
    return true;
}
