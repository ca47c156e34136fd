#pragma once
#include <cstdint>

// [column][row] -> bit number in the image; all 540 values distinct.
extern const uint16_t kMbgf00101002DotTable[60][9];
