#pragma once
// What the DAB page and its request channel take from the controller
// besides the methods table: the receiver's service list, band scan,
// service selection and state name, and the rendering test.
#include <cstdint>

#include "kt/tString.h"

class tDabServiceList;

namespace webstatus {

struct tDabCalls {
    // False (list left empty) without a receiver.
    bool (*serviceList)(tDabServiceList* out) = nullptr;
    void (*scan)() = nullptr;
    // Stores and saves the service, then starts it; false without a receiver.
    bool (*selectService)(uint32_t sid, uint32_t cid, uint32_t frequency_kHz) = nullptr;
    // Empty without a receiver.
    tString (*state)() = nullptr;
    // Hands the configured test file to the rendering engine; nothing
    // without one.
    void (*renderTest)() = nullptr;
};

} // namespace webstatus
