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

// Appends one frame: the header as given (its payload length is the
// payload's), the payload and the CRC.  The header is not checked: tests
// and fuzzers write frames a receiver must refuse.
void appendFrame(std::vector<uint8_t>& out, const FrameHeader& header, const uint8_t* payload, uint16_t length);

// Appends the frames of one message, each payload at most maxPayload bytes.
// False (nothing appended) when the message is empty, longer than
// kMaxMessageSize or needs more than 65535 fragments.
bool appendMessage(std::vector<uint8_t>& out, uint8_t flags, uint32_t source, uint32_t destination,
                   uint32_t transaction, const tBlob& message, size_t maxPayload);

// Cuts frames out of a byte stream that arrives in pieces of any size.  A
// corrupt frame (unknown format, impossible header, CRC mismatch) is
// dropped with a log line and the search goes on at the next byte, so the
// stream resynchronises on the next good frame.  A frame cut short (its
// header came, its rest did not) is dropped once the line has been silent
// for kCutFrameSilenceMs, so it cannot swallow the frames that follow; the
// frames that came behind its header are still read.
class FrameReader {
public:
    static constexpr int64_t kCutFrameSilenceMs = 3000;

    FrameReader(size_t maxPayload, LogFn log) : maxPayload_(maxPayload), log_(std::move(log)) {}
    void feed(const uint8_t* data, size_t length);
    // The next good frame; false when more bytes are needed.
    bool next(Frame& out);
    size_t buffered() const { return buf_.size() - pos_; }
    // Forgets every byte buffered: a new connection starts a new stream.
    void reset();

private:
    void skip(size_t bytes);
    void dropped(const char* why);
    size_t maxPayload_;
    LogFn log_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    size_t skipped_ = 0;  // bytes dropped since the last good frame
    bool inBadRun_ = false;
    int64_t lastFeedMs_ = 0;
};

// The bytes of one message in assembly: address space for the whole
// length is mapped at the start, pages are taken as fragments fill them,
// and all of it goes back to the system when the buffer goes.
class AssemblyBuffer {
public:
    explicit AssemblyBuffer(size_t capacity);
    ~AssemblyBuffer();
    AssemblyBuffer(AssemblyBuffer&& other) noexcept;
    AssemblyBuffer& operator=(AssemblyBuffer&& other) noexcept;
    AssemblyBuffer(const AssemblyBuffer&) = delete;
    AssemblyBuffer& operator=(const AssemblyBuffer&) = delete;

    bool valid() const { return data_ != nullptr; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    // False (nothing appended) when the bytes do not fit.
    bool append(const uint8_t* bytes, size_t length);
    const uint8_t* data() const { return data_; }

private:
    void release();
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    size_t mapped_ = 0;
    size_t size_ = 0;
};

// Puts fragmented messages together again.  Fragments of one message come
// in order on the stream; a gap, a second start or a wrong length drops the
// message with a log line.  At most kMaxPartial messages of together at
// most kMaxPartialBytes (their announced lengths) are assembled at once: a
// new start drops the oldest until it fits.  One without progress for
// kStaleMs is dropped.
class Reassembler {
public:
    static constexpr size_t kMaxPartial = 4;
    static constexpr size_t kMaxPartialBytes = kMaxMessageSize + (kMaxMessageSize >> 1);
    static constexpr int64_t kStaleMs = 60000;

    explicit Reassembler(LogFn log) : log_(std::move(log)) {}
    // True with the whole message in out when the frame completed one.
    bool add(const Frame& frame, tBlob& out);
    // Drops every message in assembly: a new connection starts a new stream.
    void reset();
    // Drops the messages without progress for kStaleMs.
    void expire();
    size_t pendingMessages() const { return partials_.size(); }
    // The announced lengths of the messages in assembly, together.
    size_t pendingBytes() const;

private:
    struct Partial {
        uint32_t source;
        uint32_t transaction;
        uint8_t flags;
        uint16_t next;
        uint16_t count;
        uint32_t total;
        AssemblyBuffer data;
        int64_t lastMs;
    };
    void dropStale(int64_t now);
    LogFn log_;
    std::vector<Partial> partials_;
};

uint32_t crc32(const uint8_t* data, size_t length);

} // namespace pk_wire
