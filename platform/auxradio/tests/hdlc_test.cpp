/*
 * Tests the HDLC framing. A body holding both special bytes must decode unchanged however the line
 * is split between two feeds. Frames with a broken check sum or too many bytes must be dropped and
 * counted, while a later good frame still comes through.
 */
#include "auxradio/hdlc.h"

#include <gtest/gtest.h>

using auxradio::Bytes;

TEST(Hdlc, FramesSurviveStuffingAndArbitrarySplits) {
    const Bytes body{0x01, 0x7E, 0x7D, 0x00, 0xFF, 0x5E};
    const Bytes line = auxradio::encodeFrame(body);
    // split runs from 0 to the full length, so an empty first feed and an empty second feed are
    // both covered.
    for (size_t split = 0; split <= line.size(); ++split) {
        auxradio::FrameDecoder d;
        auto first = d.feed(line.data(), split);
        auto second = d.feed(line.data() + split, line.size() - split);
        first.insert(first.end(), second.begin(), second.end());
        ASSERT_EQ(first.size(), 1u) << split;
        EXPECT_EQ(first[0], body);
    }
}

TEST(Hdlc, BadCheckSumsAndOverlongFramesAreCountedAndDropped) {
    auxradio::FrameDecoder d;
    Bytes line = auxradio::encodeFrame({1, 2, 3});
    // line[1] is the first body byte, so this flips a bit of the second body byte and the check
    // sum no longer matches.
    line[2] ^= 0x01;
    EXPECT_TRUE(d.feed(line.data(), line.size()).empty());
    Bytes longLine{0x7E};
    longLine.insert(longLine.end(), auxradio::kMaxFrameBytes + 10, 0x11);
    longLine.push_back(0x7E);
    EXPECT_TRUE(d.feed(longLine.data(), longLine.size()).empty());
    const Bytes good = auxradio::encodeFrame({9});
    EXPECT_EQ(d.feed(good.data(), good.size()).size(), 1u);
    EXPECT_EQ(d.badFrames(), 2u);
    EXPECT_EQ(d.goodFrames(), 1u);
}
