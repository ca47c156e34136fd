/*
 * Encodes the payloads written to the module and decodes those read back. Every multi-byte field
 * is little-endian through putLe and getLe, except the big-endian fuse word. Each decoder compares
 * n with the exact size of its form and returns false without reading data otherwise, so a caller
 * can pass on whatever a read returned. The encoders produce exactly the sizes the write table
 * lists, which setParam requires before sending.
 */
#include "aux/aux_payloads.h"

#include <cmath>
#include <ctime>

#include "aux/aux_params.h"

namespace auxctl {

// Least significant byte first: 0x1234 with 2 bytes appends 0x34, 0x12. Bytes of value above the
// count are dropped.
void putLe(Payload& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Reverse of putLe; data must hold at least bytes bytes.
uint64_t getLe(const uint8_t* data, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(data[i]) << (8 * i);
    return v;
}

// All fields are GMT from gmtime_r, and the year goes out as years since 2000: 2024 is tm_year 124
// and is sent as 24. Only the flag carries local information.
Payload dateTimePayload(int64_t gmtSeconds, bool summerTime) {
    const time_t t = time_t(gmtSeconds);
    tm g{};
    gmtime_r(&t, &g);
    return {uint8_t(g.tm_mday), uint8_t(g.tm_mon + 1), uint8_t(g.tm_year - 100), uint8_t(g.tm_hour),
            uint8_t(g.tm_min),  uint8_t(g.tm_sec),     uint8_t(summerTime ? 1 : 0)};
}

// Coordinates are in thousandths of a degree as signed 32-bit values, longitude first: 8.6821 is
// sent as 8682. Byte 8 holds enabled in bit 0 and summer time in bit 1. Byte 9 holds the offset as
// two's complement, so -5 is sent as 0xFB.
Payload duskTillDawnPayload(bool enabled, double latitude, double longitude, bool summerTime, int8_t utcOffset_h) {
    Payload p;
    putLe(p, uint32_t(int32_t(std::lround(longitude * 1000))), 4);
    putLe(p, uint32_t(int32_t(std::lround(latitude * 1000))), 4);
    p.push_back(uint8_t((enabled ? 1 : 0) | (summerTime ? 2 : 0)));
    p.push_back(uint8_t(utcOffset_h));
    return p;
}

// In byte 0, bit 0 inverts the pins and bit 1 asks for 3.3 V, but only from base revision 5. Bits
// 2-7 hold the low six bits of the revision, so revision 5 with 3.3 V wanted and no inversion
// gives 0x02 | 0x14 = 0x16. Byte 1 is 1 only for heating type 0, and bytes 2 to 11 stay zero.
Payload configPayload(const BoardConfig& c) {
    Payload p(12, 0);
    p[0] = uint8_t((c.invertSx1509Pins ? 1 : 0) | (c.wantBoard3V3 && c.hwBaseRevision > 4 ? 2 : 0) |
                   ((c.hwBaseRevision & 0x3F) << 2));
    p[1] = c.heatingType == 0 ? 1 : 0;
    return p;
}

// Only byte 0 carries the ratio; the other seven bytes stay zero.
Payload illuminationConfigPayload(uint8_t pwmRatio) {
    Payload p(8, 0);
    p[0] = pwmRatio;
    return p;
}

// Out is reset first, so a rejected size leaves defaults and not old values. In the v2 form the
// second value handed on sits at byte 9 and the third at byte 5. The flags at byte 13 give
// activity from bits 0-1, illumination on from bit 3, power good from bit 4 and mode from bit 5.
bool decodeFastState(const uint8_t* data, size_t n, FastState& out) {
    out = FastState();
    if (n == kFastStateV2Bytes) {
        out.status = data[0];
        out.measurement[0] = int32_t(getLe(data + 1, 4));
        out.measurement[1] = int32_t(getLe(data + 9, 4));
        out.measurement[2] = int32_t(getLe(data + 5, 4));
        const uint8_t flags = data[13];
        out.activity = (flags & 3) ? 1 : 0;
        out.illuminationOn = flags & 0x08;
        out.powerGood = flags & 0x10;
        out.illuminationMode = flags & 0x20;
        out.keys = uint16_t(getLe(data + 14, 2));
        return true;
    }
    if (n == kFastStateV1Bytes) {
        // The short form has no measurement at byte 9; its place is -1.
        out.status = data[0];
        out.measurement[0] = int32_t(getLe(data + 1, 4));
        out.measurement[1] = -1;
        out.measurement[2] = int32_t(getLe(data + 5, 4));
        out.activity = (data[9] & 3) ? 1 : 0;
        out.keys = uint16_t(getLe(data + 10, 2));
        return true;
    }
    return false;
}

// Only the first four of the eight bytes are used: a signed current, then the voltage in mV.
bool decodeSupply(const uint8_t* data, size_t n, Supply& out) {
    if (n != 8) return false;
    out.current = int16_t(getLe(data, 2));
    out.voltage_mV = uint16_t(getLe(data + 2, 2));
    return true;
}

// The range checks reject impossible fields before timegm normalises them. Day 31 in a 30-day
// month still passes and rolls into the next month, and second 60 is allowed. Byte 2 is the year
// since 2000 and byte 6 is not read.
bool decodeDateTime(const uint8_t* data, size_t n, int64_t& gmtSeconds) {
    if (n != 7) return false;
    const int day = data[0], month = data[1], hour = data[3], minute = data[4], second = data[5];
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60) return false;
    tm g{};
    g.tm_mday = day;
    g.tm_mon = month - 1;
    g.tm_year = data[2] + 100;
    g.tm_hour = hour;
    g.tm_min = minute;
    g.tm_sec = second;
    const time_t t = timegm(&g);
    if (t == time_t(-1)) return false;
    gmtSeconds = int64_t(t);
    return true;
}

// Big-endian, unlike every other field: bytes 01 02 03 04 give 0x01020304.
bool decodeFuses(const uint8_t* data, size_t n, uint32_t& word) {
    if (n != 4) return false;
    word = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    return true;
}

// Only bytes 0 and 1 of the 17 are read; the flags come from bits 0-2 of byte 1.
bool decodeExtState(const uint8_t* data, size_t n, ExtState& out) {
    if (n != 17) return false;
    out.value = int8_t(data[0]);
    for (int i = 0; i < 3; ++i) out.bit[i] = data[1] & (1u << i);
    return true;
}

bool decodeGyro(const uint8_t* data, size_t n, int32_t (&values)[6]) {
    if (n != 24) return false;
    for (int i = 0; i < 6; ++i) values[i] = int32_t(getLe(data + 4 * i, 4));
    return true;
}

// Each text stops at its first zero or after 15 bytes, so a field without a terminator still ends
// inside its own 16 bytes.
bool decodeCompileInfo(const uint8_t* data, size_t n, std::string& first, std::string& second) {
    if (n != 32) return false;
    auto text = [](const uint8_t* p) {
        size_t len = 0;
        while (len < 15 && p[len]) ++len;
        return std::string(reinterpret_cast<const char*>(p), len);
    };
    first = text(data);
    second = text(data + 16);
    return true;
}

// Takes whole 8-byte entries only, at most 32 of them (256 bytes), and drops a partial one at the
// end. For example, n = 20 gives two addresses.
std::vector<uint64_t> decodeAddresses(const uint8_t* data, size_t n) {
    std::vector<uint64_t> out;
    for (size_t at = 0; at + 8 <= n && at + 8 <= kInterfaceListBytes; at += 8) out.push_back(getLe(data + at, 8));
    return out;
}

} // namespace auxctl
