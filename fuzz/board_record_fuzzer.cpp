// The board identification record decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "boardinfo/board_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    boardinfo::tBoardRecord record;
    boardinfo::decodeBoardRecord(data, size, record);
    return 0;
}
