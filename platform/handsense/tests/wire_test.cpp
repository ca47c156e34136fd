// The gesture sensor's frames: their bytes, and how the decoder finds them
// in a stream with noise, broken frames and frames cut into pieces.
#include <gtest/gtest.h>

#include "handsense/wire.h"

namespace {

using handsense::Frame;
using Bytes = std::vector<uint8_t>;

// Joins byte vectors, so a test stream can be written as frames and noise in a row.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds the stream in pieces of chunk bytes through one decoder, the way reads from a line would
// deliver it.
std::vector<Frame> decodeAll(const Bytes& stream, size_t chunk, unsigned* rejected = nullptr) {
    handsense::FrameDecoder d;
    std::vector<Frame> out;
    for (size_t i = 0; i < stream.size(); i += chunk) {
        d.feed(stream.data() + i, std::min(chunk, stream.size() - i), &out);
    }
    if (rejected) *rejected = d.rejected();
    return out;
}

TEST(GestureWire, FrameBytes) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(handsense::crc8(check, sizeof check), 0xF4);  // the CRC-8 check value
    const uint8_t right = 1;
    // Each frame ends with crc8 over type, length and payload. The identify frame has no payload,
    // so its length byte is 0.
    EXPECT_EQ(handsense::encodeFrame(handsense::kGesture, &right, 1), (Bytes{0x7E, 0x20, 0x01, 0x01, 0x51}));
    EXPECT_EQ(handsense::encodeFrame(handsense::kIdentify), (Bytes{0x7E, 0x10, 0x00, 0x57}));
    const uint8_t tooLong[handsense::kMaxPayload + 1] = {};
    // 33 bytes is one over kMaxPayload.
    EXPECT_TRUE(handsense::encodeFrame(handsense::kGesture, tooLong, sizeof tooLong).empty());
}

TEST(GestureWire, DecoderFindsFramesInAnyStream) {
    const uint8_t up = 2, near[2] = {0x7E, 0x7E};
    const Bytes gestureUp = handsense::encodeFrame(handsense::kGesture, &up, 1);
    const Bytes proximity = handsense::encodeFrame(handsense::kProximity, near, 2);  // start bytes as payload
    Bytes badCheck = gestureUp;
    badCheck.back() ^= 0xFF;
    struct Case {
        const char* name;
        Bytes stream;
        size_t frames;
        unsigned rejected;
    };
    // The proximity frame carries start bytes as its payload, and its length field makes the
    // decoder read them as data. A length of 0x21 is 33, one over the largest. A frame cut off
    // before its check byte stays pending, neither decoded nor rejected.
    const Case cases[] = {
        {"two frames", gestureUp + proximity, 2, 0},
        {"noise first", Bytes{0x00, 0x55, 0xFF} + gestureUp, 1, 0},
        {"broken frame, then a good one", badCheck + proximity, 1, 1},
        {"length beyond the largest", Bytes{0x7E, 0x20, 0x21} + gestureUp, 1, 1},
        {"cut off at the end", gestureUp + Bytes(proximity.begin(), proximity.end() - 1), 1, 0},
        {"start bytes only", Bytes(40, 0x7E), 0, 38},  // each read as a length too large
    };
    // Forty start bytes give 38 rejections. Once three are pending, the third is read as a length
    // of 126 and the first is dropped, and each further byte repeats this.
    for (const Case& c : cases) {
        // Chunks of 1, 3 and 64 bytes must all give the same counts, since feed drains after every
        // byte.
        for (size_t chunk : {size_t(1), size_t(3), size_t(64)}) {
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            unsigned rejected = 0;
            const std::vector<Frame> got = decodeAll(c.stream, chunk, &rejected);
            EXPECT_EQ(got.size(), c.frames);
            EXPECT_EQ(rejected, c.rejected);
        }
    }
    // Chunks of two split both frames, yet their payloads must still come out intact.
    const std::vector<Frame> got = decodeAll(gestureUp + proximity, 2);
    ASSERT_EQ(got.size(), 2u);
    uint8_t code = 0;
    uint16_t reading = 0;
    EXPECT_TRUE(handsense::readGesture(got[0], &code));
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(handsense::readProximity(got[1], &reading));
    // 0x7E, 0x7E read big-endian.
    EXPECT_EQ(reading, 0x7E7E);
}

TEST(GestureWire, QuietLineGivesUpAStartThatSwallowedFrames) {
    const uint8_t left = 0;
    const Bytes frame = handsense::encodeFrame(handsense::kGesture, &left, 1);
    handsense::FrameDecoder d;
    std::vector<Frame> out;
    const Bytes stream = Bytes{0x7E, 0x20, 0x1F} + frame;  // noise that reads as a long frame's start
    // 0x1F asks for a 31-byte payload, 35 bytes in all, while only 8 have come. Nothing is decoded
    // until expire drops that start byte.
    d.feed(stream.data(), stream.size(), &out);
    EXPECT_TRUE(out.empty());
    d.expire(&out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, handsense::kGesture);
    // Only the given-up start counts as rejected; the frame behind it decoded cleanly.
    EXPECT_EQ(d.rejected(), 1u);
    d.expire(&out);  // nothing pending: nothing happens
    EXPECT_EQ(d.rejected(), 1u);
}

TEST(GestureWire, PayloadsAreReadOnlyFromTheirOwnFrames) {
    Frame f;
    uint8_t code = 0, major = 0, minor = 0;
    uint16_t reading = 0;
    f.type = handsense::kGesture;
    f.length = 1;
    f.payload[0] = handsense::kLastGestureCode + 1;  // approach is the library's, never the wire's
    EXPECT_FALSE(handsense::readGesture(f, &code));
    // A valid code with a length of 2 is still no gesture.
    f.length = 2;
    f.payload[0] = 0;
    EXPECT_FALSE(handsense::readGesture(f, &code));
    EXPECT_FALSE(handsense::readProximity(f, &reading));  // right length, wrong type
    f.type = handsense::kIdentity;
    f.payload[0] = 2;
    f.payload[1] = 7;
    EXPECT_TRUE(handsense::readIdentity(f, &major, &minor));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 7);
    // One byte too many for an identity.
    f.length = 3;
    EXPECT_FALSE(handsense::readIdentity(f, &major, &minor));
}

} // namespace
