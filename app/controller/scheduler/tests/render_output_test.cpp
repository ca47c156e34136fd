// The rendering engine's output file and its date-time texts.
#include <gtest/gtest.h>

#include <ctime>

#include "kt/tTime.h"
#include "scheduler/daily_update.h"
#include "scheduler/render_output.h"

namespace {

constexpr int64_t kNoon = 1767268800;  // Thursday, 1 January 2026, 12:00 UTC

// The picture test, also applied to the whole text after "anzeige.", so it decides by the ending.
bool pictureName(const tString& name) { return name.endsWith(".png") || name.endsWith(".jpg"); }

class RenderOutput : public ::testing::Test {
protected:
    // UTC makes mktime's local time equal UTC, so the expected values are plain offsets from
    // kNoon.
    void SetUp() override { ASSERT_TRUE(tTime::setTimezone("UTC")); }
};

TEST_F(RenderOutput, LinesAreReadInOrderAndLaterOnesWin) {
    struct Case {
        const char* text;
        const char* image;
        int64_t imageTime;
        int64_t nextTime;
        const char* fallback;
    } cases[] = {
        {"anzeige.2026.01.01-12:00:00=board.png\n", "board.png", kNoon, 0, ""},
        // Without a picture ending the date-time asks for the next render.
        {"anzeige.2026.01.01-12:05:00=again\n", "", 0, kNoon + 300, ""},
        {"anzeige.2026.01.01-12:05:00=data.xml\r\n", "", 0, kNoon + 300, ""},
        {"#anzeige.2026.01.01-12:00:00=hidden.png\n", "", 0, 0, ""},
        {"anzeige.rueckfall=fallback.jpg\n", "", 0, 0, "fallback.jpg"},
        {"anzeige.rueckfall=fallback.txt\n", "", 0, 0, ""},
        {"anzeige.2026.01.01-12:00:00=a.png\r\nanzeige.2026.01.01-12:00:01=b.png\r\n", "b.png", kNoon + 1, 0, ""},
        {"bild.2026.01.01-12:00:00=a.png\nanzeige.no-equals.png\n\n", "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        const ovra::tRenderOutput out = ovra::parseRenderOutput(c.text, &pictureName);
        EXPECT_EQ(out.image, c.image) << c.text;
        EXPECT_EQ(out.imageTime, c.imageTime) << c.text;
        EXPECT_EQ(out.nextTime, c.nextTime) << c.text;
        EXPECT_EQ(out.fallback, c.fallback) << c.text;
    }
}

TEST_F(RenderOutput, MissingOrBrokenDateFieldsTakeTheirDefaults) {
    struct Case {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"2026.01.01-12:00:00", kNoon},
        {"2026.01.01-12", kNoon},
        {"2026", kNoon - 12 * 3600},
        {"2026.xx.yy-12:00:00", kNoon},
        {"2026.01.01-12:00:zz", kNoon},
    };
    for (const Case& c : cases) EXPECT_EQ(ovra::parseDateTimeStr(c.text), c.expected) << c.text;
}

TEST_F(RenderOutput, TheDailyUpdateIsDueOnceADayAlsoAfterALateStart) {
    const int kOnePm = 13 * 3600;
    tDailyUpdate daily;
    // The program starts at 14:00: the first look is due, the next not.
    EXPECT_TRUE(daily.isNow(kNoon + 2 * 3600, kOnePm));
    EXPECT_FALSE(daily.isNow(kNoon + 2 * 3600 + 1, kOnePm));
    EXPECT_FALSE(daily.isNow(kNoon + 11 * 3600, kOnePm));
    // Next day: not before 13:00, once at or after it.
    EXPECT_FALSE(daily.isNow(kNoon + 24 * 3600, kOnePm));
    EXPECT_TRUE(daily.isNow(kNoon + 25 * 3600, kOnePm));
    EXPECT_FALSE(daily.isNow(kNoon + 25 * 3600 + 600, kOnePm));
}

} // namespace
