#pragma once
// The chip's fixed-size little-endian fields and 16-character labels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dabsim {

inline void putLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return at + 1 < b.size() ? uint16_t(b[at] | (b[at + 1] << 8)) : 0;
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 3 >= b.size()) return 0;
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// 16 characters at at: the label padded with blanks; an empty label is 16
// zero bytes.
inline void putLabel(std::vector<uint8_t>& b, size_t at, const std::string& label) {
    for (size_t i = 0; i < 16; ++i)
        b[at + i] = i < label.size() ? uint8_t(label[i]) : (label.empty() ? 0 : uint8_t(' '));
}

} // namespace dabsim
