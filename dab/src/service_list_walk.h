#pragma once
// The walk over the digital service list bytes the chip sent.  The counts in
// the list come from broadcast data, so every entry and component is checked
// against the bytes actually read; what crosses their end is dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

struct tListComponent {
    uint16_t cid = 0;
    uint8_t flags = 0;
};

struct tListService {
    uint32_t sid = 0;
    uint8_t pty = 0;
    char label[16] = {};
    std::vector<tListComponent> components;
};

struct tServiceListWalk {
    std::vector<tListService> services;
    // Bytes of an entry or component that crossed the end of the bytes read.
    bool truncated = false;
};

// list: the list bytes from the version field on; length: the bytes read.
tServiceListWalk walkServiceList(const uint8_t* list, size_t length);
