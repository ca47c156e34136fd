// The clock tool on the simulated board, against the register model of the
// processor's clock block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "core/pk_rtc.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "rtc_sim/am335x_rtc.h"
#include "sim/board.h"

namespace {

using rtcsim::Am335xRtc;

// Start offsets of the current time and the two alarm times. Each is six consecutive 4-byte
// registers from seconds to year.
constexpr size_t TIME = 0x00, ALARM = 0x20, ALARM2 = 0x80;

class RtcTest : public testing::Test {
protected:
    // Maps the register model into the board's memory so the tool's accesses reach it. Local time
    // is set one hour east of UTC, so a value taken as local time would be 3600 s off. The old
    // zone is saved for the destructor.
    RtcTest() : rtc(std::make_shared<Am335xRtc>()) {
        board.attachMemory(Am335xRtc::ADDRESS, Am335xRtc::LENGTH, rtc);
        // Local time an hour off UTC: a clock read in local time shows.
        const char* tz = std::getenv("TZ");
        if (tz) savedTz = tz;
        hadTz = tz != nullptr;
        setenv("TZ", "CET-1", 1);
        tzset();
    }
    ~RtcTest() override {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the restored zone take effect for later tests.
        tzset();
    }

    // Fields seconds to year of a six-register time, as BCD.
    void setTime(size_t offset, int sec, int min, int hour, int mday, int mon, int year) {
        // Writes each field as BCD at offset + 4·i. The month is 0-based and the year has two
        // digits, as readTime expects.
        const int fields[6] = {sec, min, hour, mday, mon, year};
        for (int i = 0; i < 6; ++i) rtc->setReg(offset + 4 * size_t(i), uint32_t(n2bcd(fields[i])));
    }
    time_t readTime(size_t offset) const {
        std::tm tm{};
        tm.tm_sec = bcd2n(int(rtc->reg(offset)));
        tm.tm_min = bcd2n(int(rtc->reg(offset + 4)));
        tm.tm_hour = bcd2n(int(rtc->reg(offset + 8)));
        tm.tm_mday = bcd2n(int(rtc->reg(offset + 12)));
        tm.tm_mon = bcd2n(int(rtc->reg(offset + 16)));
        // Adding 100 counts two-digit years from 2000 (26 gives 2026). timegm reads the fields as
        // UTC whatever TZ says.
        tm.tm_year = bcd2n(int(rtc->reg(offset + 20))) + 100;
        return timegm(&tm);
    }
    // Every line of the tool carries the "rtc : " prefix.
    bool logged(const std::string& message) const { return log.indexOf("rtc : " + message) >= 0; }

    kt::ScopedManualClock clock;
    sim::Board board;
    std::shared_ptr<Am335xRtc> rtc;
    DfiLogCapture log;
    std::string savedTz;
    bool hadTz = false;
};

TEST(Bcd, BothWays) {
    for (int n : {0, 9, 10, 37, 59, 99}) EXPECT_EQ(bcd2n(n2bcd(n)), n);
    // Each decimal digit sits in its own nibble: 37 becomes 0x37.
    EXPECT_EQ(n2bcd(37), 0x37);
    EXPECT_EQ(bcd2n(0x59), 59);
}

// The command is matched regardless of case, and an empty new time is echoed as 'none'. Reading
// logs 1767323045 and leaves the time and interrupt registers unchanged, while CONTROL reads 1
// because the tool restarts the clock.
TEST_F(RtcTest, NowInAnyCaseReadsTheClockAndChangesNothing) {
    setTime(TIME, 5, 4, 3, 2, 0, 26);  // 2026-01-02 03:04:05 UTC
    rtc->setReg(Am335xRtc::INTERRUPTS, 0x18);
    EXPECT_EQ(pk_rtc::run("NoW", "", ""), 0);
    EXPECT_TRUE(logged("cc: NoW, new time 'none'"));
    EXPECT_TRUE(logged("checks good."));
    EXPECT_TRUE(logged("1767323045"));
    EXPECT_EQ(readTime(TIME), 1767323045);
    EXPECT_EQ(rtc->reg(Am335xRtc::INTERRUPTS), 0x18u);
    EXPECT_EQ(rtc->reg(Am335xRtc::CONTROL), 1u) << "restarted";
    EXPECT_TRUE(logged("closed."));
}

// Writing then reading must give the same seconds despite CET-1, so the registers hold UTC. The
// 2069 value is skipped where time_t cannot hold it.
TEST_F(RtcTest, SettingTheTimeReadsBackTheSameUtcSeconds) {
    for (uint32_t t : {946684800u, 1767225600u, 1767323045u, 3155759999u /* 2069-12-31 */}) {
        // A 32-bit time_t (the armhf build) ends in January 2038.
        if (sizeof(time_t) < 8 && t > uint32_t(INT32_MAX)) continue;
        log.clear();
        bbbrtc("now", std::to_string(t).c_str(), nullptr);
        EXPECT_TRUE(logged("Setting NOW to " + std::to_string(t) + "...")) << t;
        EXPECT_TRUE(logged(std::to_string(t))) << "read back " << t;
        EXPECT_EQ(readTime(TIME), time_t(t));
    }
}

// Years 0 to 69 count from 2000 and 70 to 99 from 1900: 69 is 2069-01-01 (3124224000) and 70 is
// the epoch. The value checked is the one the tool logs, not readTime.
TEST_F(RtcTest, TwoDigitYearsBelow70AreThisCentury) {
    struct Case {
        int year;
        uint32_t seconds;
    } cases[] = {{0, 946684800u}, {69, 3124224000u}, {70, 0u}, {99, 915148800u}};
    for (const Case& c : cases) {
        if (sizeof(time_t) < 8 && c.seconds > uint32_t(INT32_MAX)) continue;
        setTime(TIME, 0, 0, 0, 1, 0, c.year);
        log.clear();
        bbbrtc("now", "", "");
        EXPECT_TRUE(logged(std::to_string(c.seconds))) << c.year;
    }
}

// A relative 10 is added to the manual clock's wall time. Sleep writes the alarm 2 group, enables
// only 0x10 and leaves WAKE_ENABLE at 0.
TEST_F(RtcTest, SleepRelativeProgramsAlarm2AndThePowerDown) {
    bbbrtc("sleep", "", "10");
    const time_t expected = time_t(clock->wallSeconds() + 10);
    EXPECT_TRUE(logged("cc: sleep, new time " + std::to_string(expected)));
    EXPECT_EQ(readTime(ALARM2), expected);
    EXPECT_EQ(rtc->reg(Am335xRtc::PMIC), 0x10000u);
    EXPECT_EQ(rtc->reg(Am335xRtc::INTERRUPTS), 0x10u);
    EXPECT_EQ(rtc->reg(Am335xRtc::WAKE_ENABLE), 0u);
}

// An absolute wake time writes the alarm 1 group with interrupt enable 0x8 and wake enable 0x2.
TEST_F(RtcTest, WakeProgramsAlarm1AndTheWakeUp) {
    bbbrtc("wake", "1767225600", "");
    EXPECT_EQ(readTime(ALARM), 1767225600);
    EXPECT_EQ(rtc->reg(Am335xRtc::PMIC), 0x10000u);
    EXPECT_EQ(rtc->reg(Am335xRtc::INTERRUPTS), 0x8u);
    EXPECT_EQ(rtc->reg(Am335xRtc::WAKE_ENABLE), 0x2u);
    EXPECT_TRUE(logged("Reading WAKE and printing to stdout..."));
}

// For wake, "never" clears the 0x8 enable and the wake enable but keeps 0x10 and PMIC. For sleep,
// "never" then clears the remaining 0x10.
TEST_F(RtcTest, WakeNeverClearsOnlyTheAlarmEnables) {
    rtc->setReg(Am335xRtc::INTERRUPTS, 0x18);
    rtc->setReg(Am335xRtc::WAKE_ENABLE, 0x2);
    rtc->setReg(Am335xRtc::PMIC, 0x10000);
    bbbrtc("wake", "never", "");
    EXPECT_EQ(rtc->reg(Am335xRtc::INTERRUPTS), 0x10u) << "the alarm 2 enable stays";
    EXPECT_EQ(rtc->reg(Am335xRtc::WAKE_ENABLE), 0u);
    EXPECT_EQ(rtc->reg(Am335xRtc::PMIC), 0x10000u);

    bbbrtc("sleep", "never", "");
    EXPECT_EQ(rtc->reg(Am335xRtc::INTERRUPTS), 0u);
}

// When a relative offset is given, it wins over "never": the alarm is set to now plus 60 with 0x8
// enabled.
TEST_F(RtcTest, ARelativeTimeReplacesNever) {
    bbbrtc("wake", "never", "60");
    EXPECT_EQ(readTime(ALARM), time_t(clock->wallSeconds() + 60));
    EXPECT_EQ(rtc->reg(Am335xRtc::INTERRUPTS), 0x8u);
}

TEST_F(RtcTest, BadCommandsShowTheHelpAndTouchNoRegister) {
    struct Case {
        const char* command;
        const char* newTime;
        const char* relative;
        const char* echo;
    } cases[] = {
        {"reset", "", "", "cc: reset, new time 'none'"},
        {"now", "12abc", "", "cc: now, new time 12abc"},
        {"wake", "-5", "", "cc: wake, new time -5"},
        {"wake", "99999999999", "", "cc: wake, new time 99999999999"},
        {"sleep", "", "ten", "cc: sleep, new time 'none'"},
    };
    // Every bad input is echoed, then the usage text is shown, and /dev/mem is never opened.
    for (const Case& c : cases) {
        log.clear();
        bbbrtc(c.command, c.newTime, c.relative);
        EXPECT_TRUE(logged(c.echo)) << c.command;
        EXPECT_TRUE(logged("Usage:")) << c.command;
        EXPECT_FALSE(logged("Opening /dev/mem...")) << c.command;
    }
    log.clear();
    // With null arguments, usage is the first line and its syntax line the fourth. Zero accesses
    // confirms no case touched a register.
    bbbrtc(nullptr, nullptr, nullptr);
    EXPECT_EQ(log.indexOf("rtc : Usage:"), 0);
    EXPECT_EQ(log.indexOf("rtc :    bbbrtc (sleep|wake) (<new_time>|never)"), 3);
    EXPECT_EQ(rtc->accesses(), 0u);
}

// The model reports the clock as still running for 3 extra status reads. The tool logs the count
// right after "waiting for stop...", and the run flag is set again because the tool restarts the
// clock.
TEST_F(RtcTest, StatusWaitsCountTheExtraReads) {
    rtc->setStatusLag(3);
    bbbrtc("now", "", "");
    EXPECT_EQ(log.indexOf("rtc : took 3 tries."), log.indexOf("rtc : waiting for stop...") + 1);
    EXPECT_EQ(rtc->reg(Am335xRtc::STATUS) & Am335xRtc::STATUS_RUN, Am335xRtc::STATUS_RUN);
}

TEST_F(RtcTest, AClockThatNeverStopsIsLeftUnchangedAndReported) {
    rtc->setStuck(true);
    setTime(ALARM, 0, 0, 0, 1, 0, 26);
    bbbrtc("wake", "1767323045", "");
    EXPECT_TRUE(logged("RTC did not stop after 100000 tries; nothing changed."));
    EXPECT_FALSE(logged("Setting WAKE to 1767323045..."));
    EXPECT_EQ(readTime(ALARM), 1767225600);
    EXPECT_TRUE(logged("Restarting RTC..."));
    EXPECT_TRUE(logged("closed."));
}

TEST_F(RtcTest, DumpListsEveryWordAndRestartsTheClock) {
    bbbrtc("DUMP", "", "");
    const int first = log.indexOf("rtc : Dumping RTC:");
    ASSERT_GE(first, 0);
    EXPECT_EQ(log.indexOf("rtc : 00 00000000"), first + 1);
    EXPECT_EQ(log.indexOf("rtc : 74 4eb01106"), first + 1 + 0x74 / 4);
    EXPECT_EQ(log.indexOf("rtc : 98 00000000"), first + 1 + 0x98 / 4);
    EXPECT_EQ(rtc->reg(Am335xRtc::CONTROL), 1u);
}

// A different revision only produces a warning; the time is still set.
TEST_F(RtcTest, AnotherRevisionIsReportedButTheCommandRuns) {
    rtc->setReg(Am335xRtc::REVISION_REG, 0x12345678);
    bbbrtc("now", "1767225600", "");
    EXPECT_TRUE(logged("WARNING: The revision on the RTC is 12345678, should be 4eb01106"));
    EXPECT_EQ(readTime(TIME), 1767225600);
}

// No block is attached to the board, so mapping fails, no stop is tried and the tool still logs
// "closed.".
TEST(RtcWithoutBlock, AMissingBlockEndsAfterTheErrorLine) {
    sim::Board board;
    DfiLogCapture log;
    bbbrtc("now", "", "");
    EXPECT_TRUE(log.contains("rtc : Error mmapping /dev/mem:"));
    EXPECT_FALSE(log.contains("Stopping RTC..."));
    EXPECT_TRUE(log.contains("rtc : closed."));
}

} // namespace
