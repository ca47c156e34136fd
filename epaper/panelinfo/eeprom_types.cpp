// Panel and board EEPROM types.
#include "pl_wflib.h"

extern "C" const eeprom_type_info eeprom_types[EEPROM_TYPE_COUNT] = {
    {127, 1, 16},    // 24LC014: one offset byte
    {32767, 2, 64},  // 24AA256: offset high byte, then low byte
};
