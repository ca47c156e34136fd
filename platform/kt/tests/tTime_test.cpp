/*
 * Tests tTimeout, the change-flag helpers, local time fields, system-time setting and clock-jump
 * detection. Most tests run under a manual clock that ScopedManualClock installs for the test's
 * scope, so advancing it is instant and repeatable. The timezone is process-wide and, as the
 * timezone test shows, only the first zone set is accepted, so every test that sets one asks for
 * UTC.
 */
#include "kt/clock.h"
#include "kt/tTime.h"
#include "testsupport/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(tTimeout, NeverArmedNeverOccurs) {
    kt::ScopedManualClock clk;
    tTimeout t(tTimeout::SECONDS);
    // A tTimeout that was never given a time is not initialized and never reports a timeout,
    // however far the clock moves.
    EXPECT_FALSE(t.initialized());
    clk->advanceMs(100000);
    EXPECT_FALSE(t.timeoutOccured());
}

TEST(tTimeout, SecondsAndMillisecondsWithTheTestClock) {
    kt::ScopedManualClock clk;
    tTimeout s(tTimeout::SECONDS);
    s.setTimeout(2);
    EXPECT_TRUE(s.initialized());
    clk->advanceMs(1999);
    EXPECT_FALSE(s.timeoutOccured());
    // With 1 ms left, the remaining time still reads 1 second.
    EXPECT_EQ(s.remainingTime(), 1);
    clk->advanceMs(1);
    EXPECT_TRUE(s.timeoutOccured());
    clk->advanceMs(5000);
    EXPECT_TRUE(s.timeoutOccured());
    EXPECT_LT(s.remainingTime(), 0);
    // clear disarms the timeout, so it stops reporting one.
    s.clear();
    EXPECT_FALSE(s.timeoutOccured());

    tTimeout ms(tTimeout::MILLISECONDS);
    ms.setTimeout(25);
    EXPECT_EQ(ms.remainingTime(), 25);
    // Under the manual clock, sleep advances the clock instead of waiting.
    tTime::sleep(25);  // the test clock advances at once
    EXPECT_TRUE(ms.timeoutOccured());
}

TEST(tTime, ChangeFlagsFireOncePerNewValue) {
    kt::ScopedManualClock clk;
    // A start value no real second can have, so the first call must report a change and store the
    // current second.
    uint8_t sec = 0xFF;
    EXPECT_TRUE(tim_secondChanged(sec));
    EXPECT_FALSE(tim_secondChanged(sec));
    clk->advanceMs(1000);
    EXPECT_TRUE(tim_secondChanged(sec));
    // The result is the second argument minus the first: 25 − 10 = 15.
    EXPECT_EQ(tim_getTimeDiff(10, 25), 15);
}

TEST(tTime, LocalFieldsInUtc) {
    tTime::setTimezone("UTC");
    // 1767225600 is the midnight used throughout; 3*3600 + 4*60 + 5 adds 11045 seconds.
    tTime t(1767225600 + 3 * 3600 + 4 * 60 + 5);  // 2026-01-01 03:04:05, a Thursday
    EXPECT_EQ(t.year(), 2026);
    EXPECT_EQ(t.month(), 1);
    EXPECT_EQ(t.day(), 1);
    EXPECT_EQ(t.hour(), 3);
    EXPECT_EQ(t.minute(), 4);
    EXPECT_EQ(t.second(), 5);
    EXPECT_EQ(t.weekday(), 4);
    EXPECT_EQ(t.format("%H:%M"), "03:04");
}

TEST(tTime, HourOffsetIsTheWayRoundTheClockFace) {
    tTime::setTimezone("UTC");
    const int64_t midnight = 1767225600;
    const struct {
        int from, to, offset;
    } cases[] = {{0, 0, 0}, {3, 5, 2}, {5, 3, -2}, {0, 12, 12}, {12, 0, 12}, {0, 13, -11}, {23, 0, 1}, {0, 23, -1}, {12, 1, -11}};
    for (const auto& c : cases)
        EXPECT_EQ(tTime(midnight + c.to * 3600).hourOffset(tTime(midnight + c.from * 3600)), c.offset)
            << c.from << " to " << c.to;
}

TEST(tTime, SystemTimeIsSetThroughTheClockInForce) {
    kt::ScopedManualClock clk;
    // Under the manual clock, this sets the clock's wall time rather than the host's.
    EXPECT_TRUE(tTime::setSystemTime(1800000000u));
    EXPECT_EQ(tTime::nowUncritical(), 1800000000);
    clk->advanceMs(2000);
    EXPECT_EQ(tTime::nowUncritical(), 1800000002);
}

// Other threads read the environment at any time, so the zone is set once
// and another one waits for a restart.
TEST(tTime, TimezoneIsSetOnceAndAnotherIsRefused) {
    ASSERT_TRUE(tTime::setTimezone("UTC"));
    const char* before = std::getenv("TZ");
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(tTime::setTimezone("UTC"));
    EXPECT_EQ(std::getenv("TZ"), before);  // the environment was left alone

    testsupport::LogCapture log;
    EXPECT_FALSE(tTime::setTimezone("Europe/Berlin"));
    EXPECT_TRUE(log.contains("Europe/Berlin"));
    EXPECT_STREQ(std::getenv("TZ"), "UTC");
    // The refused zone left UTC in force, so midnight still reads hour 0.
    EXPECT_EQ(tTime(1767225600).hour(), 0);
    EXPECT_FALSE(tTime::setTimezone(""));
}

TEST(tTime, ClockJumpCallsTheHandler) {
    kt::ScopedManualClock clk;
    int64_t seenOld = 0, seenNew = 0;
    // The handler gets the old and new wall seconds; a normal one-second advance is not a jump, so
    // it stays silent.
    tTime::registerOnTimeChangedHandler([&](int64_t o, int64_t n) { seenOld = o; seenNew = n; });
    tTime::checkForTimeChange();
    clk->advanceMs(1000);
    tTime::checkForTimeChange();
    EXPECT_EQ(seenNew, 0);
    int64_t before = tTime::nowUncritical();
    // A one-hour wall jump with no elapsed monotonic time is what the check reports.
    clk->setWallSeconds(before + 3600);
    tTime::checkForTimeChange();
    EXPECT_EQ(seenOld, before);
    EXPECT_EQ(seenNew, before + 3600);
    // Unregisters the handler so later tests do not call a lambda whose captures are gone.
    tTime::registerOnTimeChangedHandler(nullptr);
}
