#pragma once
// The sign variants compiled into the program, as data.  A hardware
// configuration's position in kBuiltInHardware is persistent (board
// identification record, configuration file): append only.
#include <cstddef>
#include <cstdint>

#include "tEpdControl.h"

namespace display_table {

struct Hardware {
    const char* name;
    uint16_t resX;  // every panel of a variant is the same model
    uint16_t resY;
    teEpdcType type;
};

struct Unit {
    uint8_t column;
    uint8_t row;
    uint8_t port;
    int8_t rotation;
};

// One logical display.  Consecutive rows of one hardware configuration with
// the same software name form one software configuration, in row order.
struct Array {
    uint8_t hardware;
    const char* software;
    const char* name;
    uint8_t columns;
    uint8_t rows;
    Unit units[4];  // columns x rows of them
};

constexpr uint8_t kMaxSpiFreq_MHz = 24;

extern const Hardware kBuiltInHardware[];
extern const size_t kBuiltInHardwareCount;
extern const Array kBuiltInArrays[];
extern const size_t kBuiltInArrayCount;

}  // namespace display_table
