// Every Epson panel class against a simulated controller through the real
// transports: initialisation, clear, transfer, update and CRC check, and the
// picture the simulated panel shows.
#include "panel_fixture.h"

using namespace panel_test;

namespace {

class PanelKindTest : public PanelRig, public ::testing::WithParamInterface<PanelKind> {};

// The level the panel shows for a picture pixel.
unsigned levelOf(uint32_t pixel) { return tImageMin::colorPixelToGray(pixel, 255) >> 4; }

// The colour check reads pixels back through printFbContentToImage because a colour framebuffer's
// pixel is not a single grey level.
TEST_P(PanelKindTest, InitialisesClearsAndShowsTheAssignedPicture) {
    const PanelKind kind = GetParam();
    attach(kind);
    epdc_framebuffer* fb = panel->mainFramebuffer();
    ASSERT_EQ(fb->fb_width(), kind.width);
    ASSERT_EQ(fb->fb_height(), kind.height);
    // Colour kinds must get the colour-filter framebuffer, and grey kinds any other framebuffer
    // type.
    EXPECT_EQ(dynamic_cast<framebuffer_epson_cfa*>(fb) != nullptr, kind.colour);
    // The picture is sized in picture pixels, which can differ from fb_width and fb_height: a
    // colour-filter framebuffer of 8x4 reports 4x2 in the framebuffer tests.
    const unsigned w = fb->px_width(), h = fb->px_height();
    auto picture = testPicture(w, h);
    // Content is assigned before init, because init on a panel that never got content returns true
    // but leaves it not inited.
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, int(w), int(h), 0, false));

    // On failure the collected error codes are printed, so a broken kind shows which step gave up.
    ASSERT_TRUE(panel->init()) << ::testing::PrintToString(errorList());
    EXPECT_TRUE(panel->inited());
    ASSERT_TRUE(clearAndShow()) << ::testing::PrintToString(errorList());
    EXPECT_TRUE(panel->postUpdateProcessing(false, false));
    EXPECT_TRUE(errorList().empty()) << ::testing::PrintToString(errorList());

    // The controller got the code and the waveform, cleared and showed.
    std::vector<uint8_t> expectedCode = patternBytes(3001, 5);
    // The controller is expected to hold the generated pattern without its final byte.
    expectedCode.pop_back();
    EXPECT_EQ(controller->code(), expectedCode);
    EXPECT_EQ(controller->waveform(), waveformBytes);
    // Exactly two updates are expected: the clear with waveform 0, then the picture with waveform
    // 2, which is the id refreshWaveformId falls back to once no override is set.
    ASSERT_EQ(controller->updates().size(), 2u);
    EXPECT_EQ(controller->updates()[0].waveform, 0);
    EXPECT_EQ(controller->updates()[1].waveform, 2);
    EXPECT_EQ(controller->rejectedUpdates(), 0u);
    EXPECT_EQ(controller->powerState(), 2);  // standby after the update

    // What the panel shows is the framebuffer, and that is the picture.
    EXPECT_TRUE(panelShowsFramebuffer());
    const std::vector<uint8_t> shown = controller->panel();
    // Grey kinds are sampled on a sparse grid, every 7th row and every 5th column, to keep the run
    // short.
    if (!kind.colour) {
        for (unsigned y = 0; y < h; y += 7) {
            // Mirrored kinds hold rows bottom-up, so picture row y is panel row h - 1 - y; with h
            // = 960, y = 0 reads row 959.
            const unsigned row = kind.mirrored ? h - 1 - y : y;
            for (unsigned x = 0; x < w; x += 5)
                ASSERT_EQ(shown[size_t(row) * w + x], levelOf(picture->getPixel(x, y))) << x << "," << y;
        }
    } else {
        tImage printed;
        ASSERT_TRUE(panel->printFbContentToImage(&printed));
        for (unsigned y = 0; y < h; y += 3)
            for (unsigned x = 0; x < w; x += 5) {
                const uint32_t c = picture->getPixel(x, y);
                // Each 8-bit channel keeps only its high nibble, then is scaled back by 17; for
                // 0xFF123456 this gives 0x11, 0x33 and 0x55, so 0xFF113355.
                const uint32_t q = 0xFF000000u | ((c >> 20) & 15) * 17 << 16 | ((c >> 12) & 15) * 17 << 8 |
                                   ((c >> 4) & 15) * 17;
                ASSERT_EQ(printed.getPixel(x, y), q) << x << "," << y;
            }
    }

    // The PMIC got the panel's timings and VCOM.
    for (unsigned i = 0; i < MAX17135_TIMINGS; ++i)
        EXPECT_EQ(pmic->reg(uint8_t(0x10 + i)), panel->pmicState().max17135.timings[i]) << i;
    // Types 1, 3 and 6 are the ones whose defaults name plasticlogic boards, and they are the ones
    // whose VCOM is scaled.
    const bool plasticLogic = kind.type == 1 || kind.type == 3 || kind.type == 6;
    // VCOM 5000 is stored unchanged on the other kinds and becomes 1209 on these, as in
    // VcomScaling.
    EXPECT_EQ(panel->vcom(), plasticLogic ? 1209 : 5000);
    // For 1209 the register gets (1209 - 495) / 10 = 714 / 10 = 71 by integer division; the other
    // kinds leave it at 255.
    EXPECT_EQ(pmic->reg(0x08), plasticLogic ? (1209 - 495) / 10 : 255);

    // Extra registers and the controller's GPIO lines of the panel.
    struct SetUp {
        // A reg of 0 means the kind loads no extra controller register.
        unsigned short reg, value;
        uint16_t gpioConf, gpioData;
        // A substring that must appear among the logged lines for this kind.
        const char* line;
    };
    SetUp expect{};
    // Type 7 and any type not listed fall to the default case.
    switch (kind.type) {
    case 1: expect = {0, 0, 0x00, 0x00, "[0] epson : inited"}; break;
    case 2: expect = {0, 0, 0x20, 0x20, "[0] epdc_EINK_ES133UT1 : pmic voltage (gpio 5) enabled"}; break;
    // The value 0x8026 is 32806 in decimal, the number the log line prints.
    case 3: expect = {0x010C, 0x8026, 0x3E, 0x1E, "[0] epdc_PL_107T4 : load 32806 to register 0x010c"}; break;
    case 5: expect = {0x030E, 6, 0x04, 0x04, "[0] epdc_EINK_ED312TT1 : load 6 to register 0x030e"}; break;
    case 6: expect = {0, 0, 0x20, 0x00, "[0] epdc_PL_107T03 : gpio inited"}; break;
    default: expect = {0x030E, 6, 0x04, 0x04, "[0] epdc_EINK_EC312TT2 : gpio inited"}; break;
    }
    if (expect.reg) {
        EXPECT_EQ(controller->registerValue(expect.reg), expect.value);
    }
    // Only bits 1 to 5 of the GPIO configuration and data registers are compared; 0x3E masks out
    // bit 0 and the upper byte.
    EXPECT_EQ(controller->registerValue(0x0250) & 0x3E, expect.gpioConf);
    EXPECT_EQ(controller->registerValue(0x0252) & 0x3E, expect.gpioData);
    EXPECT_TRUE(logged(expect.line)) << expect.line;
}

// Each instantiation is named "type" plus the panel type, so the test names are unique only while
// epsonKinds lists each type once.
INSTANTIATE_TEST_SUITE_P(AllEpsonPanels, PanelKindTest, ::testing::ValuesIn(epsonKinds()),
                         [](const ::testing::TestParamInfo<PanelKind>& info) {
                             return "type" + std::to_string(info.param.type);
                         });

// Checks the defaults each panel type sets up on construction, before any controller is attached.
TEST_F(PanelRig, PanelDefaultsAndControllerSetUp) {
    struct Expect {
        int type;
        int vgpos, vgneg, swing;
        const char* board;
        const char* panelType;
        uint8_t timing0, timing7;
        unsigned short clearInit, settle;
    };
    // Types 5 and 7 have identical defaults throughout.
    const Expect table[] = {
        {1, 27770, -41520, 70000, "Divev PL T11", "plasticlogic type 11", 12, 7, 1280, 200},
        {2, 27000, -20000, 47000, "Divev eInk", "eInk moebius", 12, 7, 0, 200},
        {3, 27770, -41520, 70000, "Divev PL T4", "plasticlogic type 4", 24, 2, 1280, 200},
        {5, 22000, -20000, 42000, "Divev eInk 31.2", "eInk moebius", 4, 255, 0, 1},
        {6, 28000, -42000, 70000, "Divev PL T3", "plasticlogic type 3", 0, 0, 1280, 200},
        {7, 22000, -20000, 42000, "Divev eInk 31.2", "eInk moebius", 4, 255, 0, 1},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.type);
        // makePanel builds a bare panel from the code directory, without the simulated controller
        // that attach wires in.
        auto p = makePanel(e.type, codeDir);
        const hwinfo_record& hw = p->hwinfo();
        EXPECT_EQ(int(hw.vcom.vgpos_mv), e.vgpos);
        EXPECT_EQ(int(hw.vcom.vgneg_mv), e.vgneg);
        EXPECT_EQ(int(hw.vcom.swing_ideal), e.swing);
        // The DAC points and the PMIC kind are the same for every type, so they are not in the
        // table.
        EXPECT_EQ(int(hw.vcom.dac_x1), 63);
        EXPECT_EQ(int(hw.vcom.dac_y2), 9800);
        EXPECT_EQ(int(hw.hv_pmic), HV_PMIC_MAX17135);
        EXPECT_STREQ(hw.board_type, e.board);
        EXPECT_STREQ(p->dispinfo().panel_type, e.panelType);
        EXPECT_EQ(p->pmicState().max17135.timings[0], e.timing0);
        EXPECT_EQ(p->pmicState().max17135.timings[7], e.timing7);
        EXPECT_EQ(p->clearInitParam(), e.clearInit);
        EXPECT_EQ(p->settleTime(), e.settle);
        EXPECT_EQ(p->instructionCodeFile(), code);
        // A freshly built panel is never inited and always asks for a full clear first.
        EXPECT_FALSE(p->inited());
        EXPECT_TRUE(p->forceClearScreen());
    }
}

// Only the plasticlogic types rescale; both pairs fit a factor of 1209/5000 with the fraction
// dropped, since -2500 * 1209 / 5000 = -604.5 is stored as -604.
TEST_F(PanelRig, VcomScaling) {
    const struct {
        int type, in, stored;
    } table[] = {{1, 5000, 1209}, {3, -2500, -604}, {6, -2500, -604}, {2, -2500, -2500}, {5, 5000, 5000},
                 {7, 1234, 1234}};
    // One panel per row, so each assignVcom starts from that type's defaults.
    for (const auto& c : table) {
        auto p = makePanel(c.type, codeDir);
        p->assignVcom(c.in);
        EXPECT_EQ(p->vcom(), c.stored) << c.type;
    }
    EXPECT_TRUE(logged("[0] epdc_PL_107T4 : set vcom from -2500 mV real to -604 mV scaled"));
    EXPECT_TRUE(logged("[0] epdc_PL_107T03 : set vcom from -2500 mV real to -604 mV scaled"));
}

// Runs init with no content ever assigned: init still returns true but marks nothing inited, and
// the following steps refuse to run.
TEST_F(PanelRig, NeverAssignedContentIsNotInitialised) {
    attach(epsonKinds()[0]);
    EXPECT_TRUE(panel->init());
    EXPECT_FALSE(panel->inited());
    EXPECT_TRUE(logged("[0] epson : image not valid, do not init"));
    // Forcing a clear does not make never-assigned content valid.
    panel->forceClearScreen(true);
    // With nothing assigned, content is never counted as changed, so there is nothing to transfer.
    EXPECT_FALSE(panel->contentChanged());
    EXPECT_FALSE(panel->transferImage(false));
    EXPECT_TRUE(logged("[0] epson : transfer image failed: (inited: no, content changed: no)"));
    EXPECT_FALSE(panel->initClear_stage_1());
    EXPECT_TRUE(logged("[0] epson : not inited (clr stage 1)"));
}

// Each failure leaves the panel re-initialisable once its cause is removed, which the last init
// checks.
TEST_F(PanelRig, InitFailuresAreReportedWithTheirCodes) {
    attach(epsonKinds()[0]);
    auto picture = testPicture(16, 16);
    // A waveform path that does not exist makes init fail with the single code 153.
    panel->setWaveformFile(dir.path() + "/missing.wbf", 0, -1);
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, 16, 16, 0, false));
    EXPECT_FALSE(panel->init());
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{153}));
    EXPECT_TRUE(logged("[0] epson : invalid waveform"));

    panel->setWaveformFile(waveform, 0, -1);
    // Content is assigned again before the next init attempt.
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, 16, 16, 0, false));
    epdcsim::Faults f;
    f.wrongProductId = true;
    // With the controller reporting a wrong product id, the revision check in init fails.
    controller->setFaults(f);
    EXPECT_FALSE(panel->init());
    EXPECT_FALSE(panel->inited());
    EXPECT_TRUE(logged("[0] epson : ERROR: check revision failed"));
    EXPECT_FALSE(errorList().empty());

    // The controller faults are cleared so that only the PMIC fault acts; its failure must report
    // both 126 and 123.
    controller->setFaults(epdcsim::Faults());
    epdcsim::Max17135::Faults pf;
    pf.wrongProductId = true;
    pmic->setFaults(pf);
    EXPECT_FALSE(panel->init());
    const auto codes = errorList();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 126), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 123), codes.end());

    // With both fault sets cleared, the same panel initialises.
    pmic->setFaults(epdcsim::Max17135::Faults());
    EXPECT_TRUE(panel->init());
    EXPECT_TRUE(panel->inited());
}

TEST_F(PanelRig, PartialUpdatesCountUpToTheMaximumThenAFullOne) {
    attach(epsonKinds()[0]);
    const unsigned w = 1280, h = 960;
    // The content comes from a separate 1280x960 framebuffer, the same size as this kind's panel,
    // rather than from an image.
    auto base = std::make_unique<framebuffer_epson>(w, h, false);
    auto picture = testPicture(w, h);
    ASSERT_TRUE(base->assign(picture.get(), nullptr, false, 0, 0, int(w), int(h), false));
    ASSERT_TRUE(panel->assignImage(nullptr, base.get(), false, 0, 0, int(w), int(h), 3, false));
    ASSERT_TRUE(panel->init());
    ASSERT_TRUE(clearAndShow());
    ASSERT_TRUE(panelShowsFramebuffer());
    // Partial updates are switched on only after the first full show, so only the loop's updates
    // can be partial.
    callbacks().partialUpdate = "1";

    // The first three changes go out as partial updates and the fourth as a full one.
    const bool expectPartial[] = {true, true, true, false};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        tImage block(20, 10);
        block.setBlack();
        // The blocks start at x = 101, 141, 181, 221, all odd, to exercise the rounding of the
        // changed area.
        const int bx = 101 + 40 * i, by = 301;  // below the black band
        ASSERT_TRUE(base->assign(&block, nullptr, false, bx, by, 20, 10, false));
        ASSERT_TRUE(panel->assignImage(nullptr, base.get(), false, 0, 0, int(w), int(h), 3, false));
        EXPECT_EQ(panel->areaPending(), expectPartial[i]);

        if (expectPartial[i]) {
            const epdc_rect a = panel->changedArea();
            // The changed area starts on even coordinates: 101 & ~1 = 100 and 301 & ~1 = 300,
            // while still reaching the block's right and bottom edges.
            EXPECT_EQ(a.x, bx & ~1);
            EXPECT_EQ(a.y, by & ~1);
            EXPECT_GE(a.x + a.width, bx + 20);
            EXPECT_GE(a.y + a.height, by + 10);
        }
        ASSERT_TRUE(clearAndShow(false)) << ::testing::PrintToString(errorList());
        EXPECT_TRUE(panel->postUpdateProcessing(false, false));
        // Only the most recent update record is looked at.
        const epdcsim::UpdateRecord u = controller->updates().back();
        if (expectPartial[i]) {
            const epdc_rect a = panel->changedArea();
            // A partial update goes to the controller with exactly the changed area the panel
            // computed.
            EXPECT_EQ((std::vector<unsigned>{u.x, u.y, u.width, u.height}),
                      (std::vector<unsigned>{a.x, a.y, a.width, a.height}));
            EXPECT_TRUE(u.partial);
        } else {
            // The fourth update covers the whole 1280x960 panel and is not flagged partial.
            EXPECT_EQ((std::vector<unsigned>{u.x, u.y, u.width, u.height}), (std::vector<unsigned>{0, 0, w, h}));
            EXPECT_FALSE(u.partial);
        }
        EXPECT_TRUE(panelShowsFramebuffer());
    }

    // The same content again: nothing to show.
    ASSERT_TRUE(panel->assignImage(nullptr, base.get(), false, 0, 0, int(w), int(h), 3, false));
    // Assigning the same framebuffer again is detected as unchanged, so there is nothing pending
    // to transfer.
    EXPECT_TRUE(logged("[0] epson : content didn't change"));
    EXPECT_FALSE(panel->contentChanged());
    EXPECT_FALSE(panel->imageTransferred());
}

// The CRC fault is set after init, so init and the update pass and only postUpdateProcessing sees
// the mismatch.
TEST_F(PanelRig, CrcMismatchFailsPostProcessing) {
    attach(epsonKinds()[0]);
    auto picture = testPicture(64, 64);
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, 64, 64, 0, false));
    ASSERT_TRUE(panel->init());
    epdcsim::Faults f;
    f.crcMismatch = true;
    controller->setFaults(f);
    ASSERT_TRUE(clearAndShow());
    EXPECT_FALSE(panel->postUpdateProcessing(false, false));
    EXPECT_TRUE(logged("crc MISMATCH (is "));
}

// Steps the update-end state machine by hand, against a simulated clock, instead of waiting inside
// one call.
TEST_F(PanelRig, UpdateEndMachineStepsThroughItsStates) {
    attach(epsonKinds()[0]);
    auto picture = testPicture(64, 64);
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, 64, 64, 0, false));
    ASSERT_TRUE(panel->init());
    ASSERT_TRUE(panel->transferImage(false));
    ASSERT_TRUE(panel->showImage_psu_on());
    EXPECT_EQ(panel->updateState(), epd_cntrl_epson::UPD_UPDATE);
    std::vector<int> states{panel->updateState()};
    bool finished = false;
    // At most 1000 passes of 40 ms each, 40 seconds of simulated time; finished is set to true
    // before each call and read back after it.
    for (int pass = 0; pass < 1000 && !finished; ++pass) {
        finished = true;
        EXPECT_TRUE(panel->showImage_psu_off(&finished, false, true));
        // Only transitions are recorded, so the list shows each state once, in the order entered.
        if (states.back() != panel->updateState()) states.push_back(panel->updateState());
        clock->advanceMs(40);
    }
    ASSERT_TRUE(finished);
    // The expected order passes state 5 before state 4.
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 5, 4, 6, 8}));
    EXPECT_EQ(panel->powerState(), 0);  // kept running
    // After a completed update, a full clear is no longer forced.
    EXPECT_FALSE(panel->forceClearScreen());
    EXPECT_TRUE(logged("update finished"));
    EXPECT_TRUE(logged("finished update ("));

    // A failed power-up ends in the error state.
    epdcsim::Faults f;
    // Without power-good, powering up for the update fails with 49 among the codes and 142 last.
    f.noPowerGood = true;
    controller->setFaults(f);
    EXPECT_FALSE(panel->showImage_psu_on());
    const auto codes = errorList();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 49), codes.end());
    EXPECT_EQ(codes.back(), 142);
    EXPECT_FALSE(panel->showImage_psu_off(nullptr, false, false));
    // Afterwards the error list holds only 146, so codes from the earlier call are not carried
    // over.
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{146}));
}

TEST_F(PanelRig, UpdateThatNeverEndsTimesOutAndSwitchesTheSupplyOff) {
    attach(epsonKinds()[0]);
    auto picture = testPicture(64, 64);
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, 64, 64, 0, false));
    ASSERT_TRUE(panel->init());
    ASSERT_TRUE(panel->transferImage(false));
    ASSERT_TRUE(panel->showImage_psu_on());
    bool finished = true;
    // This first call, with a finished pointer, starts the update before the controller is made to
    // never go idle.
    EXPECT_TRUE(panel->showImage_psu_off(&finished, false, false));  // update started
    epdcsim::Faults f;
    f.neverIdle = true;
    controller->setFaults(f);
    const int64_t start = clock->monotonicMs();
    // Without a finished pointer the call waits for the update end, so it spends at least 10000 ms
    // of simulated time, fails, and still leaves the state machine in UPD_FINISHED.
    EXPECT_FALSE(panel->showImage_psu_off(nullptr, false, false));
    EXPECT_GE(clock->monotonicMs() - start, 10000);
    EXPECT_TRUE(logged("wait update end TIMEOUT, force psu off immediatly"));
    EXPECT_EQ(panel->updateState(), epd_cntrl_epson::UPD_FINISHED);
}

// Looks up the type 6 kind; if epsonKinds had none, kind would stay value-initialised.
TEST_F(PanelRig, PowerUpFailureOfTheBypassPanelIsReported) {
    PanelKind kind{};
    for (const auto& k : epsonKinds())
        if (k.type == 6) kind = k;
    attach(kind);
    auto picture = testPicture(32, 32);
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, 32, 32, 0, false));
    ASSERT_TRUE(panel->init());
    epdcsim::Faults f;
    f.noPowerGood = true;
    controller->setFaults(f);
    // The first clear stage succeeds; the power-up that follows it times out and reports 49 then
    // 137.
    ASSERT_TRUE(panel->initClear_stage_1());
    EXPECT_FALSE(panel->clear_psu_on());
    EXPECT_TRUE(logged("[0] epson : wait psu on timed out"));
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{49, 137}));
}

TEST_F(PanelRig, WaitIconIsPreparedShownAndRepainted) {
    attach(epsonKinds()[0]);
    const unsigned w = 1280, h = 960;
    auto picture = testPicture(w, h);
    ASSERT_TRUE(panel->assignImage(picture.get(), nullptr, false, 0, 0, int(w), int(h), 0, false));
    tImage icon(101, 40);
    icon.setBlack();
    const std::string iconFile = dir.path() + "/wait.png";
    ASSERT_TRUE(icon.savePng(iconFile));
    // The icon goes to horizontal position 2 and vertical position 1, with rotation 0, which
    // stores the position unchanged.
    panel->setWaitIconFile(iconFile, 0, 2, 1);
    ASSERT_TRUE(panel->init());
    // No fast reaction is possible until the first update has been shown and post-processed.
    EXPECT_FALSE(panel->fastReactionPossible());
    ASSERT_TRUE(clearAndShow());
    ASSERT_TRUE(panel->postUpdateProcessing(false, false));
    const epdc_rect area = panel->fastArea();
    EXPECT_EQ(area.x, 1170);  // 1280 - 10 - 101 = 1169, on a whole byte
    EXPECT_EQ(area.y, 10);
    // The width grows from 101 to 102 along with the even start, so the area stays whole bytes at
    // two pixels per byte.
    EXPECT_EQ(area.width, 102);
    EXPECT_EQ(area.height, 40);
    ASSERT_TRUE(panel->fastReactionPossible());
    // Snapshot of what the panel shows before the icon, to compare the repaint against.
    const std::vector<uint8_t> before = controller->panel();

    // The fast reaction shows the icon in its area only.
    ASSERT_TRUE(panel->transferImage(true));
    ASSERT_TRUE(panel->showImage_psu_on());
    ASSERT_TRUE(panel->showImage_psu_off(nullptr, true, false));
    ASSERT_TRUE(panel->postUpdateProcessing(true, true));
    const epdcsim::UpdateRecord u = controller->updates().back();
    EXPECT_EQ((std::vector<unsigned>{u.x, u.y, u.width, u.height}), (std::vector<unsigned>{1170, 10, 102, 40}));
    const std::vector<uint8_t> withIcon = controller->panel();
    // Pixel (1200, 20) lies inside the black icon, so the panel shows level 0 there.
    EXPECT_EQ(withIcon[size_t(20) * w + 1200], 0);
    EXPECT_EQ(withIcon[size_t(20) * w + 1271], before[size_t(20) * w + 1271]);  // right of the icon
    EXPECT_TRUE(panelShowsFramebuffer());  // the main framebuffer took the icon
    // The icon leaves an area pending, which the next normal update repaints.
    EXPECT_TRUE(panel->areaPending());

    // The next normal update repaints the icon's area with what was there.
    ASSERT_TRUE(panel->contentChanged());
    // After the repaint the panel matches the snapshot byte for byte, so the icon is gone
    // everywhere.
    ASSERT_TRUE(clearAndShow(false));
    EXPECT_TRUE(panel->postUpdateProcessing(false, false));
    EXPECT_EQ(controller->panel(), before);
}

TEST_F(PanelRig, WaitIconPositionIsStoredInPanelCoordinates) {
    auto p = makePanel(1, codeDir);
    // With rotation 1, horizontal 0 and vertical 1 are stored as 2 and 0.
    p->setWaitIconFile("icon.png", 1, 0, 1);
    EXPECT_EQ(p->waitIconHorizontal(), 2);
    EXPECT_EQ(p->waitIconVertical(), 0);
    const struct {
        // Each row gives the rotation, the requested position and the stored position; rotation 0
        // keeps them as given.
        int rotation, h, v, storedH, storedV;
    } table[] = {{0, 1, 2, 1, 2}, {2, 1, 2, 2, 1}, {3, 1, 0, 0, 2}, {3, 0, 2, 2, 0}, {1, 2, 2, 1, 2}};
    for (const auto& c : table) {
        p->setWaitIconFile("icon.png", c.rotation, c.h, c.v);
        EXPECT_EQ(p->waitIconHorizontal(), c.storedH) << c.rotation;
        EXPECT_EQ(p->waitIconVertical(), c.storedV) << c.rotation;
    }
    // Out of range: the stored position stays.
    p->setWaitIconFile("icon.png", 4, 1, 1);
    // Rotation 4 and horizontal 3 are out of range, so the last table row's stored 1 and 2 remain.
    p->setWaitIconFile("icon.png", 1, 3, 0);
    EXPECT_EQ(p->waitIconHorizontal(), 1);
    EXPECT_EQ(p->waitIconVertical(), 2);
}

// The timing-controller panel is built directly with index 2; it reports init as done, yet is
// never inited, holds no content and hands out no framebuffer.
TEST_F(PanelRig, TimingControllerPanelTakesNoPart) {
    epd_cntrl_tcon_PDI_102 tcon(2, 19, 34, vcomOf);
    EXPECT_TRUE(tcon.init());
    EXPECT_FALSE(tcon.inited());
    EXPECT_EQ(tcon.idx(), 2);
    // It accounts for 4 bytes only.
    EXPECT_EQ(tcon.memoryConsumption(), 4u);
    EXPECT_FALSE(tcon.transferImage(false));
    EXPECT_FALSE(tcon.contentChanged());
    EXPECT_FALSE(tcon.hasContent());
    EXPECT_FALSE(tcon.loadContent("/nonexistent"));
    EXPECT_EQ(tcon.getNewFrambuffer(), nullptr);
}

TEST_F(PanelRig, SmallOperations) {
    attach(epsonKinds()[0]);
    // A waveform id set by hand overrides the refresh id; -1 brings back the default 2.
    panel->setWaveformId(5);
    EXPECT_EQ(panel->refreshWaveformId(), 5);
    EXPECT_TRUE(logged("[0] epson : overwrite wfid to 5"));
    panel->setWaveformId(-1);
    EXPECT_EQ(panel->refreshWaveformId(), 2);

    // getNewFrambuffer returns a framebuffer owned by the caller, of the same size as the panel's
    // own.
    std::unique_ptr<epdc_framebuffer> other(panel->getNewFrambuffer());
    ASSERT_NE(other, nullptr);
    epdc_framebuffer* own = panel->mainFramebuffer();
    epdc_framebuffer* lent = other.get();
    // A swap exchanges ownership: the caller's pointer then owns the old main framebuffer and the
    // panel uses the lent one.
    ASSERT_TRUE(panel->swapFramebuffer(other));
    EXPECT_EQ(other.get(), own);
    EXPECT_EQ(panel->mainFramebuffer(), lent);
    std::unique_ptr<epdc_framebuffer> wrongSize = std::make_unique<framebuffer_epson>(8, 8, false);
    epdc_framebuffer* refused = wrongSize.get();
    // A framebuffer of the wrong size is refused, and both the caller's pointer and the panel's
    // framebuffer stay as they were.
    EXPECT_FALSE(panel->swapFramebuffer(wrongSize));
    EXPECT_EQ(wrongSize.get(), refused);
    EXPECT_EQ(panel->mainFramebuffer(), lent);
    // The middle term is the framebuffer's own count, its bytes plus 4 as in the framebuffer
    // tests: 614400 + 4; the whole sum is 614412.
    EXPECT_EQ(panel->memoryConsumption(), 4 + (1280 * 960 / 2 + 4) + 4);

    panel->setTemperature(20);
    EXPECT_EQ(panel->panelTemperature(), 20);
    // After setting the waveform file with 3 as the second argument, the same temperature of 20
    // reads back as 23.
    panel->setWaveformFile(waveform, 3, -1);
    panel->setTemperature(20);
    EXPECT_EQ(panel->panelTemperature(), 23);
    // Switching off fails while the panel is not initialised.
    EXPECT_FALSE(panel->setOff());  // not initialised
    unsigned short v = 0;
    // Register writes and reads go through to the simulated controller, which returns the written
    // value.
    EXPECT_TRUE(panel->write_reg(0x0260, 0x1234));
    EXPECT_TRUE(panel->read_reg(0x0260, &v));
    EXPECT_EQ(v, 0x1234);
}

} // namespace
