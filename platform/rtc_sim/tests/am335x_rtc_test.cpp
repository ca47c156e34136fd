// The register model behaves as the clock block does on the bus.
#include <gtest/gtest.h>

#include "rtc_sim/am335x_rtc.h"

namespace {

using rtcsim::Am335xRtc;

TEST(Am335xRtcModel, StatusFollowsControlAfterTheLag) {
    Am335xRtc rtc;
    rtc.setStatusLag(2);
    // After construction control and status agree, so the bit shows at once.
    EXPECT_EQ(rtc.read32(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN, Am335xRtc::STATUS_RUN);
    rtc.write32(Am335xRtc::CONTROL, 0);
    EXPECT_TRUE(rtc.read32(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN);
    EXPECT_TRUE(rtc.read32(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN);
    // Two reads keep the old bit; the third sees the stop.
    EXPECT_FALSE(rtc.read32(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN);
    rtc.write32(Am335xRtc::CONTROL, 1);
    rtc.read32(Am335xRtc::STATUS);
    rtc.read32(Am335xRtc::STATUS);
    // Starting again takes the same two reads.
    EXPECT_TRUE(rtc.read32(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN);
}

TEST(Am335xRtcModel, StuckStatusNeverFollows) {
    Am335xRtc rtc;
    rtc.setStuck(true);
    rtc.write32(Am335xRtc::CONTROL, 0);
    // A stuck block skips the catch-up, so status never changes however often it is read.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(rtc.read32(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN);
}

TEST(Am335xRtcModel, RevisionAndStatusAreReadOnly) {
    Am335xRtc rtc;
    rtc.write32(Am335xRtc::REVISION_REG, 0);
    rtc.write32(Am335xRtc::STATUS, 0);
    EXPECT_EQ(rtc.read32(Am335xRtc::REVISION_REG), Am335xRtc::REVISION);
    EXPECT_EQ(rtc.read32(Am335xRtc::STATUS), Am335xRtc::STATUS_RUN);
    rtc.write32(0x14, 0x26);
    EXPECT_EQ(rtc.read32(0x14), 0x26u);
    // Four writes and two reads; the two refused writes count too.
    EXPECT_EQ(rtc.accesses(), 6u);
}

} // namespace
