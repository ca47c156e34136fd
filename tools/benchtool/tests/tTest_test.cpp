/*
 * Checks the tTest line format and the tTime check group. Each tTest is built with a sink function
 * and a group name, and every check, skip or log call formats one line that starts with that name
 * and a colon and ends in "\r\n". The line is handed to the sink, and the call returns the check's
 * result. The sink here is collect, which appends to the shared lines vector, so each test clears
 * that vector before it builds its tTest. A null sink drops the lines, but the results are still
 * returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kt/clock.h"
#include "kt/tTime.h"
#include "unit/tTest.h"
#include "unit/unit_tests.h"

namespace {

// Shared by collect and every test that reads it; it is never cleared by itself.
std::vector<std::string> lines;
void collect(const char* line) { lines.emplace_back(line); }

// Packs the variadic arguments into a va_list for logLst, which returns the formatted line instead
// of only sending it on.
tString formatted(const tTest& t, const char* format, ...) {
    va_list args;
    va_start(args, format);
    tString text = t.logLst(format, args);
    va_end(args);
    return text;
}

TEST(BenchUnitFramework, CheckLinesCarryNameMarkAndText) {
    lines.clear();
    tTest t(collect, "tBlob       ");
    // logSuccess returns the condition it was given, so a failed check still yields false for the
    // caller to combine.
    EXPECT_TRUE(t.logSuccess(true, "size %d", 6));
    EXPECT_FALSE(t.logSuccess(false, "size %d", 7));
    t.log("   sTestA: %s", "x");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "tBlob       :    [SUCCESS]    size 6\r\n");
    EXPECT_EQ(lines[1], "tBlob       :  ! [ ERROR ] !  size 7\r\n");
    // log gets no mark: the text follows the name and colon with its own three leading spaces
    // kept, which gives four spaces here.
    EXPECT_EQ(lines[2], "tBlob       :    sTestA: x\r\n");
}

TEST(BenchUnitFramework, CheckTextWithPercentSignsIsNoFormat) {
    lines.clear();
    tTest t(collect, "tString     ");
    // check takes its text as it stands, so the %s and %n are printed and no arguments are read
    // for them.
    EXPECT_TRUE(t.check(true, "100 %s %n done"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "tString     :    [SUCCESS]    100 %s %n done\r\n");
}

TEST(BenchUnitFramework, WithoutSinkNothingIsLoggedButResultsStand) {
    lines.clear();
    tTest t(nullptr, "tJson       ");
    // With no sink, logLst yields an empty string rather than the line.
    EXPECT_EQ(formatted(t, "text %d", 1), "");
    EXPECT_TRUE(t.logSuccess(true, "a"));
    EXPECT_FALSE(t.logSuccess(false, "b"));
    t.log("c");
    EXPECT_TRUE(lines.empty());
}

TEST(BenchUnitFramework, OverlongTextIsCutAt4095Characters) {
    tTest t(collect, "x");
    const std::string longText(5000, 'a');
    // The 5000 characters are cut to 4095 and "\r\n" is still added, which gives 4097 characters
    // in all.
    EXPECT_EQ(formatted(t, "%s", longText.c_str()), std::string(4095, 'a') + "\r\n");
}

TEST(BenchUnitFramework, SkippedCheckSaysWhyAndIsNoFailure) {
    lines.clear();
    tTest t(collect, "tTime       ");
    EXPECT_TRUE(t.skip("set %s", "no right"));
    ASSERT_EQ(lines.size(), 1u);
    // skip returns true, so a skipped check never fails a group; the first argument is printed
    // unformatted and the second follows it in parentheses.
    EXPECT_EQ(lines[0], "tTime       :    [SKIPPED]    set %s (no right)\r\n");
}

// The time checks call the base library: the clock in force is set to the
// time it has, whole seconds.
TEST(BenchUnitFramework, TimeChecksSetTheClockInForce) {
    // The manual clock stands in as the clock in force for this scope; 1800000000 s plus 700 ms is
    // the time the checks see.
    kt::ScopedManualClock clock;
    clock->setWallSeconds(1800000000);
    clock->advanceMs(700);
    lines.clear();
    EXPECT_TRUE(tTimeTest(collect, false).runTest());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "tTime       :    [SUCCESS]    int8_t tTime::hourOffset( const tTime & oOther );\r\n");
    EXPECT_EQ(lines[1], "tTime       :    [SUCCESS]    bool tTime::setSystemTime( uint32_t u32SystemTime_sec );\r\n");
    // The setSystemTime check set the clock to whole seconds, so the 700 ms are gone.
    EXPECT_EQ(tTime::nowUncritical(), 1800000000);

    lines.clear();
    // With true, the setSystemTime check is skipped rather than run, as with -keepClock in the
    // program run.
    EXPECT_TRUE(tTimeTest(collect, true).runTest());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].find("tTime       :    [SKIPPED]    bool tTime::setSystemTime"), 0u) << lines[1];
}

} // namespace
