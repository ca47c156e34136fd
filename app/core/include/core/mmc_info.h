#pragma once
// Identity and size of an SD/MMC card, from its sysfs "cid" and "size" texts.
#include <cstdint>

#include "kt/tString.h"

struct tMmcInfo {
    uint8_t manufacturerId = 0;
    uint16_t oemId = 0;
    tString productName;       // 5 characters
    uint32_t serialNumber = 0;
    uint64_t size = 0;         // bytes

    // 32 hexadecimal digits (more are ignored); false, record unchanged,
    // for a shorter text or one that is not hexadecimal.
    bool parseCid(const tString& cid);
    // A count of 512-byte sectors; false for an empty text.
    bool parseSize(const tString& sectors);
    // The vendor's name, "unknown (<id in hex>)" for ids not in the table.
    tString manufacturer_str() const;
};
