#pragma once
// Graphic telegrams in text form, as a station controller sends a picture
// piece by piece: two decimal digits file number, four decimal digits
// block number, then the kind:
//   "S" starts a file:  name, "|", two hex digits byte count, the bytes as hex pairs
//   "P" a middle block, "L" the last one: two hex digits byte count, the bytes as hex pairs
// The telegram holds nothing else.
#include <cstdint>
#include <string>
#include <vector>

struct tKelosGraphicPart {
    uint8_t file = 0;    // 0 to 99
    uint16_t block = 0;  // 0 to 9999
    char kind = 0;       // 'S', 'P' or 'L'
    std::string name;    // "S" only, as sent
    std::vector<uint8_t> bytes;
};

// False for anything that does not follow the form exactly.
bool parseKelosGraphicPart(const std::string& telegram, tKelosGraphicPart* out);
