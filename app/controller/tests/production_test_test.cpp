// The production test in the program's e-paper test mode, on the
// simulated board with two simulated panels: the worker's steps are
// scripted as the panel temperature of the board under test, the jig's
// supply meter reads more while the e-paper supply line is on, and the
// test pictures go through the display road to the panels.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "boardinfo/board_record.h"
#include "controller_fixture.h"
#include "epdc_sim.h"
#include "pk_gpio.h"
#include "tImage.h"

namespace {

using controllertest::ControllerFixture;

const char* const kProductionFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
constexpr double kBoardInJig = 25.0;
constexpr double kJigEmpty = 5.0;

class ProductionTest : public ControllerFixture {
protected:
    ProductionTest() : sim_(board_) {
        epdcsim::ControllerConfig panel;
        panel.width = 1280;
        panel.height = 960;
        sim_.addBoardController(0, panel);
        sim_.addBoardController(1, panel);
        std::vector<uint8_t> bytes(2001, 0x5A);
        dir_.dir("work/epson/ecode/PL107T11");
        dir_.file("work/epson/ecode/PL107T11/S1D13524.bin", bytes);
        dir_.file("work/epson/panel.wbf", bytes);
        boardinfo::tBoardRecord record;
        for (auto& p : record.port) p.waveform = work_ + "/epson/panel.wbf";
        dir_.file("work/boardId.rec", boardinfo::encodeBoardRecord(record));
        dir_.dir("root/tmp");
    }
    // The controller goes before the panels it drives.
    ~ProductionTest() override { proxy_.reset(); }

    void startTestMode() {
        proxy_ = std::make_unique<pk_proxy>(work_, false, "test", 1, PK_TEST_EPDC);
    }
    std::string testLog() const {
        std::ifstream in(root_ + "/tmp/test.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads the jig's meter into the system state as the auxiliary
    // controller would, and moves the test clock by clockStepMs every
    // 20 ms, until the line is in the test log; false after a minute.
    bool runUntil(const std::string& line, int64_t clockStepMs) {
        for (int i = 0; i < 3000; ++i) {
            if (testLog().find(line) != std::string::npos) return true;
            const bool supplyOn = board_.line(pk_gpio::kEpdcPowerLine);
            pk_proxy::updateSystemStateMeasurement(200, 1000, supplyOn ? 1150 : 1000, 20, 0, 0, 0);
            clock_->advanceMs(clockStepMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static void jig(double temperature) { pk_proxy::setTempertureMeasureValues(temperature, 20.0, 20.0, 20.0); }

    epdcsim::Simulation sim_;
};

TEST_F(ProductionTest, ABoardPassesFromInsertionToBothPictures) {
    std::filesystem::create_directories(work_ + "/fonts");
    std::filesystem::copy_file(kProductionFont, work_ + "/fonts/courbd.ttf");
    startTestMode();
    EXPECT_TRUE(logged("test: initialzed"));
    tImage ramp;
    ASSERT_TRUE(ramp.loadPng(work_ + "/epdcTestImg1.png", 0));
    EXPECT_EQ(127u, ramp.getPixel(1199, 800) & 0xFF);
    EXPECT_TRUE(tFileInfo::exists((work_ + "/epdcTestImg2.png").c_str()));

    jig(kBoardInJig);
    ASSERT_TRUE(runUntil("EPDC aus Testaufbau entfernen", 0));
    jig(kJigEmpty);
    ASSERT_TRUE(runUntil("EPDC in Testaufbau einlegen", 0));
    EXPECT_FALSE(board_.line(pk_gpio::kEpdcPowerLine));
    jig(kBoardInJig);
    ASSERT_TRUE(runUntil("Leistungsaufnahme ist o.k.", 100)) << testLog();
    ASSERT_TRUE(runUntil("Test BESTANDEN", 0)) << testLog() << logText();
    const std::string log = testLog();
    EXPECT_NE(std::string::npos, log.find("EPDC erkannt\r\nLeistungsaufnahme ist o.k. (dP = ")) << log;
    EXPECT_NE(std::string::npos, log.find("Bildupdate 1 o.k.\r\nTest BESTANDEN\r\n")) << log;
    EXPECT_TRUE(waitFor([&] { return !board_.line(pk_gpio::kEpdcPowerLine); }));
}

TEST_F(ProductionTest, WithoutTheClosingPageTheRunEndsWithoutVerdict) {
    startTestMode();
    EXPECT_FALSE(tFileInfo::exists((work_ + "/epdcTestImg2.png").c_str()));
    jig(kBoardInJig);
    ASSERT_TRUE(runUntil("EPDC aus Testaufbau entfernen", 0));
    jig(kJigEmpty);
    ASSERT_TRUE(runUntil("EPDC in Testaufbau einlegen", 0));
    jig(kBoardInJig);
    ASSERT_TRUE(runUntil("Leistungsaufnahme ist o.k.", 100)) << testLog();
    // The display road drops an update whose file is missing without a
    // report: the test's own time-out ends the run.
    ASSERT_TRUE(runUntil("Bildupdate 1 o.k.", 0)) << testLog() << logText();
    ASSERT_TRUE(runUntil("timeout aufgetreten", 1000)) << testLog();
    EXPECT_EQ(std::string::npos, testLog().find("BESTANDEN")) << testLog();
    EXPECT_TRUE(waitFor([&] { return !board_.line(pk_gpio::kEpdcPowerLine); }));
}

TEST_F(ProductionTest, OutsideTestModeThereIsNoProductionTest) {
    start();
    EXPECT_FALSE(tFileInfo::exists((work_ + "/epdcTestImg1.png").c_str()));
    EXPECT_FALSE(logged("test: initialzed"));
}

} // namespace
