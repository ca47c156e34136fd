// The controller's side of the panels, built in the test process on the
// simulated board: temperatures into the system state, the heating
// switches with their safety timer, the port lookup by bridge serial,
// automatic panel data, the display road and the removal of files.
#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <thread>

#include "board_system_hooks.h"
#include "boardinfo/board_record.h"
#include "controller/pk_proxy.h"
#include "controller/system_root.h"
#include "core/ntc.h"
#include "core/tParam.h"
#include "epdc_sim.h"
#include "kt/clock.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "pk_gpio.h"
#include "protocol/pk_messageEvents.h"
#include "sim/board.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

// Format for cfg.xml: %s takes the sections inside the root element, and the server link is off.
// The heating test below, which has no fixture, uses it too.
const char* const kConfig =
    "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  <serverConnection ena=\"false\"/>\n%s</ovra>\n";

// Each test writes its cfg.xml with configure and then builds its own pk_proxy on the stack, so
// the controller is gone before the destructor takes the hooks away.
class PanelGlueTest : public ::testing::Test {
protected:
    // The root prefix, the zero configuration wait and the free web port are set before any test
    // builds a controller, and the board's hooks are installed for the whole test.
    PanelGlueTest() : root_(dir_.dir("root")), work_(dir_.dir("work")) {
        setenv(ovra::kRootVariable, root_.c_str(), 1);
        setenv("OVRA_CFG_WAIT_MS", "0", 1);
        setenv("OVRA_WEB_PORTS", "0", 1);  // a free port
        ovra::setSystemHooks(&hooks_);
    }
    // Undoes the constructor so later tests in the process start without this test's root or
    // hooks.
    ~PanelGlueTest() override {
        ovra::setSystemHooks(nullptr);
        unsetenv(ovra::kRootVariable);
        unsetenv("OVRA_CFG_WAIT_MS");
        unsetenv("OVRA_WEB_PORTS");
    }

    void configure(const std::string& sections) {
        dir_.file("work/cfg.xml", tString::sprintfmt(kConfig, sections.c_str()));
    }

    // The journal's entries with this text.
    static std::vector<pk_messageEvent> journal(const std::string& text) {
        // Returns an empty list when the event list cannot be read; entries are matched on their
        // whole text.
        pk_messageEventsRsp list(1);
        std::vector<pk_messageEvent> out;
        if (!pk_proxy::getEventList(&list)) return out;
        for (unsigned i = 0; i < list.count(); ++i) {
            pk_messageEvent e;
            if (list.getEvent(e, i) && e.text == text) out.push_back(e);
        }
        return out;
    }

    static double temperature(int port) {
        tSystemState state;
        pk_proxy::getSystemState(&state);
        return state.panelTemperature[port];
    }

    // The tiled portrait display: port 1, turned by half a turn, above
    // port 0; with sim, the two panels are wired to the board.  The work
    // directory gets "quarters.png", dark in its top left and bottom right
    // quarters.
    void twoPanels(epdcsim::Simulation* sim) {
        // Each board controller is 1280 by 960, so the two stacked make the 1280 by 1920 picture;
        // without sim only the files are written.
        if (sim) {
            epdcsim::ControllerConfig panel;
            panel.width = 1280;
            panel.height = 960;
            sim->addBoardController(0, panel);
            sim->addBoardController(1, panel);
        }
        std::vector<uint8_t> bytes(2001, 0x5A);
        dir_.dir("work/epson/ecode/PL107T11");
        dir_.file("work/epson/ecode/PL107T11/S1D13524.bin", bytes);
        dir_.file("work/epson/panel.wbf", bytes);
        boardinfo::tBoardRecord record;
        // Every port of the record names the waveform file written above.
        for (auto& p : record.port) p.waveform = work_ + "/epson/panel.wbf";
        dir_.file("work/boardId.rec", boardinfo::encodeBoardRecord(record));
        configure("");
        tImage picture;
        picture.init(1280, 1920, 3);
        picture.setWhite();
        // Black fills from 0,0 to 640,960 and from 640,960 to 1280,1920, leaving the other two
        // quarters white.
        picture.setColorToArea(0, 0, 640, 960, 0xFF000000u);
        picture.setColorToArea(640, 960, 640, 960, 0xFF000000u);
        ASSERT_TRUE(picture.savePng(work_ + "/quarters.png"));
    }

    // Tests the low byte of the pixel; the black fill 0xFF000000 has low byte 0 and counts as
    // dark.
    static bool dark(const tImage& img, unsigned x, unsigned y) {
        return (img.pixels()[y * img.width() + x] & 0xFF) < 128;
    }

    // Reads a GPIO line as the simulated board holds it, with line numbers from the revision 5
    // table.
    bool line(unsigned number) const { return board_.line(number); }
    const pk_gpio::Lines& lines() const { return pk_gpio::linesOfRevision(5); }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    kt::ScopedManualClock clock_;
    // board_ is declared before hooks_, which is built on it, so the hooks are destroyed first.
    sim::Board board_;
    // Reboots, clock, processor speed and Ethernet go to the board, never the host.
    ovra::tBoardSystemHooks hooks_{board_};
};

TEST_F(PanelGlueTest, IgnoredSensorsGiveTwentyFiveDegreesEverywhere) {
    configure("  <measuring><temperature source=\"ignore\"/></measuring>\n");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    pk_proxy::updateDisplayTemperature();
    for (int port = 0; port < 4; ++port) EXPECT_EQ(25.0, temperature(port)) << port;
}

TEST_F(PanelGlueTest, BoardSensorsReadThroughTheThermistorTableAndRawZeroIsUnmeasured) {
    // Port 0 reads channel 1, port 1 channel 0, port 2 channel 3, port 3 channel 2.
    const std::string adc = "root/sys/bus/iio/devices/iio:device0/";
    dir_.dir(adc);
    // Only channels 1 and 3 are nonzero, so by the mapping above ports 0 and 2 measure and ports 1
    // and 3 read raw zero.
    const int raw[8] = {0, 0x7A5, 0, 0x455, 0, 0, 0, 0};
    for (int ch = 0; ch < 8; ++ch) dir_.file(adc + "in_voltage" + std::to_string(ch) + "_raw", std::to_string(raw[ch]));
    configure("  <measuring><temperature source=\"luB3\"/></measuring>\n");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    pk_proxy::updateDisplayTemperature();
    // The expectation reads the table at 0x7A for raw 0x7A5, that is, without the raw value's low
    // four bits; 0x455 likewise gives 0x45.
    EXPECT_DOUBLE_EQ(OVRA_ntc_tempFromAnalog(0x7A), temperature(0));
    // A raw zero reports 120 degrees.
    EXPECT_EQ(120.0, temperature(1));
    EXPECT_DOUBLE_EQ(OVRA_ntc_tempFromAnalog(0x45), temperature(2));
    EXPECT_EQ(120.0, temperature(3));

    // Values set directly replace the measured ones: the third goes to port 2.
    pk_proxy::setTempertureMeasureValues(1, 2, 3, 4);
    EXPECT_EQ(3.0, temperature(2));
}

TEST_F(PanelGlueTest, TheSafetyTimerSwitchesForgottenHeatingOffAfter140Seconds) {
    // With wide-temperature waveforms the engine leaves the heating lines
    // alone, so only the controller's own timer is at work here.
    configure("  <basic bidMig=\"true\" useWtwf=\"true\"/>\n");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    tHwConfig hw;
    ASSERT_TRUE(pk_proxy::getHwCfg(&hw));
    // Without a board record the revision is at most 2 and both heating lines are switched.
    ASSERT_LE(hw.baseRevision, 2);  // a board without its record: both heatings
    pk_proxy::heating_enable(true);
    EXPECT_TRUE(line(lines().heating230V));
    EXPECT_TRUE(line(lines().heating12V));
    bool on12V = false, on230V = false;
    EXPECT_TRUE(pk_proxy::heatingEnabled_test(&on12V, &on230V, true));
    EXPECT_TRUE(on12V);
    EXPECT_TRUE(on230V);

    // At 139 s the timer has not run out. Two more seconds make 141 s, past the 140 s limit, so
    // the next check clears both lines and journals once with category 1.
    clock_->advanceMs(139000);
    pk_proxy::heating_check();
    EXPECT_TRUE(line(lines().heating230V));
    clock_->advanceMs(2000);
    pk_proxy::heating_check();
    EXPECT_FALSE(line(lines().heating230V));
    EXPECT_FALSE(line(lines().heating12V));
    const auto entries = journal("heating was active for more than 140 seconds, deactivated heating");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(1, entries[0].cat);
    EXPECT_FALSE(pk_proxy::heatingEnabled(&on12V, &on230V));
    EXPECT_FALSE(on230V);

    // Heating nobody needs is switched off when asked about it.
    pk_proxy::heating_activateHeating(0);
    EXPECT_TRUE(line(lines().heating12V));
    EXPECT_FALSE(line(lines().heating230V));
    EXPECT_FALSE(pk_proxy::heatingEnabled(&on12V, &on230V));
    EXPECT_FALSE(line(lines().heating12V));
    // Argument 7 leaves both lines off.
    pk_proxy::heating_activateHeating(7);
    EXPECT_FALSE(line(lines().heating12V));
    EXPECT_FALSE(line(lines().heating230V));
}

TEST_F(PanelGlueTest, BelowZeroWideTemperatureWaveformsAskForOneBitPictures) {
    configure("  <basic bidMig=\"true\" useWtwf=\"true\"/>\n");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    // The simulated temperature for all four displays is -1, below zero.
    pk_proxy::set_globalBool(CFG_BOOL_SIM_TEMP, true);
    for (teCfgVlaueInt t : {CFG_INT_TEST_TEMP_D1, CFG_INT_TEST_TEMP_D2, CFG_INT_TEST_TEMP_D3, CFG_INT_TEST_TEMP_D4})
        pk_proxy::set_globalInt(t, -1);
    pk_proxy::updateDisplayTemperature();
    tePkColorDepth depth = PK_COLOR_DEPTH_4BIT;
    // The mode waits 10 s after its first switch before it turns wide.
    bool wide = false;
    // Runs up to 200 simulated seconds, well beyond the 10 s wait. Each step gives the
    // controller's thread 50 ms of real time to act.
    for (int i = 0; i < 200 && !wide; ++i) {
        clock_->advanceMs(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wide = pk_proxy::ditheringRequired(&depth);
    }
    EXPECT_TRUE(wide);
    EXPECT_EQ(PK_COLOR_DEPTH_1BIT, depth);
}

TEST_F(PanelGlueTest, PortsAreFoundByTheLowBitsOfTheBridgeSerialAndTheLowerPortWins) {
    configure("");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    tEpdcConfig cfg;
    pk_proxy::getEpdcConfig(&cfg);
    cfg.port[1].epdcSerial = 4711;
    cfg.port[3].epdcSerial = 4711;
    cfg.port[2].epdcSerial = 99;
    cfg.port[2].vcom = -2150;
    pk_proxy::bid_setEpdcConfig(&cfg);
    // Ports 1 and 3 share serial 4711, and port 1 wins. An id with bit 32 set still finds serial
    // 99, so only the low bits are compared. 0, a negative id and an unknown serial give -1.
    struct Case {
        long long id;
        int port;
    } cases[] = {{4711, 1}, {99, 2}, {(1ll << 32) + 99, 2}, {0, -1}, {-4711, -1}, {5, -1}};
    for (const Case& c : cases) EXPECT_EQ(c.port, pk_proxy::getPortForInterface(c.id)) << c.id;
    EXPECT_EQ(-2150, pk_proxy::getVcom(2));
    // A port beyond the four gives vcom 0.
    EXPECT_EQ(0, pk_proxy::getVcom(4));
}

TEST_F(PanelGlueTest, PanelDataReadFromAPanelIsStoredOnlyWithANumericDisplayId) {
    configure("");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    pk_proxy::epdc_autoLoadVcom(1, -1800, "123456789012");
    // The two later calls, one with a non-numeric and one with a zero display id, change neither
    // the id nor the vcom stored by the first.
    pk_proxy::epdc_autoLoadVcom(1, -1500, "not a number");
    pk_proxy::epdc_autoLoadVcom(1, -1400, "0");
    tEpdcConfig cfg;
    pk_proxy::getEpdcConfig(&cfg);
    EXPECT_EQ(123456789012ull, cfg.port[1].displayId);
    EXPECT_EQ(-1800, cfg.port[1].vcom);
}

TEST_F(PanelGlueTest, AWaveformReadFromAPanelIsMovedWithoutAShell) {
    configure("");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    // The file name carries shell syntax; the move keeps the name whole and no x.wbf appears in
    // the work directory.
    const std::string odd = dir_.file("panel wf; touch x.wbf", std::string("waveform"));
    const tString moved = pk_proxy::autoLoadWaveform(2, odd);
    EXPECT_EQ(pk_proxy::workDir() + "epson/panel wf; touch x.wbf", moved);
    EXPECT_TRUE(tFileInfo::exists(moved.c_str()));
    EXPECT_FALSE(tFileInfo::exists(odd.c_str()));
    EXPECT_FALSE(tFileInfo::exists((pk_proxy::workDir() + "x.wbf").c_str()));
    // A missing source gives an empty path.
    EXPECT_TRUE(pk_proxy::autoLoadWaveform(2, dir_.name("missing.wbf")).empty());
}

TEST_F(PanelGlueTest, FileRemovalTakesTheBareNameAndPatternsNeverReachAShell) {
    configure("");
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    // Not a picture: the cache thread would remove an undecodable one itself.
    dir_.file("work/old.dat", std::string("x"));
    // Only the bare name counts: the leading directories are dropped and work/old.dat is removed.
    // A second removal of the same name then fails, as does an empty name.
    EXPECT_TRUE(pk_proxy::fileRemove("/somewhere/else/old.dat", false, "test"));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/old.dat").c_str()));
    EXPECT_FALSE(pk_proxy::fileRemove("old.dat", false, "test"));
    EXPECT_FALSE(pk_proxy::fileRemove("", false, nullptr));

    const std::string tmp = dir_.dir("tmpfiles");
    for (const char* name : {"a_test_1.png", "test_2.png", "contest.txt", ".test_hidden"})
        dir_.file(std::string("tmpfiles/") + name, std::string("x"));
    dir_.dir("tmpfiles/test_dir");
    // The pattern removes the two png files with test_ in their names and leaves the text file,
    // the hidden file and the directory.
    pk_proxy::removeFiles(tmp, "*test_*.png");
    EXPECT_FALSE(tFileInfo::exists((tmp + "/a_test_1.png").c_str()));
    EXPECT_FALSE(tFileInfo::exists((tmp + "/test_2.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((tmp + "/contest.txt").c_str()));
    EXPECT_TRUE(tFileInfo::exists((tmp + "/.test_hidden").c_str()));
    EXPECT_TRUE(tFileInfo::isDirectory((tmp + "/test_dir").c_str()));
    // A pattern with shell syntax and one climbing out of the directory remove nothing, here or in
    // the work directory.
    pk_proxy::removeFiles(tmp, "; rm -rf " + tmp);
    pk_proxy::removeFiles(tmp, "../work/*");
    EXPECT_TRUE(tFileInfo::exists((tmp + "/contest.txt").c_str()));
    EXPECT_TRUE(tFileInfo::exists((work_ + "/cfg.xml").c_str()));
}

TEST_F(PanelGlueTest, ReadingBackTurnsEachPanelToItsPlaceOnTheDisplay) {
    epdcsim::Simulation sim(board_);
    twoPanels(&sim);
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    ASSERT_TRUE(pk_proxy::showImageToDisplay("quarters.png", 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, ""));
    // Waits up to 600 times 50 ms, 30 s of real time, for epdcState.
    for (int i = 0; i < 600 && !pk_proxy::epdcState(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(pk_proxy::epdcState());

    tBlob png;
    ASSERT_TRUE(pk_proxy::retrieveFbContent(&png, 0));
    tImage back;
    ASSERT_TRUE(back.loadPngFromBlob(&png, false));
    ASSERT_EQ(1280u, back.width());
    ASSERT_EQ(1920u, back.height());
    // The framebuffer of display 0 comes back as the original picture. The corners and four points
    // beside the middle seam match quarters.png, so the half-turned upper panel is turned back
    // into place.
    struct Spot {
        unsigned x, y;
        bool dark;
    } spots[] = {{100, 100, true}, {1180, 100, false}, {100, 1820, false}, {1180, 1820, true},
                 {600, 900, true}, {700, 900, false}, {600, 1000, false}, {700, 1000, true}};
    for (const Spot& s : spots) EXPECT_EQ(s.dark, dark(back, s.x, s.y)) << s.x << "," << s.y;
    // Display 7 does not exist, so nothing is read back.
    EXPECT_FALSE(pk_proxy::retrieveFbContent(&png, 7));
}

TEST_F(PanelGlueTest, PartsAddUpInTheCachedPictureUntilTheOverlayIsCleared) {
    twoPanels(nullptr);
    pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
    tImage part;
    part.init(100, 100, 3);
    part.setColorToArea(0, 0, 100, 100, 0xFF000000u);
    // All three parts land in the white top right quarter.
    ASSERT_TRUE(pk_proxy::includeImageToAnotherinFb_byImage("quarters.png", "a", &part, 700, 100, 0, false));
    // This call names the picture with a directory in front and still adds to the same cached
    // picture, so the cache is keyed by the bare name.
    ASSERT_TRUE(pk_proxy::includeImageToAnotherinFb_byImage("/x/quarters.png", "b", &part, 700, 300, 0, false));
    tImage cached;
    ASSERT_TRUE(pk_proxy::getBufferedImage("quarters.png", &cached, 0));
    EXPECT_TRUE(dark(cached, 750, 150));
    EXPECT_TRUE(dark(cached, 750, 350));
    // The third spot stays white until part c is added.
    EXPECT_FALSE(dark(cached, 750, 550));
    EXPECT_TRUE(dark(cached, 100, 100));
    EXPECT_TRUE(dark(cached, 1180, 1820));

    // The last argument true clears parts a and b before c is added, while the base picture's dark
    // quarters stay.
    ASSERT_TRUE(pk_proxy::includeImageToAnotherinFb_byImage("quarters.png", "c", &part, 700, 500, 0, true));
    ASSERT_TRUE(pk_proxy::getBufferedImage("quarters.png", &cached, 0));
    EXPECT_FALSE(dark(cached, 750, 150));
    EXPECT_FALSE(dark(cached, 750, 350));
    EXPECT_TRUE(dark(cached, 750, 550));
    EXPECT_TRUE(dark(cached, 100, 100));

    // A missing base, an undecodable blob and display 9 each fail.
    EXPECT_FALSE(pk_proxy::includeImageToAnotherinFb_byImage("missing.png", "d", &part, 0, 0, 0, false));
    tBlob garbage;
    garbage.append("not a png", 9);
    EXPECT_FALSE(pk_proxy::includeImageToAnotherinFb_byBlob("quarters.png", "e.png", &garbage, 0, 0, 0, false));
    EXPECT_FALSE(pk_proxy::getBufferedImage("quarters.png", &cached, 9));
}

TEST_F(PanelGlueTest, TheDisplayRoadRefusesNamelessPicturesAndQueuesOthers) {
    configure("");
    {
        // Inside this scope the controller exists; after it, the same showImageToDisplay call
        // fails and platform_state is empty.
        pk_proxy proxy(work_, false, "test", 1, PK_TEST_NONE);
        EXPECT_FALSE(pk_proxy::showImageToDisplay("", 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, ""));
        EXPECT_FALSE(pk_proxy::showImageToDefaultDisplay("", false, UPD_SRC_WEB_SHOW_FILE));
        // A named picture is accepted even though no panel is wired in this test.
        EXPECT_TRUE(pk_proxy::showImageToDisplay("later.png", 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, ""));
        EXPECT_FALSE(pk_proxy::platform_state().empty());
        tePkColorDepth depth = PK_COLOR_DEPTH_4BIT;
        // With the bare configuration no dithering is asked for and depth stays 4-bit.
        EXPECT_FALSE(pk_proxy::ditheringRequired(&depth));
        EXPECT_EQ(PK_COLOR_DEPTH_4BIT, depth);
        EXPECT_EQ(0, pk_proxy::getRotationForPort(3));
    }
    EXPECT_FALSE(pk_proxy::showImageToDisplay("later.png", 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, ""));
    EXPECT_TRUE(pk_proxy::platform_state().empty());
}

} // namespace

namespace {

// Off the simulated board the GPIO lines live in a sysfs tree of the test
// that has no heating lines: a switch that does not take is a fault the
// journal keeps as an error.
TEST(HeatingSwitchTest, ASwitchThatDoesNotTakeIsAnErrorInTheJournal) {
    // Set up by hand, without setSystemHooks; the environment variables are cleared after the
    // inner scope, once the controller is destroyed.
    testsupport::TempDir dir;
    const std::string root = dir.dir("root");
    const std::string work = dir.dir("work");
    dir.file("work/cfg.xml", tString::sprintfmt(kConfig, ""));
    setenv(ovra::kRootVariable, root.c_str(), 1);
    setenv("OVRA_CFG_WAIT_MS", "0", 1);
    setenv("OVRA_WEB_PORTS", "0", 1);  // a free port
    {
        kt::ScopedManualClock clock;
        pk_proxy proxy(work, false, "test", 1, PK_TEST_NONE);
        pk_proxy::heating_enable(true);
        pk_messageEventsRsp list(1);
        ASSERT_TRUE(pk_proxy::getEventList(&list));
        bool found = false;
        for (unsigned i = 0; i < list.count(); ++i) {
            pk_messageEvent e;
            if (list.getEvent(e, i) && e.text == "heating switch failed") {
                found = true;
                EXPECT_EQ(pk_messageEvent::CAT_ERROR, e.cat);
                // Each matching entry must be an error with two sub-events.
                EXPECT_EQ(2u, e.subEvents.size());
            }
        }
        EXPECT_TRUE(found);
    }
    unsetenv(ovra::kRootVariable);
    unsetenv("OVRA_CFG_WAIT_MS");
    unsetenv("OVRA_WEB_PORTS");
}

} // namespace
