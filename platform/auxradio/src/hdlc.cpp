/*
 * Frames byte strings for the serial line in HDLC style and takes them apart again. encodeFrame
 * stuffs the body and its two-byte check sum between flag bytes. FrameDecoder::feed keeps a
 * partial frame, an escape flag and an overlong flag across calls, so a frame split over any
 * number of reads comes out whole once its closing flag arrives. It counts the frames it accepts
 * and the ones it rejects.
 */
#include "auxradio/hdlc.h"

namespace auxradio {

namespace {
constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kFlip = 0x20;

// A flag or escape byte inside a frame goes out as the escape byte followed by the byte with bit 5
// flipped, so a bare flag on the line only ever marks a frame boundary.
void putStuffed(Bytes& out, uint8_t b) {
    if (b == kFlag || b == kEscape) {
        out.push_back(kEscape);
        out.push_back(uint8_t(b ^ kFlip));
    } else {
        out.push_back(b);
    }
}
} // namespace

// Reflected CRC-16 with polynomial 0x8408, start value 0xFFFF and a complemented result, the HDLC
// frame check sequence.
uint16_t fcs16(const uint8_t* data, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return uint16_t(~crc);
}

Bytes encodeFrame(const Bytes& body) {
    Bytes out;
    // Worst case is every body byte and both check sum bytes stuffed, plus the two flags: 2n + 6.
    out.reserve(body.size() * 2 + 6);
    out.push_back(kFlag);
    for (uint8_t b : body) putStuffed(out, b);
    const uint16_t fcs = fcs16(body.data(), body.size());
    // Low byte first; feed compares it back in the same order.
    putStuffed(out, uint8_t(fcs & 0xFF));
    putStuffed(out, uint8_t(fcs >> 8));
    out.push_back(kFlag);
    return out;
}

std::vector<Bytes> FrameDecoder::feed(const uint8_t* data, size_t n) {
    std::vector<Bytes> frames;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = data[i];
        if (b == kFlag) {
            // Back-to-back flags are idle line, not empty frames.
            if (overlong_ || escaped_) {
                ++bad_;
            } else if (!current_.empty()) {
                // The last two bytes are the check sum over everything before them; a frame of
                // fewer than two bytes is bad.
                if (current_.size() >= 2 &&
                    fcs16(current_.data(), current_.size() - 2) ==
                        uint16_t(current_[current_.size() - 2] | (current_[current_.size() - 1] << 8))) {
                    current_.resize(current_.size() - 2);
                    frames.push_back(std::move(current_));
                    ++good_;
                } else {
                    ++bad_;
                }
            }
            current_.clear();
            escaped_ = overlong_ = false;
            continue;
        }
        if (overlong_) continue;
        if (b == kEscape && !escaped_) {
            escaped_ = true;
            continue;
        }
        current_.push_back(escaped_ ? uint8_t(b ^ kFlip) : b);
        escaped_ = false;
        // Body plus two check sum bytes may reach kMaxFrameBytes + 2. Past that, bytes are dropped
        // until the next flag, which then counts the frame bad.
        if (current_.size() > kMaxFrameBytes + 2) {
            overlong_ = true;
            current_.clear();
        }
    }
    return frames;
}

} // namespace auxradio
