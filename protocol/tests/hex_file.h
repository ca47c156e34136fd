#pragma once
// Golden byte vectors are kept as hex text (lines starting with # are notes).
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> fromHex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

inline std::vector<uint8_t> readHexFile(const std::string& name) {
    std::ifstream in(std::string(OVRA_TEST_DATA) + "/" + name);
    std::string line, hex;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') hex += line;
    return fromHex(hex);
}
