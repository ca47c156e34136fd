/*
 * Parses a memory card's CID hex string and sector count, and names the manufacturer from a fixed
 * id table.
 */
#include "core/mmc_info.h"

#include <cstdio>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Vendor {
    uint8_t id;
    const char* name;
};

const Vendor vendors[] = {
    {0, "invalid"},     {1, "PANASONIC"},  {2, "Toshiba"},        {3, "SanDisk"},
    {27, "Samsung"},    {29, "AData"},     {39, "Phison"},        {40, "Lexar"},
    {49, "Silicon_Power"}, {65, "Kingston"}, {116, "Transcend"},  {118, "Patriot"},
    {130, "Sony"},      {156, "Angelbird"}, {159, "Intenso"},     {254, "Micron"},
};

} // namespace

// Needs at least 32 hex characters, read as 16 bytes; any further characters are ignored, and no
// field changes unless every pair is hex. Byte 0 is the manufacturer id, bytes 1 and 2 the oem id
// (high byte first), bytes 3 to 7 the product name and bytes 9 to 12 the serial number.
bool tMmcInfo::parseCid(const tString& cid) {
    if (cid.size() < 32) return false;
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = hexDigit(cid[2 * i]);
        const int lo = hexDigit(cid[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i] = uint8_t(hi * 16 + lo);
    }
    manufacturerId = b[0];
    oemId = uint16_t(b[1] * 256 + b[2]);
    productName.assign(reinterpret_cast<const char*>(b + 3), 5);
    serialNumber = uint32_t(b[9]) << 24 | uint32_t(b[10]) << 16 | uint32_t(b[11]) << 8 | uint32_t(b[12]);
    return true;
}

bool tMmcInfo::parseSize(const tString& sectors) {
    if (sectors.empty()) return false;
    // Text that does not parse still returns true, with size 0.
    size = sectors.toUInt64Def(0) * 512u;
    return true;
}

tString tMmcInfo::manufacturer_str() const {
    for (const Vendor& v : vendors)
        if (v.id == manufacturerId) return v.name;
    // An id not in the table prints as two lowercase hex digits: 7 gives "unknown (07)".
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", unsigned(manufacturerId));
    return tString("unknown (") + hex + ")";
}
