#pragma once
// Frames on the byte stream of the server link (protocol/FORMAT.md): a
// message travels as one frame, or as numbered fragments under one
// transaction id when it is longer than the payload limit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kt/tBlob.h"

namespace pk_wire {

constexpr uint8_t kMagic0 = 0xA7;
constexpr uint8_t kMagic1 = 0x5C;
constexpr uint8_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 28;
constexpr size_t kCrcSize = 4;
// The largest message reassembled from fragments; longer ones are refused.
constexpr size_t kMaxMessageSize = size_t(16) << 20;

enum : uint8_t { FLAG_REPLY = 1 };

struct FrameHeader {
    uint8_t flags = 0;
    uint16_t msgType = 0;
    uint32_t source = 0;
    uint32_t destination = 0;
    uint32_t transaction = 0;
    uint16_t fragIndex = 0;
    uint16_t fragCount = 1;
    uint32_t totalLength = 0;
    uint16_t payloadLength = 0;
};

struct Frame {
    FrameHeader header;
    std::vector<uint8_t> payload;
};

using LogFn = std::function<void(const char* line)>;

// Appends the frames of one message, each payload at most maxPayload bytes.
// False (nothing appended) when the message is empty, longer than
// kMaxMessageSize or needs more than 65535 fragments.
bool appendMessage(std::vector<uint8_t>& out, uint8_t flags, uint32_t source, uint32_t destination,
                   uint32_t transaction, const tBlob& message, size_t maxPayload);

// Cuts frames out of a byte stream that arrives in pieces of any size.  A
// corrupt frame (unknown format, impossible header, CRC mismatch) is
// dropped with a log line and the search goes on at the next byte, so the
// stream resynchronises on the next good frame.
class FrameReader {
public:
    FrameReader(size_t maxPayload, LogFn log) : maxPayload_(maxPayload), log_(std::move(log)) {}
    void feed(const uint8_t* data, size_t length);
    // The next good frame; false when more bytes are needed.
    bool next(Frame& out);
    size_t buffered() const { return buf_.size() - pos_; }

private:
    void skip(size_t bytes);
    void dropped(const char* why);
    size_t maxPayload_;
    LogFn log_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    size_t skipped_ = 0;  // bytes dropped since the last good frame
    bool inBadRun_ = false;
};

// Puts fragmented messages together again.  Fragments of one message come
// in order on the stream; a gap, a second start or a wrong length drops the
// message with a log line.  At most kMaxPartial messages are assembled at
// once; one without progress for kStaleMs is dropped.
class Reassembler {
public:
    static constexpr size_t kMaxPartial = 4;
    static constexpr int64_t kStaleMs = 60000;

    explicit Reassembler(LogFn log) : log_(std::move(log)) {}
    // True with the whole message in out when the frame completed one.
    bool add(const Frame& frame, tBlob& out);

private:
    struct Partial {
        uint32_t source;
        uint32_t transaction;
        uint8_t flags;
        uint16_t next;
        uint16_t count;
        uint32_t total;
        std::vector<uint8_t> data;
        int64_t lastMs;
    };
    LogFn log_;
    std::vector<Partial> partials_;
};

uint32_t crc32(const uint8_t* data, size_t length);

} // namespace pk_wire
