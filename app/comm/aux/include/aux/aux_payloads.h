#pragma once
// The module's payloads: building what the program writes and taking
// apart what the module answers.  The decoders take any bytes (the answer
// of a module or of line noise) and check the size before reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace auxctl {

using Payload = std::vector<uint8_t>;

void putLe(Payload& out, uint64_t value, int bytes);

// Write 12: day, month, year - 2000, hour, minute, second (GMT), summer time.
Payload dateTimePayload(int64_t gmtSeconds, bool summerTime);
// Write 15.  The offset is the zone's whole offset in hours, summer time
// included.
Payload duskTillDawnPayload(bool enabled, double latitude, double longitude, bool summerTime, int8_t utcOffset_h);
struct BoardConfig {
    bool invertSx1509Pins = false;
    bool wantBoard3V3 = false;
    int hwBaseRevision = 0;
    int heatingType = 0;
};
// Write 21.
Payload configPayload(const BoardConfig& c);
// Write 23.
Payload illuminationConfigPayload(uint8_t pwmRatio);

struct FastState {
    uint8_t status = 0;
    int32_t measurement[3] = {0, 0, -1};  // in the order they are handed on
    uint8_t activity = 0;
    uint16_t keys = 0;
    // From the v2 form only.
    bool illuminationOn = false;
    bool powerGood = false;
    bool illuminationMode = false;
};
// The 12-byte (v1) or 16-byte (v2) form; false for any other size.
bool decodeFastState(const uint8_t* data, size_t n, FastState& out);

struct Supply {
    int16_t current = 0;
    uint16_t voltage_mV = 0;
};
bool decodeSupply(const uint8_t* data, size_t n, Supply& out);

// Read 16; false for a size or a date that cannot be.
bool decodeDateTime(const uint8_t* data, size_t n, int64_t& gmtSeconds);

// Read 19: byte 0 is the most significant.
bool decodeFuses(const uint8_t* data, size_t n, uint32_t& word);

struct ExtState {
    int8_t value = 0;
    bool bit[3] = {false, false, false};
};
bool decodeExtState(const uint8_t* data, size_t n, ExtState& out);

bool decodeGyro(const uint8_t* data, size_t n, int32_t (&values)[6]);

// Read 25: two texts of 16 bytes, each ending at its first zero and never
// including its last byte.
bool decodeCompileInfo(const uint8_t* data, size_t n, std::string& first, std::string& second);

// Read 9: the own address first, 8 bytes each.
std::vector<uint64_t> decodeAddresses(const uint8_t* data, size_t n);

uint64_t getLe(const uint8_t* data, int bytes);

} // namespace auxctl
