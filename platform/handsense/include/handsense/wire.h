#pragma once
// The gesture sensor's serial protocol (README.md of this folder): frames
// of a start byte, a type, a payload length, the payload and a CRC-8 check
// byte, both ways on one line.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace handsense {

constexpr uint8_t kFrameStart = 0x7E;
constexpr size_t kMaxPayload = 32;
constexpr size_t kFrameOverhead = 4;  // start, type, length, check byte

enum FrameType : uint8_t {
    kIdentify = 0x10,   // host: who are you?  no payload
    kIdentity = 0x11,   // sensor: firmware major, minor
    kGesture = 0x20,    // sensor: one gesture code (0 left ... 4 click)
    kProximity = 0x21,  // sensor: proximity reading, 16 bits, big-endian
};

// Gesture codes on the wire; the same numbers as gesture::_eGesture.
constexpr uint8_t kLastGestureCode = 4;

struct Frame {
    uint8_t type = 0;
    uint8_t length = 0;
    uint8_t payload[kMaxPayload] = {};
};

// CRC-8, polynomial 0x07, initial value 0, over type, length and payload.
uint8_t crc8(const uint8_t* data, size_t length);

// The bytes of one frame; an empty vector for a payload over kMaxPayload.
std::vector<uint8_t> encodeFrame(uint8_t type, const uint8_t* payload = nullptr, size_t length = 0);

// Splits a byte stream into frames.  Bytes before a start byte, frames with
// a length over kMaxPayload and frames whose check byte is wrong are
// dropped; decoding resumes at the next start byte after the one dropped,
// so a frame behind line noise is still found.
class FrameDecoder {
public:
    void feed(const uint8_t* data, size_t length, std::vector<Frame>* out);
    // The line went quiet in the middle of a frame: a frame is sent in one
    // go, so its start was noise.  Drops that start byte and decodes what
    // followed it (frames a noise start byte with a plausible length had
    // swallowed).
    void expire(std::vector<Frame>* out);
    // Frames dropped for their length or check byte so far.
    unsigned rejected() const { return rejected_; }

private:
    void drain(std::vector<Frame>* out);

    std::vector<uint8_t> pending_;  // never more than one frame
    unsigned rejected_ = 0;
};

// The payloads, each only from a frame of its type and exact length.
bool readIdentity(const Frame& f, uint8_t* major, uint8_t* minor);
bool readGesture(const Frame& f, uint8_t* code);  // codes 0 to kLastGestureCode
bool readProximity(const Frame& f, uint16_t* reading);

} // namespace handsense
