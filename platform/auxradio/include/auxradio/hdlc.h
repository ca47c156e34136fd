#pragma once
// The framing on the module's serial line: each frame is its bytes and a
// CRC-16 (CCITT, reflected, as HDLC's FCS; low byte first), byte-stuffed
// (0x7D, byte ^ 0x20 for 0x7E and 0x7D) between 0x7E flags.  Both ends of
// the line use it: the library and the simulated module.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace auxradio {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxFrameBytes = 1024;  // longer frames are line noise

uint16_t fcs16(const uint8_t* data, size_t n);

// The frame as it goes on the line, flags included.
Bytes encodeFrame(const Bytes& body);

// Collects frames from the bytes of the line, in any pieces.  Frames whose
// check sum does not match or that grow beyond kMaxFrameBytes are dropped
// and counted.
class FrameDecoder {
public:
    // Complete frames found in these bytes (bodies without the check sum).
    std::vector<Bytes> feed(const uint8_t* data, size_t n);
    uint64_t goodFrames() const { return good_; }
    uint64_t badFrames() const { return bad_; }

private:
    Bytes current_;
    bool escaped_ = false;
    bool overlong_ = false;
    uint64_t good_ = 0;
    uint64_t bad_ = 0;
};

} // namespace auxradio
