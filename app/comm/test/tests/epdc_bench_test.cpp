/*
 * Drives tEpdcBench through its states with a controller table of plain functions that read from
 * and record into the global g_jig. temperature decides board presence, power_mW sets the draw
 * with the voltage fixed at 1000 mV, and every supply switch and picture request is recorded. A
 * manual clock, advanced 190 ms before each step, reaches the 5 s and 120 s waits in a known
 * number of passes. Results are checked in the captured program log and in the test log file in a
 * temporary directory.
 */
#include "test/epdc_bench.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/system_state.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "testsupport/temp_dir.h"

namespace {

using epdctest::teState;
using epdctest::tEpdcBench;

// The board on the jig as the system state shows it, and what the bench
// asked of the controller.
struct Jig {
    // 120 is the sensor's no-reading value, so each test starts with no board on the jig.
    double temperature = 120.0;
    uint32_t power_mW = 0;
    std::vector<bool> supply;
    std::vector<std::string> shown;  // "file id clear"
    std::vector<int> sources;
};
Jig g_jig;

void systemState(tSystemState* s) {
    s->panelTemperature[0] = g_jig.temperature;
    s->voltage1_mV = 1000;  // power in mW = current in mA
    s->current1_mA = g_jig.power_mW;
}
bool enableEpdc(bool on) {
    g_jig.supply.push_back(on);
    return true;
}
bool show(const tString& file, uint16_t display, bool queue, bool clear, bool remove, bool realtime,
          teUpdateSource source, const tString& id) {
    // Any other display, queueing or flag combination is refused and not recorded, so a call with
    // wrong arguments shows up as a missing entry in shown.
    if (display != 0 || !queue || remove || realtime) return false;
    g_jig.shown.push_back(file + " " + id + (clear ? " clear" : ""));
    g_jig.sources.push_back(source);
    return true;
}

class BenchTest : public ::testing::Test {
protected:
    BenchTest() {
        // g_jig is reset for each test because the table's plain functions can only reach global
        // state. begin then records the first supply switch, false.
        g_jig = Jig();
        methods_.getSystemState = &systemState;
        methods_.enableEpdc = &enableEpdc;
        methods_.showImageToDisplay = &show;
        bench_.begin();
    }

    // One pass every 190 ms, as the thread runs them.
    void pass() {
        clock_->advanceMs(190);
        bench_.step();
    }
    void passUntilLeft(teState state) {
        // At most 2000 passes (380 s of clock), so a state that never changes ends the loop
        // instead of hanging the test.
        for (int i = 0; i < 2000 && bench_.state() == state; ++i) pass();
    }
    // A fresh board inserted after the old one came out; the supply draws
    // baseline before and baseline + dP after it is switched on.
    void measure(uint32_t baseline, uint32_t dP) {
        // 25 °C means a board is present, so idle goes to remove. 120 means none, so remove goes
        // to insert. 24 is the new board. Insert is left on the 27th pass (5.13 s), after 26
        // baseline readings.
        g_jig.temperature = 25.0;
        pass();
        ASSERT_EQ(epdctest::ST_REMOVE, bench_.state());
        g_jig.temperature = 120.0;
        pass();
        ASSERT_EQ(epdctest::ST_INSERT, bench_.state());
        g_jig.power_mW = baseline;
        g_jig.temperature = 24.0;
        passUntilLeft(epdctest::ST_INSERT);
        ASSERT_EQ(epdctest::ST_MEASURE, bench_.state());
        // The 26 readings before the verdict fill the 20-reading window with baseline + dP only,
        // so the logged dP is exact.
        g_jig.power_mW = baseline + dP;
        passUntilLeft(epdctest::ST_MEASURE);
    }
    std::string testLog() const {
        std::ifstream in(logPath_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testsupport::TempDir dir_;
    kt::ScopedManualClock clock_;
    DfiLogCapture log_;
    tstPkGeneralMethods methods_;
    std::string logPath_ = dir_.name("test.log");
    tEpdcBench bench_{&methods_, logPath_};
};

// Both sides of each bound: 10 and 350 fail, 11 and 349 pass.
TEST_F(BenchTest, PowerDeltaVerdicts) {
    struct Case {
        uint32_t dP;
        const char* line;
        teState next;
    } cases[] = {
        {10, "test: Leistungsaufnahme ist zu gering, DUT entfernen (dP = 10mW)", epdctest::ST_IDLE},
        {11, "test: Leistungsaufnahme ist o.k. (dP = 11mW)", epdctest::ST_IMAGE1},
        {349, "test: Leistungsaufnahme ist o.k. (dP = 349mW)", epdctest::ST_IMAGE1},
        {350, "test: Leistungsaufnahme ist zu hoch, DUT entfernen, wahrscheinlich defekt (dP = 350mW)",
         epdctest::ST_IDLE},
    };
    for (const Case& c : cases) {
        // After an accepted case the bench waits in ST_IMAGE1, so begin returns it to idle before
        // the next board.
        bench_.begin();
        log_.clear();
        measure(2000, c.dP);
        EXPECT_GE(log_.indexOf(c.line), 0) << c.dP;
        EXPECT_EQ(c.next, bench_.state()) << c.dP;
    }
}

TEST_F(BenchTest, AGoodBoardPassesWithBothPictures) {
    measure(1500, 200);
    // false from begin in the fixture, true when measuring starts.
    EXPECT_EQ((std::vector<bool>{false, true}), g_jig.supply);
    ASSERT_EQ(1u, g_jig.shown.size());
    EXPECT_EQ("epdcTestImg1.png epdc_test_1 clear", g_jig.shown[0]);
    // Reported on the test's own thread; the bench acts on it only at the next pass.
    bench_.notifyUpdate("epdc_test_1", true, {});
    pass();
    ASSERT_EQ(epdctest::ST_IMAGE2, bench_.state());
    EXPECT_EQ("epdcTestImg2.png epdc_test_2", g_jig.shown.back());
    EXPECT_EQ((std::vector<int>{UPD_SRC_PRODUCTION_TEST, UPD_SRC_PRODUCTION_TEST}), g_jig.sources);
    // A pass with no new report stays in ST_IMAGE2, because the first picture's OK was reset when
    // the second was queued.
    pass();
    EXPECT_EQ(epdctest::ST_IMAGE2, bench_.state());
    bench_.notifyUpdate("epdc_test_2", true, {});
    pass();
    EXPECT_EQ(epdctest::ST_IDLE, bench_.state());
    EXPECT_EQ((std::vector<bool>{false, true, false}), g_jig.supply);

    // The test log has the lines without the "test: " prefix, each ended by CR LF; the lines
    // holding a single space are the blank separators.
    EXPECT_EQ(" \r\nEPDC aus Testaufbau entfernen\r\n \r\nEPDC in Testaufbau einlegen\r\nEPDC erkannt\r\n"
              "Leistungsaufnahme ist o.k. (dP = 200mW)\r\nBildupdate 1 o.k.\r\nTest BESTANDEN\r\n",
              testLog());
}

TEST_F(BenchTest, AFailedUpdateListsItsErrorsWithTheRamHint) {
    measure(1500, 100);
    // Only the first error carries code 70 before a colon, so the RAM hint appears exactly once,
    // after the whole list.
    bench_.notifyUpdate("epdc_test_1", false, {"70: ram check failed", "12: timeout", "700: other", "70 no colon"});
    pass();
    EXPECT_EQ(epdctest::ST_IDLE, bench_.state());
    const std::vector<std::string> lines = log_.lines();
    const int failed = log_.indexOf("test: Test FAILED");
    ASSERT_GE(failed, 0);
    const std::vector<std::string> expected{"test: Test FAILED",
                                            "test:  ",
                                            "test: Fehlerliste:",
                                            "test: error: 70: ram check failed",
                                            "test: error: 12: timeout",
                                            "test: error: 700: other",
                                            "test: error: 70 no colon",
                                            "test:  ",
                                            "test: Fehler: Problem zwischen EPDC und RAM"};
    ASSERT_GE(lines.size(), size_t(failed) + expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + failed, lines.begin() + failed + 9));
    // Nothing follows the hint, because returning to idle logs nothing.
    EXPECT_EQ(size_t(failed) + expected.size(), lines.size());
}

TEST_F(BenchTest, AnUnexpectedIdAbortsTheRun) {
    measure(1500, 100);
    bench_.notifyUpdate("other", true, {});
    // The wrong-id line is logged at once on the reporting thread; the return to idle waits for
    // the next pass.
    EXPECT_TRUE(log_.contains("test: Fehler: internal error, wrong id returned"));
    pass();
    EXPECT_EQ(epdctest::ST_IDLE, bench_.state());
    EXPECT_EQ(false, g_jig.supply.back());
    EXPECT_FALSE(log_.contains("Bildupdate"));
}

TEST_F(BenchTest, RemovingTheBoardEndsTheRunWithoutVerdict) {
    // Stage 0 pulls the board while its draw is measured, stage 1 during the first picture and
    // stage 2 during the second.
    for (int stage = 0; stage < 3; ++stage) {
        bench_.begin();
        log_.clear();
        if (stage == 0) {
            // Pulled while the draw is measured.
            g_jig.temperature = 25.0;
            pass();
            g_jig.temperature = 120.0;
            pass();
            g_jig.temperature = 25.0;
            passUntilLeft(epdctest::ST_INSERT);
            ASSERT_EQ(epdctest::ST_MEASURE, bench_.state());
        } else {
            measure(1000, 100);
            if (stage == 2) {
                bench_.notifyUpdate("epdc_test_1", true, {});
                pass();
                ASSERT_EQ(epdctest::ST_IMAGE2, bench_.state());
            }
        }
        // 5 °C is at or below 10 and reads as no board.
        g_jig.temperature = 5.0;
        pass();
        EXPECT_EQ(epdctest::ST_IDLE, bench_.state()) << stage;
        for (const char* verdict : {"Leistungsaufnahme ist zu", "FAILED", "BESTANDEN", "timeout"})
            EXPECT_FALSE(log_.contains(verdict)) << stage << verdict;
    }
}

TEST_F(BenchTest, AnUpdateThatNeverEndsTimesOut) {
    measure(1000, 100);
    // The first picture was queued at the last measuring pass, so 119.19 s later the 120 s wait is
    // not over yet; the next pass, at 120.38 s, times out.
    clock_->advanceMs(119000);
    pass();
    EXPECT_EQ(epdctest::ST_IMAGE1, bench_.state());
    clock_->advanceMs(1000);
    pass();
    EXPECT_EQ(epdctest::ST_IDLE, bench_.state());
    EXPECT_TRUE(log_.contains("test: timeout aufgetreten"));
}

TEST_F(BenchTest, WithoutATestLogOnlyTheProgramLogHasTheLine) {
    // The directory does not exist, so the test log cannot be opened and only the program log gets
    // the lines.
    tEpdcBench bench(&methods_, dir_.name("missing/dir/test.log"));
    bench.prnt("Zeile %d", 1);
    EXPECT_TRUE(log_.contains("test: Zeile 1"));
    const std::string longLine(5000, 'x');
    bench.prnt("%s", longLine.c_str());
    // 5000 characters are cut to 4093, the most the 4094-byte buffer holds with its terminator.
    EXPECT_TRUE(log_.contains("test: " + std::string(4093, 'x')));
}

} // namespace
