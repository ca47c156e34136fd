/*
 * Turns messages into checksummed frames on a byte stream and back. appendMessage splits one
 * message into fragments, and appendFrame writes each one as a big-endian header, the payload and
 * a CRC-32 over both. FrameReader takes bytes through feed as they arrive and hands out whole
 * frames from next. It finds its place again by the magic bytes after noise, bad headers, CRC
 * mismatches or frames cut short. Reassembler then joins a message's fragments, in order, into an
 * AssemblyBuffer, a page-rounded anonymous mapping sized to the declared message length. It
 * returns the whole message once the last fragment is in.
 */
#include "protocol/pk_frame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <utility>

#include "kt/tTime.h"

namespace pk_wire {

namespace {
// Big-endian writers and readers: put32(o, 0x01020304) appends 01 02 03 04, and get32 on those
// bytes gives 0x01020304 back.
void put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v >> 8));
    o.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, static_cast<uint16_t>(v >> 16));
    put16(o, static_cast<uint16_t>(v));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t get32(const uint8_t* p) { return (uint32_t(get16(p)) << 16) | get16(p + 2); }

void logLine(const LogFn& log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logLine(const LogFn& log, const char* fmt, ...) {
    // Without a log function nothing is formatted; longer lines are cut to 255 characters by
    // vsnprintf.
    if (!log) return;
    char line[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    log(line);
}
} // namespace

// zlib's crc32 takes its length as uInt, so the data goes in pieces of at most 2^30 bytes; the
// running value carries across pieces, so the result equals one pass over all the bytes.
uint32_t crc32(const uint8_t* data, size_t length) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (length) {
        uInt piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = ::crc32(crc, data, piece);
        data += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(crc);
}

// Splits one message into frames of at most maxPayload payload bytes, all sharing one header but
// for fragIndex. Example: 1000 bytes with maxPayload 400 give count 3 and payloads of 400, 400 and
// 200 at offsets 0, 400 and 800. It returns false and appends nothing for an empty or too long
// message, a zero maxPayload or more than 65535 fragments.
bool appendMessage(std::vector<uint8_t>& out, uint8_t flags, uint32_t source, uint32_t destination,
                   uint32_t transaction, const tBlob& message, size_t maxPayload) {
    const size_t total = message.size();
    if (total == 0 || total > kMaxMessageSize || maxPayload == 0) return false;
    const size_t count = (total + maxPayload - 1) / maxPayload;
    if (count > 0xffff) return false;
    const uint8_t* msg = message.getBuf();
    // The message's first two bytes, read big-endian, go in the header as its type; a one-byte
    // message gets type 0.
    const uint16_t msgType = total >= 2 ? get16(msg) : 0;
    // One reservation covers the whole message plus every frame's header and CRC.
    out.reserve(out.size() + total + count * (kHeaderSize + kCrcSize));
    FrameHeader header;
    header.flags = flags;
    header.msgType = msgType;
    header.source = source;
    header.destination = destination;
    header.transaction = transaction;
    header.fragCount = static_cast<uint16_t>(count);
    header.totalLength = static_cast<uint32_t>(total);
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = i * maxPayload;
        header.fragIndex = static_cast<uint16_t>(i);
        appendFrame(out, header, msg + offset, static_cast<uint16_t>(std::min(maxPayload, total - offset)));
    }
    return true;
}

// Header layout by offset: magic at 0 and 1, version 2, flags 3, msgType 4, source 6, destination
// 10, transaction 14, fragIndex 18, fragCount 20, totalLength 22, payload length 26;
// FrameReader::next reads the same offsets.
void appendFrame(std::vector<uint8_t>& out, const FrameHeader& header, const uint8_t* payload, uint16_t length) {
    const size_t start = out.size();
    out.push_back(kMagic0);
    out.push_back(kMagic1);
    out.push_back(kFormatVersion);
    out.push_back(header.flags);
    put16(out, header.msgType);
    put32(out, header.source);
    put32(out, header.destination);
    put32(out, header.transaction);
    put16(out, header.fragIndex);
    put16(out, header.fragCount);
    put32(out, header.totalLength);
    put16(out, length);
    out.insert(out.end(), payload, payload + length);
    // The CRC covers only the header and payload just written, from start, not frames already in
    // out.
    put32(out, crc32(out.data() + start, out.size() - start));
}

void FrameReader::feed(const uint8_t* data, size_t length) {
    // Only a feed that brings bytes counts as activity for the cut-frame timeout in next.
    if (length) lastFeedMs_ = tTime::sysTime_ms();
    // Parsed bytes go before new ones come: what is kept is at most the
    // start of one frame.
    if (pos_ > 0) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
    buf_.insert(buf_.end(), data, data + length);
}

void FrameReader::reset() {
    if (buffered()) logLine(log_, "%zu bytes of the previous connection dropped", buffered());
    // The swap with an empty vector frees the buffer's memory, which clear would keep.
    std::vector<uint8_t>().swap(buf_);
    pos_ = 0;
    skipped_ = 0;
    inBadRun_ = false;
}

void FrameReader::dropped(const char* why) {
    // Noise on the line can look like many frame starts: one line per run
    // of bad bytes, the skipped count follows with the next good frame.
    if (!inBadRun_) logLine(log_, "frame dropped: %s", why);
    inBadRun_ = true;
    skip(1);
}

// Every byte passed over counts toward skipped_, which next reports and zeroes when it returns a
// good frame.
void FrameReader::skip(size_t bytes) {
    pos_ += bytes;
    skipped_ += bytes;
}

// Returns true with one verified frame in out, or false when the buffered bytes hold no complete
// frame yet. Bad candidates are dropped one byte at a time inside the loop, so a single call can
// get past any amount of noise.
bool FrameReader::next(Frame& out) {
    for (;;) {
        // Find the magic; keep a trailing first magic byte for the next piece.
        size_t i = pos_;
        while (i + 1 < buf_.size() && !(buf_[i] == kMagic0 && buf_[i + 1] == kMagic1)) ++i;
        // No magic pair left: everything is skipped except a last byte equal to kMagic0, which may
        // pair with the first byte of the next feed.
        if (i + 1 >= buf_.size()) {
            size_t keep = (i < buf_.size() && buf_[i] == kMagic0) ? 1 : 0;
            skip(buf_.size() - keep - pos_);
            return false;
        }
        skip(i - pos_);
        // A partial header stays buffered, from its magic on, until more bytes come.
        if (buf_.size() - pos_ < kHeaderSize) return false;
        const uint8_t* h = buf_.data() + pos_;
        FrameHeader hd;
        hd.flags = h[3];
        hd.msgType = get16(h + 4);
        hd.source = get32(h + 6);
        hd.destination = get32(h + 10);
        hd.transaction = get32(h + 14);
        hd.fragIndex = get16(h + 18);
        hd.fragCount = get16(h + 20);
        hd.totalLength = get32(h + 22);
        hd.payloadLength = get16(h + 26);
        const char* bad = nullptr;
        // Any failed check drops the candidate and moves the search one byte past its magic.
        if (h[2] != kFormatVersion) bad = "unknown format version";
        else if (hd.payloadLength > maxPayload_) bad = "payload longer than the limit";
        else if (hd.fragCount == 0 || hd.fragIndex >= hd.fragCount) bad = "impossible fragment number";
        else if (hd.totalLength > kMaxMessageSize) bad = "message longer than the limit";
        if (bad) {
            dropped(bad);
            continue;
        }
        // Example: a 100-byte payload makes a frame of kHeaderSize + 100 + kCrcSize bytes, all of
        // which must be buffered before the CRC can be checked.
        const size_t frameSize = kHeaderSize + hd.payloadLength + kCrcSize;
        if (buf_.size() - pos_ < frameSize) {
            // Bytes that stopped coming in the middle of a frame are not a
            // frame (the sender restarted, or the line lost them); what came
            // after its header may hold whole frames, so the search goes on
            // one byte further, as after any bad frame.
            if (tTime::sysTime_ms() - lastFeedMs_ < kCutFrameSilenceMs) return false;
            dropped("cut short, then silence");
            continue;
        }
        // The frame's last four bytes are the big-endian CRC of everything before them.
        if (crc32(h, frameSize - kCrcSize) != get32(h + frameSize - kCrcSize)) {
            dropped("CRC mismatch");
            continue;
        }
        // A good frame ends a bad run, so the next bad byte logs a new reason.
        if (skipped_) logLine(log_, "%zu bytes before the frame skipped", skipped_);
        skipped_ = 0;
        inBadRun_ = false;
        out.header = hd;
        // The payload is copied out because the next feed erases parsed bytes from buf_.
        out.payload.assign(h + kHeaderSize, h + kHeaderSize + hd.payloadLength);
        pos_ += frameSize;
        return true;
    }
}

// Maps capacity bytes rounded up to whole pages, e.g. 5000 bytes with 4096-byte pages map 8192;
// MAP_NORESERVE asks for no swap reservation up front. A zero capacity or a failed mapping leaves
// no mapping and capacity 0, so any append of one or more bytes is refused.
AssemblyBuffer::AssemblyBuffer(size_t capacity) : capacity_(capacity) {
    if (capacity == 0) return;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (capacity + page - 1) / page * page;
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        mapped_ = 0;
        capacity_ = 0;
        return;
    }
    data_ = static_cast<uint8_t*>(p);
}

AssemblyBuffer::~AssemblyBuffer() { release(); }

// The source is left with no mapping and zero sizes, so its destructor unmaps nothing.
AssemblyBuffer::AssemblyBuffer(AssemblyBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      size_(std::exchange(other.size_, 0)) {}

AssemblyBuffer& AssemblyBuffer::operator=(AssemblyBuffer&& other) noexcept {
    if (this != &other) {
        // Any mapping this object holds is released before it takes over the other's.
        release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void AssemblyBuffer::release() {
    if (data_) munmap(data_, mapped_);
    data_ = nullptr;
    capacity_ = mapped_ = size_ = 0;
}

bool AssemblyBuffer::append(const uint8_t* bytes, size_t length) {
    // size_ never exceeds capacity_, so capacity_ - size_ cannot wrap; a length larger than the
    // room left appends nothing.
    if (length > capacity_ - size_) return false;
    if (length) std::copy(bytes, bytes + length, data_ + size_);
    size_ += length;
    return true;
}

void Reassembler::reset() {
    for (const Partial& p : partials_) logLine(log_, "message %u dropped: connection renewed", p.transaction);
    partials_.clear();
}

// Sums the declared totals of the messages in assembly, the buffer sizes they asked for, not the
// bytes received so far.
size_t Reassembler::pendingBytes() const {
    size_t total = 0;
    for (const Partial& p : partials_) total += p.total;
    return total;
}

void Reassembler::expire() {
    // Skips reading the clock when nothing is in assembly.
    if (!partials_.empty()) dropStale(tTime::sysTime_ms());
}

// Drops, with one log line each, messages whose last accepted fragment is more than kStaleMs old.
void Reassembler::dropStale(int64_t now) {
    partials_.erase(std::remove_if(partials_.begin(), partials_.end(),
                                   [&](const Partial& p) {
                                       bool stale = now - p.lastMs > kStaleMs;
                                       if (stale) logLine(log_, "message %u dropped: fragments stopped", p.transaction);
                                       return stale;
                                   }),
                    partials_.end());
}

// Takes one frame; returns true with the whole message in out when this frame completes it, and
// false when the message is kept in assembly or dropped. Stale assemblies are cleared first, on
// every call.
bool Reassembler::add(const Frame& f, tBlob& out) {
    const FrameHeader& h = f.header;
    const int64_t now = tTime::sysTime_ms();
    dropStale(now);
    // A one-frame message needs no assembly buffer: its payload is the message, as long as the two
    // lengths agree.
    if (h.fragCount == 1) {
        if (h.payloadLength != h.totalLength) {
            logLine(log_, "message %u dropped: length %u in a frame of %u", h.transaction, h.totalLength,
                    h.payloadLength);
            return false;
        }
        out.setBlob(f.payload.data(), f.payload.size());
        return true;
    }
    // Fragments belong to one message when source, transaction and flags all match.
    auto it = std::find_if(partials_.begin(), partials_.end(), [&](const Partial& p) {
        return p.source == h.source && p.transaction == h.transaction && p.flags == h.flags;
    });
    // A first fragment for a message already in assembly throws the old assembly away and starts
    // over.
    if (h.fragIndex == 0) {
        if (it != partials_.end()) {
            logLine(log_, "message %u dropped: started again", h.transaction);
            partials_.erase(it);
        }
        // The oldest give way, by number and by the memory they may take.
        while (!partials_.empty() &&
               (partials_.size() >= kMaxPartial || pendingBytes() + h.totalLength > kMaxPartialBytes)) {
            logLine(log_, "message %u dropped: too many messages in assembly", partials_.front().transaction);
            partials_.erase(partials_.begin());
        }
        // The buffer is sized once, from the declared total, before any payload arrives.
        AssemblyBuffer buffer(h.totalLength);
        if (!buffer.valid()) {
            logLine(log_, "message %u dropped: no room for %u bytes", h.transaction, h.totalLength);
            return false;
        }
        partials_.push_back(
            Partial{h.source, h.transaction, h.flags, 0, h.fragCount, h.totalLength, std::move(buffer), now});
        it = partials_.end() - 1;
    } else if (it == partials_.end()) {
        logLine(log_, "fragment %u of message %u without its start dropped", h.fragIndex, h.transaction);
        return false;
    }
    Partial& p = *it;
    // Fragments must come in order with the same count and total as the first; an empty payload,
    // or one that would run past the declared total, ends the whole message. Example: a total of
    // 1000 in fragments of 400, 400 and 200 passes with next at 0, 1 and 2.
    if (h.fragIndex != p.next || h.fragCount != p.count || h.totalLength != p.total ||
        f.payload.size() > p.total - p.data.size() || f.payload.empty()) {
        logLine(log_, "message %u dropped: fragment %u out of order or of wrong length", h.transaction,
                h.fragIndex);
        partials_.erase(it);
        return false;
    }
    p.data.append(f.payload.data(), f.payload.size());
    p.next++;
    p.lastMs = now;
    if (p.next < p.count) return false;
    // All fragments arrived but fell short of the declared total, e.g. 400 + 400 + 100 bytes for a
    // total of 1000.
    if (p.data.size() != p.total) {
        logLine(log_, "message %u dropped: %zu of %u bytes", h.transaction, p.data.size(), p.total);
        partials_.erase(it);
        return false;
    }
    out.setBlob(p.data.data(), p.data.size());
    partials_.erase(it);
    return true;
}

} // namespace pk_wire
