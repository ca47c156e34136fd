/*
 * Encodes frames and finds them again in a byte stream. encodeFrame and drain agree on one layout:
 * start byte, type, length, payload, then crc8 over type, length and payload. The read functions
 * check a decoded frame's type and exact length before taking its payload.
 */
#include "handsense/wire.h"

#include <cstring>

namespace handsense {

uint8_t crc8(const uint8_t* data, size_t length) {
    uint8_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // Most significant bit first, with no final inversion; over the digits 1 to 9 this gives
        // 0xF4.
        for (int bit = 0; bit < 8; ++bit) crc = uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::vector<uint8_t> encodeFrame(uint8_t type, const uint8_t* payload, size_t length) {
    // A nonzero length with no payload is refused as well, giving an empty vector.
    if (length > kMaxPayload || (length && !payload)) return {};
    std::vector<uint8_t> out;
    out.reserve(length + kFrameOverhead);
    out.push_back(kFrameStart);
    out.push_back(type);
    out.push_back(uint8_t(length));
    out.insert(out.end(), payload, payload + length);
    // The check covers length + 2 bytes from the type on; for an identify frame that is only the
    // type and the length.
    out.push_back(crc8(out.data() + 1, length + 2));
    return out;
}

void FrameDecoder::feed(const uint8_t* data, size_t length, std::vector<Frame>* out) {
    for (size_t i = 0; i < length; ++i) {
        // Bytes go in one at a time, with a drain after each. This keeps pending_ to at most one
        // frame of 36 bytes, and the size of the chunks fed never changes the result.
        pending_.push_back(data[i]);
        drain(out);
    }
}

void FrameDecoder::expire(std::vector<Frame>* out) {
    if (pending_.empty()) return;
    // A start given up because the line went quiet counts as rejected too.
    ++rejected_;
    pending_.erase(pending_.begin());
    drain(out);
}

void FrameDecoder::drain(std::vector<Frame>* out) {
    // Works off what is pending until it is a frame's incomplete beginning.
    for (;;) {
        size_t start = 0;
        while (start < pending_.size() && pending_[start] != kFrameStart) ++start;
        pending_.erase(pending_.begin(), pending_.begin() + long(start));
        // With fewer than three bytes the length is not known yet.
        if (pending_.size() < 3) return;
        const size_t payload = pending_[2];
        if (payload > kMaxPayload) {
            ++rejected_;
            // Only the start byte is dropped, here and for a bad check byte. The bytes after it
            // are scanned again, so a frame starting inside the rejected one is still found.
            pending_.erase(pending_.begin());
            continue;
        }
        const size_t total = payload + kFrameOverhead;
        if (pending_.size() < total) return;
        if (crc8(pending_.data() + 1, payload + 2) != pending_[total - 1]) {
            ++rejected_;
            pending_.erase(pending_.begin());
            continue;
        }
        Frame f;
        f.type = pending_[1];
        f.length = uint8_t(payload);
        if (payload) std::memcpy(f.payload, pending_.data() + 3, payload);
        out->push_back(f);
        pending_.erase(pending_.begin(), pending_.begin() + long(total));
    }
}

bool readIdentity(const Frame& f, uint8_t* major, uint8_t* minor) {
    if (f.type != kIdentity || f.length != 2) return false;
    *major = f.payload[0];
    *minor = f.payload[1];
    return true;
}

bool readGesture(const Frame& f, uint8_t* code) {
    if (f.type != kGesture || f.length != 1 || f.payload[0] > kLastGestureCode) return false;
    *code = f.payload[0];
    return true;
}

bool readProximity(const Frame& f, uint16_t* reading) {
    if (f.type != kProximity || f.length != 2) return false;
    *reading = uint16_t(f.payload[0] << 8 | f.payload[1]);
    return true;
}

} // namespace handsense
