// The panel port manager on simulated hardware: whole runs on one and on
// several ports (board SPI and a USB bridge), re-initialisation, failures and
// the rerun, the supply's GPIO order and the log of a good run.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "panel_fixture.h"
#include "tEpdControl.h"

using namespace panel_test;

namespace {

// `portOfBridge` maps this serial to port 1 and every other serial to -1, so the bridge controller
// always sits on port 1.
constexpr long long kBridgeSerial = 4242;

struct EventRecord {
    unsigned char port;
    bool ok;
    std::string text;
};
std::vector<EventRecord>& events() {
    // Static storage, emptied in `SetUp`. A null text is stored as an empty string.
    static std::vector<EventRecord> e;
    return e;
}
void collectEvent(unsigned char port, bool ok, const char* text) { events().push_back({port, ok, text ? text : ""}); }

int portOfBridge(long long serial) { return serial == kBridgeSerial ? 1 : -1; }

// Called for every log line; a test may react to one.
std::function<void(const std::string&)>& onLine() {
    // Tests set this to change a simulated fault the moment a given line is logged, for example on
    // "first update trial failed". It is reset in both `SetUp` and `TearDown`.
    static std::function<void(const std::string&)> f;
    return f;
}
void logAndReact(const char* line) {
    // The line is recorded before the reaction runs, so a reaction never comes ahead of its own
    // line in `logLines`.
    collectLog(line);
    if (onLine()) onLine()(line);
}

// The manager's own lines: without a port tag and not from the transports.
std::vector<std::string> managerLines() {
    std::vector<std::string> out;
    for (const auto& l : logLines())
        if (!l.empty() && l[0] != '[' && l.rfind("iface", 0) != 0) out.push_back(l);
    return out;
}

bool contains(const tStringList& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

class PortManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        logLines().clear();
        events().clear();
        onLine() = nullptr;
        callbacks() = CallbackLog();
        epdc_err_clearErrorList();
        // Instruction code files exist only for these three types.
        // `EveryPanelTypeBuildsItsPanelClass` adds PL107T4 and PL107T3 itself. The path
        // `<dir>/epson/ecode/<name>/S1D13524.bin` is the one the Epson classes report.
        for (const char* name : {"PL107T11", "ED312TT1", "ES133UT1"}) {
            dir.dir("epson");
            dir.dir("epson/ecode");
            dir.dir(std::string("epson/ecode/") + name);
            dir.file(std::string("epson/ecode/") + name + "/S1D13524.bin", patternBytes(2001, 3));
        }
        waveform = dir.file("panel.wbf", patternBytes(1024, 4));
        // Content files go under "fbc", named by the controller's list position (see
        // `ControllersAndTheirFiles`).
        fbDir = dir.dir("fbc");
        control = std::make_unique<tEpdControl>(&gpio, true, fbDir, portOfBridge, paramByName);
        control->registerNotificationHandler(logAndReact, collectEvent);
        // The 24 MHz set here is the speed that a good run's final log line reports.
        ASSERT_TRUE(control->setSpi(sim.spidevPath(), 24000000));
    }
    void TearDown() override {
        // Reactions capture test locals by reference, so this is cleared before anything else goes
        // away.
        onLine() = nullptr;  // it may refer to the test's locals
        control.reset();
        epdc_log_init(nullptr, nullptr);
        tEpdControl::s_pNotifHandler = nullptr;
        epdc_err_clearErrorList();
        // Checked last, after the manager is gone, so that its shutdown traffic is checked too.
        // Tests that expect "sent while busy" take those violations out of the controller first.
        expectNoViolations(sim);
    }

    epdcsim::Controller& boardPanel(unsigned port, teEpdcType type, unsigned w, unsigned h, unsigned resetLine) {
        epdcsim::ControllerConfig cfg;
        cfg.width = w;
        cfg.height = h;
        epdcsim::Controller& c = sim.addBoardController(17 + port, resetLine, cfg);
        // Every board panel gets the same instruction code root and waveform. The port number is
        // given to the manager and also offsets the simulated controller's first argument.
        EXPECT_TRUE(control->addEpdcController(type, static_cast<unsigned char>(port), 0, 0, dir.path(), vcomOf,
                                               nullptr, nullptr));
        EXPECT_TRUE(control->setWaveformFile(static_cast<unsigned char>(port), waveform, 0, -1));
        return c;
    }

    epdcsim::Controller& bridgePanel(teEpdcType type, unsigned w, unsigned h) {
        epdcsim::ControllerConfig cfg;
        cfg.width = w;
        cfg.height = h;
        epdcsim::Controller& c = sim.addBridgeController(kBridgeSerial, cfg);
        // Always port 1, the port that `portOfBridge` gives `kBridgeSerial`.
        EXPECT_TRUE(control->addEpdcController(type, 1, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
        EXPECT_TRUE(control->setWaveformFile(1, waveform, 0, -1));
        return c;
    }

    // Assigns a picture of the port's size; returns it.
    std::unique_ptr<tImage> assign(unsigned char port, unsigned seed) {
        // A new framebuffer is asked for only to learn the port's pixel size. It is freed when
        // this method returns.
        std::unique_ptr<epdc_framebuffer> fb(control->getPortNewFramebuffer(port));
        EXPECT_NE(fb, nullptr);
        auto picture = testPicture(fb->px_width(), fb->px_height(), seed);
        EXPECT_TRUE(control->assignPortData(port, picture.get(), 25, nullptr, false, 0, 0, int(picture->width()),
                                            int(picture->height()), 0, false));
        // The picture is returned so a caller can assign it again elsewhere, as
        // `ControllersAndTheirFiles` does with port 3.
        return picture;
    }

    // True when the simulated panel shows exactly what the port's framebuffer holds.
    // Mirrored panels keep their rows bottom-up in the controller.
    ::testing::AssertionResult shows(const epdcsim::Controller& c, unsigned char port, bool mirrored = false) {
        tImage printed;
        if (!control->printFbContentToImage(port, &printed)) return ::testing::AssertionFailure() << "no framebuffer";
        if (printed.width() != c.width() || printed.height() != c.height())
            return ::testing::AssertionFailure() << "sizes differ";
        const std::vector<uint8_t> panel = c.panel();
        const uint32_t* px = printed.pixels();
        for (unsigned y = 0; y < printed.height(); ++y) {
            const uint8_t* row = &panel[size_t(mirrored ? c.height() - 1 - y : y) * c.width()];
            for (unsigned x = 0; x < printed.width(); ++x)
                if (row[x] * 17u != (px[size_t(y) * printed.width() + x] & 0xFF))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        }
        return ::testing::AssertionSuccess();
    }

    kt::ScopedManualClock clock;
    sim::Board simBoard;
    // `sim` takes `simBoard` in its constructor, so `simBoard` has to be declared first. `control`
    // is declared last so it is destroyed first, before the simulation it drives.
    epdcsim::Simulation sim{simBoard};
    pk_gpio gpio;
    TempDir dir;
    std::string waveform, fbDir;
    std::unique_ptr<tEpdControl> control;
};

TEST_F(PortManagerTest, RunWithoutControllersSucceeds) {
    tStringList errors{"old"};
    // With no controllers, a run still succeeds and clears the list passed in, so "old" is
    // removed. It ends with the port power off.
    EXPECT_TRUE(control->run(0, &errors, false, false, false, false, 0, false));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(logged("power up required"));
    EXPECT_TRUE(logged("final result: o.k. ["));
    EXPECT_FALSE(control->portPowerOn());
}

TEST_F(PortManagerTest, GoodRunLogsItsStepsInOrder) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    logLines().clear();
    tStringList errors;
    ASSERT_TRUE(control->run(0, &errors, false, false, false, false, 0, false)) << errors.join("; ");
    std::vector<std::string> lines = managerLines();
    ASSERT_FALSE(lines.empty());
    // The last line holds the elapsed milliseconds, so it is checked by its start and end rather
    // than as a whole.
    const std::string last = lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "run epd port control (stayPwrd: no, clr: no, clrAll: no)",
                         "power up required",
                         "force all displays to clear and update",
                         "epdc power down",
                         "epdc power up",
                         "init required for port 0",
                         "init ports successful",
                         "do update (parallel)",
                         "disable port power, save energy",
                         "epdc power down",
                     }));
    EXPECT_EQ(last.rfind("final result: o.k. [", 0), 0u) << last;
    EXPECT_NE(last.find(" ms, speed: 24.00 MHz]"), std::string::npos) << last;
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(shows(panel, 0));
    ASSERT_EQ(panel.updates().size(), 2u);  // clear, then the picture
    EXPECT_FALSE(control->portPowerOn());
    // The content file of list position 0 holds the framebuffer.
    EXPECT_EQ(tFileInfo::size((fbDir + "/0").c_str()), 1280 * 960 / 2);
}

TEST_F(PortManagerTest, SeveralPortsOnBoardAndBridge) {
    epdcsim::Controller& board = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    epdcsim::Controller& bridge = bridgePanel(EPDC_TYPE_EINK_ED312TT1, 1440, 640);
    epdcsim::Controller& third = boardPanel(2, EPDC_TYPE_EINK_ED312TT1, 1440, 640, 11);
    assign(0, 1);
    assign(1, 2);
    assign(2, 3);
    tStringList errors;
    // The third argument `true` keeps the ports powered after the run, which lets the next run
    // skip power-up and init.
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_TRUE(shows(board, 0));
    // The ED312TT1 panels, on the bridge and on the board, store their rows bottom-up.
    EXPECT_TRUE(shows(bridge, 1, true));
    EXPECT_TRUE(shows(third, 2, true));
    EXPECT_EQ(bridge.updates().size(), 2u);
    EXPECT_EQ(sim.bridgeClockDivider(kBridgeSerial), 3);  // fast clock once initialised
    EXPECT_TRUE(control->portPowerOn());
    for (const char* file : {"/0", "/1", "/2"}) EXPECT_TRUE(tFileInfo::exists((fbDir + file).c_str())) << file;

    // Staying powered: the next run neither power-cycles nor initialises.
    assign(1, 7);
    logLines().clear();
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_FALSE(logged("power up required"));
    EXPECT_FALSE(logged("init required"));
    EXPECT_TRUE(shows(bridge, 1, true));
    EXPECT_EQ(bridge.updates().size(), 3u);
    // Port 0 was not assigned again but is updated again, since its content is still marked as
    // changed.
    EXPECT_EQ(board.updates().size(), 3u);  // its content is still marked changed

    // Sequential updates.
    control->parallelUpdateEnable(false);
    // After `unassignImages`, only port 2 has new content, so the sequential run logs one display
    // and port 0 stays at three updates.
    control->unassignImages();
    assign(2, 9);
    logLines().clear();
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_TRUE(logged("do update (sequencial)"));
    EXPECT_TRUE(logged("do update ... end (sequencial, 1 displays)"));
    EXPECT_TRUE(shows(third, 2, true));
    EXPECT_EQ(board.updates().size(), 3u);
}

TEST_F(PortManagerTest, FailingPortIsRerunAndBothTrialsAreReported) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    epdcsim::Faults f;
    f.noPowerGood = true;
    panel.setFaults(f);
    tStringList errors;
    EXPECT_FALSE(control->run(0, &errors, false, false, false, false, 0, false));
    EXPECT_TRUE(logged("first update trial failed, so rerun and init again"));
    EXPECT_TRUE(logged("second update trial also failed, power off"));
    EXPECT_TRUE(logged("final result: failed (reinited) ["));
    // The run log shows the first trial, then the rerun. Each trial adds its own stage-2 clear
    // error, which is why that text appears twice.
    EXPECT_EQ(countLines("run epd port control"), 2u);
    // Both trials' texts reach the caller.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "init clear stage 2 port 0 failed"), 2);
    EXPECT_TRUE(contains(errors, "49:Failed to turn the EPDC power on"));
    EXPECT_TRUE(contains(errors, "137:init clear: update psu on failed"));
    EXPECT_FALSE(control->portPowerOn());
    // After two failed trials the manager still needs a reinit.
    EXPECT_TRUE(control->reinitRequired());
}

TEST_F(PortManagerTest, RerunRecoversFromAPassingFault) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    epdcsim::Faults f;
    f.crcMismatch = true;
    f.codeRejected = true;
    panel.setFaults(f);
    onLine() = [&panel](const std::string& line) {
        // The fault is removed just as the first trial is reported failed, so only the rerun sees
        // a healthy controller.
        if (line == "first update trial failed, so rerun and init again") panel.setFaults(epdcsim::Faults());
    };
    tStringList errors;
    EXPECT_TRUE(control->run(0, &errors, false, false, false, false, 0, false));
    EXPECT_TRUE(logged("final result: o.k. (reinited) ["));
    // The rerun succeeds, yet the first trial's texts stay in the list.
    EXPECT_TRUE(contains(errors, "init port 0 failed"));
    EXPECT_TRUE(contains(errors, "8:Init code checksum error"));
    EXPECT_TRUE(shows(panel, 0));
    EXPECT_FALSE(control->reinitRequired());
}

TEST_F(PortManagerTest, FailedTransferStopsLaterTransfersButEveryPortIsUpdated) {
    epdcsim::Controller& first = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    boardPanel(2, EPDC_TYPE_EINK_ED312TT1, 1440, 640, 11);
    assign(0, 1);
    assign(2, 2);
    bool faultSet = false;
    onLine() = [&first, &faultSet](const std::string& line) {
        // `faultSet` makes the fault start only once, at port 0's first transfer. Because it is
        // set while that transfer is under way, the transfer fails.
        if (!faultSet && line.rfind("[0] epson", 0) == 0 && line.find("image transfer start") != std::string::npos) {
            faultSet = true;
            epdcsim::Faults f;
            f.neverIdle = true;
            first.setFaults(f);
        }
        if (line == "first update trial failed, so rerun and init again") first.setFaults(epdcsim::Faults());
    };
    tStringList errors;
    EXPECT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_TRUE(contains(errors, "transfer image for port 0 failed"));
    const int failed = lineIndex("transfer image for port 0 failed");
    const int stop = lineIndex("break image transfer, because whole image would look bad");
    const int rerun = lineIndex("first update trial failed, so rerun and init again");
    ASSERT_GE(failed, 0);
    ASSERT_GT(stop, failed);
    ASSERT_GT(rerun, stop);
    // Port 2 comes later in the list: no transfer, but its update step runs.
    for (int i = 0; i < rerun; ++i) {
        const std::string& l = logLines()[size_t(i)];
        EXPECT_FALSE(l.rfind("[2] epson", 0) == 0 && l.find("image transfer start") != std::string::npos) << l;
    }
    const int update = lineIndex("do update (parallel)", stop);
    // Port 2 still runs its update step after the stop and before the rerun, even though it got no
    // new image.
    const int port2Shown = lineIndex("[2] s1d13524 : updated temp to", stop);
    EXPECT_GT(update, stop);
    EXPECT_GT(port2Shown, update);
    EXPECT_LT(port2Shown, rerun);
    // The host carried on past the controller that stayed busy.
    const std::vector<std::string> violations = first.takeViolations();
    EXPECT_FALSE(violations.empty());
    for (const std::string& v : violations) EXPECT_NE(v.find("sent while busy"), std::string::npos) << v;
}

TEST_F(PortManagerTest, MissingBridgeFailsItsPort) {
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    bridgePanel(EPDC_TYPE_EINK_ED312TT1, 1440, 640);
    // Neither interface of the bridge is present, so only port 1 fails to initialise. Port 0 on
    // the board is unaffected.
    sim.setBridgeInterfaces(kBridgeSerial, false, false);
    assign(0, 0);
    assign(1, 0);
    tStringList errors;
    EXPECT_FALSE(control->run(0, &errors, false, false, false, false, 0, false));
    EXPECT_TRUE(contains(errors, "init port 1 failed"));
    EXPECT_FALSE(contains(errors, "init port 0 failed"));
    EXPECT_TRUE(logged("iface : no devices connected."));
}

TEST_F(PortManagerTest, UpdateThatNeverEndsIsFinishedAfterItsLimit) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    // Every update end wait of the controller is longer than the manager's limit.
    epdc_changeTiming(EPDC_TIMING_WAIT_UPDATE_FINISHED, 30000);
    onLine() = [&panel](const std::string& line) {
        if (line.find("update display (content refresh") != std::string::npos) {
            epdcsim::Faults f;
            f.neverIdle = true;
            panel.setFaults(f);
        }
        if (line == "first update trial failed, so rerun and init again") panel.setFaults(epdcsim::Faults());
    };
    tStringList errors;
    const int64_t start = clock->monotonicMs();
    control->run(0, &errors, false, false, false, false, 0, false);
    // The default is restored right after the run and before any check, so later tests never see
    // the long timing.
    epdc_changeTiming(EPDC_TIMING_WAIT_UPDATE_FINISHED, epdc_getDefaultTiming(EPDC_TIMING_WAIT_UPDATE_FINISHED));
    EXPECT_TRUE(logged("finish update timed out"));
    EXPECT_TRUE(contains(errors, "finish show image for port 0 failed"));
    EXPECT_GE(clock->monotonicMs() - start, tEpdControl::kUpdateLimitMs);
    const std::vector<std::string> violations = panel.takeViolations();
    EXPECT_FALSE(violations.empty());
    for (const std::string& v : violations) EXPECT_NE(v.find("sent while busy"), std::string::npos) << v;
}

TEST_F(PortManagerTest, PowerDownAndUpDriveTheBoardLinesInOrder) {
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    simBoard.setLineTracing(true);
    tStringList errors;
    // The last argument `true` is the only change from the other runs here. The trace is switched
    // on only for this run.
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, true));
    simBoard.setLineTracing(false);
    const std::vector<sim::LineEvent> ev = simBoard.lineEvents();
    auto supply = [&ev](bool on) {
        for (size_t i = 0; i < ev.size(); ++i)
            if (ev[i].line == pk_gpio::kEpdcPowerLine && ev[i].level == on) return int(i);
        return -1;
    };
    const int off = supply(false), on = supply(true);
    // At least nine events must come before the supply goes low, because the nine just before it
    // are compared.
    ASSERT_GE(off, 9);
    ASSERT_GT(on, off);
    std::vector<std::pair<unsigned, bool>> before, after;
    for (int i = off - 9; i < off; ++i) before.emplace_back(ev[size_t(i)].line, ev[size_t(i)].level);
    EXPECT_EQ(before, (std::vector<std::pair<unsigned, bool>>{
                          {22, false}, {9, false}, {10, false}, {11, false}, {12, false},
                          {17, true}, {18, true}, {19, true}, {20, true}}));
    for (int i = on + 1; i < int(ev.size()) && after.size() < 4; ++i) after.emplace_back(ev[size_t(i)].line, ev[size_t(i)].level);
    EXPECT_EQ(after, (std::vector<std::pair<unsigned, bool>>{{9, true}, {10, true}, {11, true}, {12, true}}));
    // The activity line is high around the clear and around the update.
    std::vector<bool> activity;
    for (const auto& e : ev)
        if (e.line == 27) activity.push_back(e.level);
    EXPECT_EQ(activity, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(simBoard.line(22));
}

TEST_F(PortManagerTest, FastReactionNeedsThePowerOn) {
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    tStringList errors{"kept"};
    // The sixth argument asks for a fast reaction. Without a powered earlier run it fails, and it
    // leaves the caller's list as it was.
    EXPECT_FALSE(control->run(0, &errors, true, false, false, true, 1, false));
    EXPECT_TRUE(logged("fast reaction not possible"));
    EXPECT_EQ(errors, tStringList{"kept"});
}

TEST_F(PortManagerTest, WaitIconFastReaction) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    tImage icon(40, 40);
    icon.setBlack();
    const std::string iconFile = dir.path() + "/wait.png";
    ASSERT_TRUE(icon.savePng(iconFile));
    ASSERT_TRUE(control->setWaitIconFile(iconFile, 0, 0, 0, 0));
    assign(0, 0);
    tStringList errors;
    // This run stays powered and passes 1 as the seventh argument, which makes the following fast
    // reaction possible.
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 1, false)) << errors.join("; ");
    ASSERT_TRUE(control->fastReactionPossible());
    const std::vector<uint8_t> before = panel.panel();
    ASSERT_TRUE(control->run(0, &errors, true, false, false, true, 1, false)) << errors.join("; ");
    EXPECT_TRUE(logged("do fast reaction run"));
    // (640, 480) is the middle of the 1280 x 960 panel, where the black 40 x 40 icon lands.
    EXPECT_EQ(panel.panel()[size_t(480) * 1280 + 640], 0);  // the icon in the middle
    EXPECT_NE(panel.panel(), before);
    EXPECT_TRUE(shows(panel, 0));
}

TEST_F(PortManagerTest, CrcFailureRaisesTheEvent) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    epdcsim::Faults f;
    f.crcMismatch = true;
    panel.setFaults(f);
    tStringList errors;
    // A CRC mismatch alone does not fail the run. It shows up in `postUpdateProcessing`, which
    // raises exactly one failure event for port 0.
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, true));
    bool crcFailed = false;
    EXPECT_FALSE(control->postUpdateProcessing(false, 0, &crcFailed));
    EXPECT_TRUE(crcFailed);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].port, 0);
    EXPECT_FALSE(events()[0].ok);
    EXPECT_EQ(events()[0].text, "crc check failed");
}

TEST_F(PortManagerTest, PortsWithoutContentOrFramebufferTakeNoPart) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    ASSERT_TRUE(control->addEpdcController(EPDC_TYPE_TCON_PDI_102, 3, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
    tStringList errors;
    // Port 0 has no assigned content and port 3's TCON has no framebuffer, so the run updates no
    // panel and raises no event.
    EXPECT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_TRUE(panel.updates().empty());
    EXPECT_TRUE(events().empty());
    assign(0, 0);
    EXPECT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_EQ(panel.updates().size(), 2u);
}

TEST_F(PortManagerTest, ControllersAndTheirFiles) {
    // Port 4 and type 8 are both refused, and nothing is added to the list.
    EXPECT_FALSE(control->addEpdcController(EPDC_TYPE_PL_107T11, 4, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
    EXPECT_FALSE(control->addEpdcController(teEpdcType(8), 0, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
    EXPECT_TRUE(logged("epd_control : loading fb 0 failed"));
    EXPECT_EQ(control->controllerCount(), 0u);

    // Ports 0 and 2: content files by list position, everything else by port.
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    boardPanel(2, EPDC_TYPE_EINK_ED312TT1, 1440, 640, 11);
    auto picture = assign(2, 5);
    tStringList errors;
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    // Ports 0 and 2 are list positions 0 and 1, so port 2's content is stored as "/1" and "/2"
    // does not exist.
    EXPECT_TRUE(tFileInfo::exists((fbDir + "/1").c_str()));
    EXPECT_FALSE(tFileInfo::exists((fbDir + "/2").c_str()));

    logLines().clear();
    control->logEpdcState();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"port states: [0]: 0.0.1 | [1]: 1.1.0"}));
    EXPECT_FALSE(control->assignPortData(3, picture.get(), 20, nullptr, false, 0, 0, 1, 1, 0, false));
    EXPECT_TRUE(logged("epd_control : failed to set image to port 3"));
    EXPECT_EQ(control->getPortNewFramebuffer(3), nullptr);
    // 4 + (4 + 614400 + 4 + 4) + (4 + 460800 + 4 + 4 + 4) - 4 = 1075228, using the two panels'
    // half-byte framebuffer sizes.
    EXPECT_EQ(control->memoryConsumption(), 4u + (4 + 1280 * 960 / 2 + 4 + 4) + (4 + 1440 * 640 / 2 + 4 + 4 + 4) - 4);

    // A second manager loads the stored content into the controller of position 1.
    control->clearEpdController();
    EXPECT_EQ(control->controllerCount(), 0u);
    logLines().clear();
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    // Port 2 is now at position 1 and loads "/1", which the earlier run stored. Port 0 at position
    // 0 finds no file.
    ASSERT_TRUE(control->addEpdcController(EPDC_TYPE_EINK_ED312TT1, 2, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
    EXPECT_TRUE(logged("epd_control : loading fb 1 successful"));
    EXPECT_TRUE(logged("epd_control : loading fb 0 failed"));
}

TEST_F(PortManagerTest, ErrorSummary) {
    epdc_addError(121);
    // With a null list nothing is collected and the recorded error stays.
    control->fillErrorSummary(nullptr, "ignored");
    EXPECT_EQ(epdc_err_errorCount(), 1u);
    tStringList errors;
    control->fillErrorSummary(&errors, "transfer image for port 2 failed");
    // The caller's text comes first, then each recorded error as "code:message". Collecting
    // empties the error list.
    EXPECT_EQ(errors, (tStringList{"transfer image for port 2 failed", "121:wrong wfid"}));
    EXPECT_EQ(epdc_err_errorCount(), 0u);
}

TEST_F(PortManagerTest, ErrorsOfAnotherThreadStayOutOfTheSummary) {
    std::thread query([] {
        epdc_addError(121);
        EXPECT_EQ(epdc_err_errorCount(), 1u);
    });
    query.join();
    tStringList errors;
    control->fillErrorSummary(&errors, "init port 0 failed");
    // The other thread's error is not seen here: error lists are kept per thread.
    EXPECT_EQ(errors, (tStringList{"init port 0 failed"}));
}

// The web server asks for state and registers while the refresh thread runs
// whole updates, each powering the bridges up and down.
TEST_F(PortManagerTest, QueriesOfOtherThreadsDuringRuns) {
    epdcsim::Controller& board = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    epdcsim::Controller& bridge = bridgePanel(EPDC_TYPE_EINK_ED312TT1, 1440, 640);
    std::atomic<bool> done{false};
    std::atomic<unsigned> answered{0};
    std::vector<std::thread> queries;
    for (unsigned t = 0; t < 3; ++t) {
        queries.emplace_back([&, t] {
            // Three threads query ports 0 and 1 in turn. Each one also clears its own thread's
            // error list, which does not touch the run's list.
            const unsigned char port = static_cast<unsigned char>(t % 2);
            while (!done) {
                tstEpdcState state{};
                bool busy = false;
                unsigned short value = 0;
                if (control->getEpdcSystemState(port, &state, 1, &busy)) ++answered;
                control->read_reg(port, 0x0000, &value);
                control->fastReactionPossible();
                control->portPowerOn();
                control->reinitRequired();
                epdc_err_clearErrorList();
                std::this_thread::yield();
            }
        });
    }
    bool allGood = true;
    tStringList errors;
    for (unsigned run = 0; run < 3 && allGood; ++run) {
        assign(0, run);
        assign(1, run + 5);
        // Only the second run stays powered, so the runs mix staying powered with powering down.
        // The loop stops at the first failure.
        allGood = control->run(0, &errors, run == 1, false, false, false, 0, false);
    }
    done = true;
    for (auto& q : queries) q.join();
    EXPECT_TRUE(allGood) << errors.join("; ");
    EXPECT_TRUE(errors.empty()) << errors.join("; ");
    EXPECT_TRUE(shows(board, 0));
    EXPECT_TRUE(shows(bridge, 1, true));
}

TEST_F(PortManagerTest, SecondManagerDrivesNothing) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    assign(0, 0);
    tStringList errors;
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    {
        tEpdControl second(&gpio, true, fbDir, portOfBridge, paramByName);
        // While the first manager exists, a second one drives nothing. It refuses SPI and
        // controllers, and its run fails with "spi interface uninitialized".
        EXPECT_FALSE(second.active());
        EXPECT_TRUE(logged("epd_control : another port manager drives the panels; this one drives none"));
        EXPECT_FALSE(second.setSpi(sim.spidevPath(), 24000000));
        EXPECT_FALSE(second.addEpdcController(EPDC_TYPE_PL_107T11, 1, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
        tStringList secondErrors;
        EXPECT_FALSE(second.run(0, &secondErrors, true, false, false, false, 0, false));
        EXPECT_EQ(secondErrors, (tStringList{"spi interface uninitialized"}));
    }
    // Going, the second one left the first's supply and transports alone.
    EXPECT_TRUE(control->active());
    // Destroying the second manager left the shared pointer, the power, and the transports with
    // the first.
    EXPECT_EQ(tEpdControl::pThis.load(), control.get());
    EXPECT_TRUE(control->portPowerOn());
    assign(0, 3);
    ASSERT_TRUE(control->run(0, &errors, true, false, false, false, 0, false)) << errors.join("; ");
    EXPECT_TRUE(shows(panel, 0));
}

TEST_F(PortManagerTest, DemonstrationLoadsAndStepsImages) {
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    const std::string empty = dir.dir("nodemo");
    // An empty directory counts as loaded, and polling it changes nothing on the panel.
    EXPECT_TRUE(control->demo_kq_init(empty));
    control->demo_poll(1);
    EXPECT_TRUE(panel.updates().empty());

    const std::string demoDir = dir.dir("demo");
    for (int i = 0; i < 3; ++i) {
        tImage img(64, 48);
        img.setWhite();
        // Each image has a black bar at its left edge, 10, 20 and 30 pixels wide in the 64 x 48
        // image.
        img.FillRect(0, 0, 10 + 10 * i, 47);
        ASSERT_TRUE(img.savePng(demoDir + "/img" + std::to_string(i) + ".png"));
    }
    control->clearEpdController();
    // The controllers are set up again before the demonstration loads, so the images are assigned
    // to the new list.
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    logLines().clear();
    int calls = 0;
    while (!control->demo_kq_init(demoDir) && calls < 10) ++calls;
    // Loading took three calls, the third returning true. Each call logs "init" and "ready", hence
    // three of each.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(logged("kq demo: image 0 assigned (histogram: [0 30], delta allowed)"));
    // Every load call ends with the same line, ready or not.
    EXPECT_EQ(countLines("kq demo: init"), 3u);
    EXPECT_EQ(countLines("kq demo: ready"), 3u);

    control->demo_poll(1);
    EXPECT_TRUE(logged("kq demo: switch to test procedure 1"));
    EXPECT_TRUE(logged("epdc inited and display cleared"));
    EXPECT_TRUE(logged("transfer file 1"));
    ASSERT_GE(panel.updates().size(), 2u);
    // Image 0 is shown: its black bar is 10 framebuffer-scaled pixels wide.
    EXPECT_EQ(panel.panelPixel(5, 500), 0);
    EXPECT_EQ(panel.panelPixel(640, 500), 15);
    control->demo_poll(1);
    EXPECT_TRUE(logged("kq demo: continue test procedure 1 (index: 1)"));
    EXPECT_EQ(panel.panelPixel(300, 500), 0);  // image 1's wider bar
    // The last two images then alternate by themselves.
    control->demo_poll(1);
    // Waiting more than five seconds is enough for a poll with 0 to make exactly one more update,
    // without any new request.
    clock->advanceMs(5001);
    const size_t before = panel.updates().size();
    control->demo_poll(0);
    EXPECT_EQ(panel.updates().size(), before + 1);
}

// Each panel type number builds its own panel class, which takes the
// instruction code of its type; numbers without a panel are refused.
TEST_F(PortManagerTest, EveryPanelTypeBuildsItsPanelClass) {
    using Check = bool (*)(tEpd_cntrl*);
    struct Case {
        teEpdcType type;
        // EC312TT2 uses ED312TT1's code directory. The TCON type has no Epson base class and so no
        // instruction code file.
        const char* codeDir;  // null: no instruction code
        Check isClass;
    };
    const Case cases[] = {
        {EPDC_TYPE_PL_107T11, "PL107T11",
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_epson_PL_107T11*>(c) != nullptr; }},
        {EPDC_TYPE_EINK_ES133UT1, "ES133UT1",
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_eposn_EINK_ES133UT1*>(c) != nullptr; }},
        {EPDC_TYPE_PL_107T4, "PL107T4",
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_epson_PL_107T4*>(c) != nullptr; }},
        {EPDC_TYPE_TCON_PDI_102, nullptr,
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_tcon_PDI_102*>(c) != nullptr; }},
        {EPDC_TYPE_EINK_ED312TT1, "ED312TT1",
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_eposn_EINK_ED312TT1*>(c) != nullptr; }},
        {EPDC_TYPE_PL_107T3, "PL107T3",
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_epson_PL_107T3*>(c) != nullptr; }},
        {EPDC_TYPE_EINK_EC312TT2, "ED312TT1",
         [](tEpd_cntrl* c) { return dynamic_cast<epd_cntrl_eposn_EINK_EC312TT2*>(c) != nullptr; }},
    };
    // `SetUp` creates code only for three types. These two are added so every Epson class here
    // finds its file.
    for (const char* name : {"PL107T4", "PL107T3"}) {
        dir.dir(std::string("epson/ecode/") + name);
        dir.file(std::string("epson/ecode/") + name + "/S1D13524.bin", patternBytes(64, 5));
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.type));
        control->clearEpdController();
        ASSERT_TRUE(control->addEpdcController(k.type, 1, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
        tEpd_cntrl* c = control->getPortByIdx(1);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(k.isClass(c));
        auto* epson = dynamic_cast<epd_cntrl_epson*>(c);
        ASSERT_EQ(epson != nullptr, k.codeDir != nullptr);
        if (epson) {
            EXPECT_EQ(std::string(epson->instructionCodeFile()),
                      dir.path() + "/epson/ecode/" + k.codeDir + "/S1D13524.bin");
        }
    }
    control->clearEpdController();
    // Type numbers 0, 8 and -1 have no panel class, so each is refused and none is added.
    for (int type : {0, 8, -1})
        EXPECT_FALSE(control->addEpdcController(teEpdcType(type), 0, 0, 0, dir.path(), vcomOf, nullptr, nullptr));
    EXPECT_EQ(control->controllerCount(), 0u);
}

// Clearing the controllers while a demonstration image is shown gives each
// framebuffer back to its owner: the next controller shows the images.
TEST_F(PortManagerTest, DemonstrationImagesOutliveTheirController) {
    boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    const std::string demoDir = dir.dir("demo");
    for (int i = 0; i < 2; ++i) {
        tImage img(64, 48);
        img.setWhite();
        img.FillRect(0, 0, 10 + 30 * i, 47);
        ASSERT_TRUE(img.savePng(demoDir + "/img" + std::to_string(i) + ".png"));
    }
    int calls = 0;
    while (!control->demo_kq_init(demoDir) && calls < 10) ++calls;
    // Two images load after one repeated call.
    ASSERT_EQ(calls, 1);

    control->clearEpdController();
    epdcsim::Controller& panel = boardPanel(0, EPDC_TYPE_PL_107T11, 1280, 960, 32);
    // The new controller, added after the clear, shows the demonstration images at its first poll,
    // so the framebuffers outlived the controller they were loaded for.
    control->demo_poll(1);
    ASSERT_TRUE(logged("epdc inited and display cleared"));
    EXPECT_EQ(panel.panelPixel(5, 500), 0);  // image 0's bar
    EXPECT_EQ(panel.panelPixel(640, 500), 15);
    control->demo_poll(1);
    EXPECT_EQ(panel.panelPixel(300, 500), 0);  // image 1's wider bar
}

} // namespace
