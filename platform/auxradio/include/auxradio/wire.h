#pragma once
// The module's requests and answers inside the frames.  A request is
// [sequence][command][arguments]; its answer is [sequence][result (int8)]
// [data].  Multi-byte numbers are little-endian.  The result is the value
// the library call returns (1 success unless the call says otherwise, or
// one of the failure codes); a silent module makes the call time out (-3).
#include <cstdint>

namespace auxradio {

enum class Command : uint8_t {
    AppRunning = 1,     // -> 1 application, 0 bootloader
    StartApp = 2,       // -> 1 started, 2 already running, 0 cannot
    AppVersion = 3,     // -> 1, text
    BtlVersion = 4,     // -> 1, text
    Restart = 5,
    SetParam = 6,       // id, payload
    GetParam = 7,       // id, wanted size (u16) -> 1, payload
    IfState = 8,        // address (u64) -> state
    NewIf = 9,          // address, local IPv4, remote IPv4
    DeleteIf = 10,      // address
    FirmwareBegin = 11, // total size (u32)
    FirmwareData = 12,  // bytes
    FirmwareEnd = 13,   // -> 1 when the image arrived whole
    SetAppValid = 14,
    CheckI2c = 15,      // bus address (u8) -> 1 answers, 0 silent
};
constexpr int kCommandCount = 16;

// Bytes of firmware per data frame.
constexpr unsigned kFirmwareChunk = 256;

} // namespace auxradio
