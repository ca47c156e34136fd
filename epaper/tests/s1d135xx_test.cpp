// The command layer against a simulated controller on the board SPI port.
#include "pl_crc.h"
#include "sim_fixture.h"

using namespace inkpanel_test;
using epdcsim::WireEvent;

namespace {

// Exercises the s1d135xx and s1d13524 command functions against a simulated controller on the
// board SPI port, using the SimTest fixture's board, port, clock and log helpers. Most tests turn
// on wire tracing, make one call, then compare the traced select, command, data, read and deselect
// events, or the resulting image memory, registers, log lines and error list. Faults set on the
// board make the simulated controller misbehave, so the tests can check error returns and listed
// error codes. The clock is manual, so time-outs land on exact millisecond values. The board also
// records protocol violations, such as a command sent while the controller is busy.
class CommandLayerTest : public SimTest {};

// A register read is one frame: command 0x0010, the register number as a data word, then two
// reads. Only the second read word is checked, and it is the value the function returns.
TEST_F(CommandLayerTest, RegisterReadIsFramedAndReturnsTheSecondWord) {
    board->setTracing(true);
    EXPECT_EQ(s1d135xx_read_reg(&port.ctx, S1D135XX_REG_PROD_CODE), 0x004F);
    auto t = board->trace();
    // The exact count of six events means any extra transaction inside a register read fails this
    // test.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].kind, WireEvent::Select);
    EXPECT_EQ(t[1].kind, WireEvent::Command);
    EXPECT_EQ(t[1].word, 0x0010);
    EXPECT_EQ(t[2].kind, WireEvent::Data);
    EXPECT_EQ(t[2].word, 0x0002);
    EXPECT_EQ(t[3].kind, WireEvent::Read);
    EXPECT_EQ(t[4].kind, WireEvent::Read);
    EXPECT_EQ(t[4].word, 0x004F);
    EXPECT_EQ(t[5].kind, WireEvent::Deselect);
    // The board SPI master was set up for 16-bit words at the chosen clock.
    EXPECT_EQ(simBoard.spiStats(sim.spidevPath()).bitsPerWord, 16u);
    // 24000000 is the SPI clock the fixture opened the port with. Words are 16 bits wide, which
    // matches the 16-bit values seen on the wire.
    EXPECT_EQ(simBoard.spiStats(sim.spidevPath()).speedHz, 24000000u);
}

// The parameters follow the opcode inside the same select and deselect pair, with no reselect
// between words.
TEST_F(CommandLayerTest, CommandWithParametersIsOneFrame) {
    board->setTracing(true);
    const uint16_t p[2] = {0x8200, 0x4002};
    s1d135xx_cmd(&port.ctx, S1D135XX_CMD_INIT_CTLR_MODE, p, 2);
    auto t = board->trace();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].kind, WireEvent::Select);
    EXPECT_EQ(t[1].kind, WireEvent::Command);
    EXPECT_EQ(t[1].word, 0x000E);
    EXPECT_EQ(t[2].word, 0x8200);
    EXPECT_EQ(t[3].word, 0x4002);
    EXPECT_EQ(t[4].kind, WireEvent::Deselect);
}

// Without faults, the revision and configuration values are logged once. With wrongProductId set,
// the call returns 96, lists error 4, and logs both the value read and the expected product code.
TEST_F(CommandLayerTest, CheckRevisionAndWrongProduct) {
    EXPECT_EQ(s1d13524_check_rev(&port.ctx), 0);
    EXPECT_EQ(countLines("[0] s1d13524 : valid rev (0x0256) and conf (0x0031)"), 1u);
    epdcsim::Faults f;
    f.wrongProductId = true;
    board->setFaults(f);
    EXPECT_EQ(s1d13524_check_rev(&port.ctx), 96);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{4}));
    EXPECT_EQ(countLines("product code check failed (is:0x0047, should:0x004F)"), 1u);
}

// The expected opcode depends only on area and partial: 0x0033 for full, 0x0035 for partial,
// 0x0034 for area, 0x0036 for area plus partial. Every expected mode word equals (wfid & 0x0F) <<
// 8, so wfid 0x12 gives 0x0200.
TEST_F(CommandLayerTest, UpdateModeWords) {
    struct Case {
        int wfid;
        bool area;
        bool partial;
        uint16_t opcode;
        uint16_t mode;
    } cases[] = {
        {0x12, false, false, 0x0033, 0x0200},
        {2, false, true, 0x0035, 0x0200},
        {3, true, false, 0x0034, 0x0300},
        {0, true, true, 0x0036, 0x0000},
    };
    // x and h carry bits above 12. On the wire only the low 12 bits remain: 0x1004 becomes 0x0004
    // and 0x2010 becomes 0x0010.
    epdc_rect area{0x1004, 8, 16, 0x2010};
    for (const Case& c : cases) {
        // The trace is cleared for each case, so w[0] is always this update's opcode and not a
        // word left from the previous case.
        board->clearTrace();
        board->setTracing(true);
        EXPECT_EQ(s1d135xx_update(&port.ctx, c.wfid, c.area ? &area : nullptr, c.partial, false), 0);
        auto w = words();
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w[0].word, c.opcode);
        EXPECT_EQ(w[1].word, c.mode);
        if (c.area) {
            ASSERT_GE(w.size(), 6u);
            EXPECT_EQ(w[2].word, 0x0004);  // 12 bits of each area value
            EXPECT_EQ(w[3].word, 8);
            EXPECT_EQ(w[4].word, 16);
            EXPECT_EQ(w[5].word, 0x0010);
        }
    }
    // Only the two area cases log this line. The log shows the unmasked values: 4100 is 0x1004 and
    // 8208 is 0x2010.
    EXPECT_EQ(countLines("update image part fb to offset x:4100 y:8 w:16 h:8208"), 2u);
}

// Power state 2 sends command 0x0004. State 7 returns 48 and puts nothing on the wire. A null
// context returns 2.
TEST_F(CommandLayerTest, PowerStateCommands) {
    board->setTracing(true);
    EXPECT_EQ(s1d135xx_set_power_state(&port.ctx, 2), 0);
    bool sawStandby = false;
    for (const auto& e : words())
        if (e.kind == WireEvent::Command && e.word == 0x0004) sawStandby = true;
    EXPECT_TRUE(sawStandby);
    board->clearTrace();
    EXPECT_EQ(s1d135xx_set_power_state(&port.ctx, 7), 48);
    EXPECT_TRUE(board->trace().empty());
    EXPECT_EQ(s1d135xx_set_power_state(nullptr, 0), 2);
}

// Every invalid combination returns 33, but each lists its own code: width 15 at 4 bpp gives 27, 2
// or 1 bpp gives 28, and 3 bpp gives 29.
TEST_F(CommandLayerTest, FillErrorCodes) {
    struct Case {
        unsigned bpp;
        uint16_t width;
        std::vector<unsigned short> list;
    } cases[] = {
        {4, 15, {27}},
        {2, 16, {28}},
        {1, 16, {28}},
        {3, 16, {29}},
    };
    for (const Case& c : cases) {
        // The error list is cleared per case, so only this fill's codes are compared.
        epdc_err_clearErrorList();
        epdc_rect area{0, 0, c.width, 4};
        EXPECT_EQ(s1d135xx_fill(&port.ctx, 0, c.bpp, &area, 0x80), 33);
        EXPECT_EQ(errorList(), c.list) << c.bpp << " " << c.width;
        // The fill gave up after its load command; the next one finds the controller busy.
        const std::vector<std::string> v = board->takeViolations();
        // Whether that one violation occurs differs between cases, so the count is bounded rather
        // than fixed.
        EXPECT_LE(v.size(), 1u);
        for (const std::string& text : v) EXPECT_EQ(text, "command 0x0022 sent while busy");
    }
}

// A full-screen fill with 0x80 stores level 8 in every pixel, and 0xFF stores 15. The level is the
// upper nibble of the value.
TEST_F(CommandLayerTest, FillWritesLevelIntoImageMemory) {
    EXPECT_EQ(s1d135xx_fill(&port.ctx, 0, 4, nullptr, 0x80), 0);
    for (uint8_t v : board->imageMemory()) ASSERT_EQ(v, 8);
    // The area covers x 8..15 and y 4..5. The checks hit two inside corners, then row 6 and column
    // 16 just outside, which keep the earlier level 8.
    epdc_rect area{8, 4, 8, 2};
    EXPECT_EQ(s1d135xx_fill(&port.ctx, 0, 4, &area, 0xFF), 0);
    auto mem = board->imageMemory();
    EXPECT_EQ(mem[4 * kWidth + 8], 15);
    EXPECT_EQ(mem[5 * kWidth + 15], 15);
    EXPECT_EQ(mem[6 * kWidth + 8], 8);
    EXPECT_EQ(mem[4 * kWidth + 16], 8);
}

// With the controller never idle, the fill returns 33 and lists 3 (the failed wait) before 30. The
// simulator records the 0x0020 command sent while busy.
TEST_F(CommandLayerTest, FillReportsTheFailedWait) {
    epdcsim::Faults f;
    f.neverIdle = true;
    board->setFaults(f);
    EXPECT_EQ(s1d135xx_fill(&port.ctx, 0, 4, nullptr, 0), 33);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{3, 30}));
    EXPECT_EQ(board->takeViolations(), std::vector<std::string>{"command 0x0020 sent while busy"});
}

// With the manual clock, the wait consumes exactly the 8000 ms budget. It then logs one time-out
// line and a 15-line system state dump.
TEST_F(CommandLayerTest, NeverIdleTimesOutAfterTheBudget) {
    epdcsim::Faults f;
    f.neverIdle = true;
    board->setFaults(f);
    int64_t start = clock->monotonicMs();
    EXPECT_EQ(s1d135xx_wait_idle(&port.ctx), 3);
    EXPECT_EQ(clock->monotonicMs() - start, 8000);
    EXPECT_EQ(countLines("HRDY timeout"), 1u);
    EXPECT_EQ(countLines("SYS_STATE:"), 15u);
    EXPECT_EQ(port.ctx.idleSeen, 1);
    // A named step appears in the time-out line.
    logLines().clear();
    // Under the same fault, soft reset returns 58, and its time-out line names the step.
    EXPECT_EQ(s1d135xx_soft_reset(&port.ctx), 58);
    EXPECT_EQ(countLines("[0] s1d135xx : HRDY timeout after 'epdc soft reset'"), 1u);
    EXPECT_EQ(board->takeViolations(), std::vector<std::string>{"command 0x0011 sent while busy"});
}

// A zero budget returns 3 before the idle status can count. Restoring the default timing matters
// because later tests share it.
TEST_F(CommandLayerTest, ZeroBudgetTimesOutEvenWhenIdle) {
    epdc_changeTiming(EPDC_TIMING_WAIT_HRDY_TIMEOUT, 0);
    EXPECT_EQ(s1d135xx_wait_idle(&port.ctx), 3);
    epdc_changeTiming(EPDC_TIMING_WAIT_HRDY_TIMEOUT, epdc_getDefaultTiming(EPDC_TIMING_WAIT_HRDY_TIMEOUT));
    EXPECT_EQ(s1d135xx_wait_idle(&port.ctx), 0);
}

// Each status line pads its label with dots to a fixed column before the value. Here
// powerSaveState 1 prints as "uninitialized system" and pllStable 2 prints as "NOT stable".
TEST_F(CommandLayerTest, StatusLinesArePaddedWithDots) {
    s1d135xx_wait_idle(&port.ctx);  // latest status: idle, nothing initialised
    logLines().clear();
    s1d135xx_printEpdcSystemState(&port.ctx);
    ASSERT_EQ(logLines().size(), 15u);
    EXPECT_EQ(logLines()[0], "[0] s1d135xx : SYS_STATE:  display update controller........idle");
    EXPECT_EQ(logLines()[4], "[0] s1d135xx : SYS_STATE:  power save state.................uninitialized system");
    EXPECT_EQ(logLines()[14], "[0] s1d135xx : SYS_STATE:  PLL state........................NOT stable");
    tstEpdcState st;
    ASSERT_TRUE(s1d135xx_getEpdcSystemState(&port.ctx, &st, false));
    EXPECT_EQ(st.powerSaveState, 1);
    EXPECT_EQ(st.pllStable, 2);
    EXPECT_EQ(st.hostInterface, 1);
    // After the clock set-up only the changed members are printed.
    EXPECT_EQ(s1d13524_init_clocks(&port.ctx), 0);
    s1d135xx_wait_idle(&port.ctx);
    s1d135xx_wait_idle(&port.ctx);
    logLines().clear();
    // Zeroing previousStatus makes the latest status the only one compared. Only two members
    // differ from it, so two lines are printed.
    port.ctx.previousStatus = 0;
    s1d135xx_printEpdcSystemStateDifference(&port.ctx);
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_EQ(logLines()[0], "[0] s1d135xx : SYS_STATE:  SDRAM state......................initialized");
}

// The image is a whole screen at 4 bpp: two pixels per byte. Its CRC32 with seed 0 must match both
// the value the driver stores in transferCrc and the value the simulator computed.
TEST_F(CommandLayerTest, ImageLoadReadsTheCrcBackHighHalfFirst) {
    std::vector<uint8_t> image = patternBytes(kWidth * kHeight / 2, 7);
    board->setTracing(true);
    ASSERT_EQ(s1d135xx_load_image_fb(&port.ctx, image.data(), 0, nullptr, uint32_t(image.size())), 0);
    uint32_t expected = s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(image.data()), uint32_t(image.size()));
    EXPECT_EQ(port.ctx.transferCrc, expected);
    EXPECT_EQ(board->lastTransferCrc(), expected);
    // Order of the register accesses after the data: select the upper half,
    // read it, select the lower half, read it.
    std::vector<std::pair<uint16_t, uint16_t>> regOps;  // (command, register)
    auto t = words();
    // The loop stops one short of the end so that t[i + 1] always exists. A register access is a
    // command word immediately followed by its register word.
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].kind == WireEvent::Command && (t[i].word == 0x0010 || t[i].word == 0x0011) &&
            (t[i + 1].word == 0x0142 || t[i + 1].word == 0x0156))
            regOps.emplace_back(t[i].word, t[i + 1].word);
    std::vector<std::pair<uint16_t, uint16_t>> want = {{0x0010, 0x0142}, {0x0011, 0x0142}, {0x0011, 0x0142},
                                                       {0x0010, 0x0156}, {0x0011, 0x0142}, {0x0010, 0x0156}};
    EXPECT_EQ(regOps, want);
    // Every pixel arrived where the framebuffer layout puts it.
    auto mem = board->imageMemory();
    for (unsigned i = 0; i < image.size(); ++i) {
        // Image memory holds one level per byte. Source byte i feeds pixel 2i from its low nibble
        // and pixel 2i+1 from its high nibble.
        ASSERT_EQ(mem[2 * i], image[i] & 0x0F) << i;
        ASSERT_EQ(mem[2 * i + 1], image[i] >> 4) << i;
    }
    EXPECT_EQ(countLines("image transfered (crc epdc: 0x"), 1u);
}

// The load still returns 0 under a CRC fault. The mismatch shows only in transferCrc, so the
// caller must compare it.
TEST_F(CommandLayerTest, CrcMismatchIsVisibleToTheCaller) {
    epdcsim::Faults f;
    f.crcMismatch = true;
    board->setFaults(f);
    std::vector<uint8_t> image = patternBytes(kWidth * kHeight / 2, 3);
    ASSERT_EQ(s1d135xx_load_image_fb(&port.ctx, image.data(), 0, nullptr, uint32_t(image.size())), 0);
    EXPECT_NE(port.ctx.transferCrc,
              s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(image.data()), uint32_t(image.size())));
}

TEST_F(CommandLayerTest, AreaImageLoad) {
    // Byte 0x5A gives level 10 to even pixels (low nibble) and level 5 to odd pixels (high
    // nibble).
    std::vector<uint8_t> part(8 * 4 / 2, 0x5A);  // 8 x 4 pixels, levels 10 and 5
    epdc_rect area{16, 8, 8, 4};
    ASSERT_EQ(s1d135xx_load_image_fb(&port.ctx, part.data(), 0, &area, uint32_t(part.size())), 0);
    auto mem = board->imageMemory();
    EXPECT_EQ(mem[8 * kWidth + 16], 10);
    EXPECT_EQ(mem[8 * kWidth + 17], 5);
    // (23, 11) is the last pixel of the area and odd, so level 5. Row 12 and column 24 lie just
    // outside and stay 0.
    EXPECT_EQ(mem[11 * kWidth + 23], 5);
    EXPECT_EQ(mem[12 * kWidth + 16], 0);
    EXPECT_EQ(mem[8 * kWidth + 24], 0);
}

// A 5-byte code file loses its last byte. The remaining bytes go out as little-endian words, so
// bytes 1,2 become 0x0201. The clocks are initialised first, as the code load needs.
TEST_F(CommandLayerTest, InstructionCodeOfOddLengthSendsWholeWords) {
    TempDir dir;
    std::string code = dir.file("code.bin", std::vector<uint8_t>{1, 2, 3, 4, 5});
    board->setTracing(true);
    ASSERT_EQ(s1d13524_init_clocks(&port.ctx), 0);
    ASSERT_EQ(s1d135xx_load_init_code(&port.ctx, code.c_str()), 0);
    EXPECT_EQ(board->code(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(board->codeAccepted());
    // The data words follow the code command without another command.
    auto w = words();
    size_t i = 0;
    while (i < w.size() && !(w[i].kind == WireEvent::Command && w[i].word == 0x0000)) ++i;
    ASSERT_LT(i + 2, w.size());
    EXPECT_EQ(w[i + 1].word, 0x0201);
    EXPECT_EQ(w[i + 2].word, 0x0403);
}

// A null path returns 5 and logs "<empty path>". A rejected code returns 8 and logs the 1000 bytes
// sent. A never-idle controller returns 7 and lists only error 3, because the list was cleared
// just before.
TEST_F(CommandLayerTest, InstructionCodeFailures) {
    EXPECT_EQ(s1d135xx_load_init_code(&port.ctx, nullptr), 5);
    EXPECT_EQ(countLines("opening init code file failed (<empty path>)"), 1u);
    TempDir dir;
    std::string code = dir.file("code.bin", patternBytes(1000, 1));
    epdcsim::Faults f;
    f.codeRejected = true;
    board->setFaults(f);
    EXPECT_EQ(s1d13524_init_clocks(&port.ctx), 0);
    EXPECT_EQ(s1d135xx_load_init_code(&port.ctx, code.c_str()), 8);
    EXPECT_EQ(countLines("init code doesn't match (1000 bytes transfered, file "), 1u);
    f.codeRejected = false;
    f.neverIdle = true;
    board->setFaults(f);
    epdc_err_clearErrorList();
    EXPECT_EQ(s1d135xx_load_init_code(&port.ctx, code.c_str()), 7);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{3}));
}

// Without power-good, switching on returns 49 after a bit more than 5000 ms on the manual clock,
// and the power is not reported as on. Clearing the faults lets on and off both succeed.
TEST_F(CommandLayerTest, PowerGoodMissingFailsAfterFiveSeconds) {
    epdcsim::Faults f;
    f.noPowerGood = true;
    board->setFaults(f);
    int64_t start = clock->monotonicMs();
    EXPECT_EQ(s1d135xx_set_epd_power(&port.ctx, true), 49);
    int64_t waited = clock->monotonicMs() - start;
    EXPECT_GT(waited, 5000);
    EXPECT_LT(waited, 5100);
    EXPECT_FALSE(s1d135xx_epd_power_isOn(&port.ctx));
    board->setFaults(epdcsim::Faults());
    EXPECT_EQ(s1d135xx_set_epd_power(&port.ctx, true), 0);
    EXPECT_TRUE(s1d135xx_epd_power_isOn(&port.ctx));
    EXPECT_EQ(s1d135xx_set_epd_power(&port.ctx, false), 0);
    EXPECT_TRUE(s1d135xx_epd_power_isOff(&port.ctx));
}

// Each expected value depends on the register as the call before it left it, so these calls must
// stay in this order.
TEST_F(CommandLayerTest, BypassRegisterValues) {
    EXPECT_EQ(s1d135xx_bypass_pwr0(&port.ctx, true), 0);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_PWR_BYPASS), 0x0202);
    EXPECT_EQ(s1d135xx_bypass_pwrcom(&port.ctx, true), 0);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_PWR_BYPASS), 0x0303);
    EXPECT_EQ(s1d135xx_bypass_pwr0(&port.ctx, false), 0);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_PWR_BYPASS), 0x0301);
    EXPECT_EQ(s1d135xx_bypass(&port.ctx, true, false), 0);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_PWR_BYPASS), 0x0302);
    EXPECT_EQ(s1d135xx_disable_bypass(&port.ctx), 0);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_PWR_BYPASS), 0);
}

// External mode returns 71 and an unknown mode 9 returns 72. Manual mode writes 1 to TEMP_CONF and
// copies manual_temp into both the context and the simulator. Internal mode reads the simulator's
// measured 23 instead.
TEST_F(CommandLayerTest, TemperatureModes) {
    EXPECT_EQ(s1d13524_set_temp_mode(&port.epdc, S1D13524_TEMP_EXTERNAL), 71);
    EXPECT_EQ(s1d13524_set_temp_mode(&port.epdc, 9), 72);
    EXPECT_EQ(s1d13524_set_temp_mode(&port.epdc, S1D13524_TEMP_MANUAL), 0);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_TEMP_CONF), 1);
    port.epdc.manual_temp = 31;
    EXPECT_EQ(s1d13524_update_temp(&port.epdc), 0);
    EXPECT_EQ(port.ctx.temperature, 31);
    EXPECT_EQ(board->manualTemperature(), 31u);
    EXPECT_EQ(countLines("[0] s1d13524 : updated temp to 31 degC"), 1u);
    EXPECT_EQ(s1d13524_set_temp_mode(&port.epdc, S1D13524_TEMP_INTERNAL), 0);
    EXPECT_EQ(s1d13524_update_temp(&port.epdc), 0);
    EXPECT_EQ(port.ctx.temperature, 23);  // what the controller measures
}

// Known names map to fixed ids. An unknown name and a null controller both give -1.
TEST_F(CommandLayerTest, WaveformIds) {
    EXPECT_EQ(pl_epdc_get_wfid(&port.epdc, "delta"), 3);
    EXPECT_EQ(pl_epdc_get_wfid(&port.epdc, wf_init), 0);
    EXPECT_EQ(pl_epdc_get_wfid(&port.epdc, "refresh/mono"), 1);
    EXPECT_EQ(pl_epdc_get_wfid(&port.epdc, "flash"), -1);
    EXPECT_EQ(pl_epdc_get_wfid(nullptr, "delta"), -1);
}

// The whole waveform is sent even when the checksum fails. The call returns 70, lists errors 65 to
// 69, and closes the source file.
TEST_F(CommandLayerTest, WaveformChecksumErrorsAreListed) {
    TempDir dir;
    std::vector<uint8_t> wf = patternBytes(1000, 9);
    std::string path = dir.file("wf.wbf", wf);
    ASSERT_EQ(pl_wflib_init_fatfs(&port.epdc.wflib, &port.wflibFile, path.c_str()), 0);
    epdcsim::Faults f;
    f.waveformChecksum = true;
    board->setFaults(f);
    EXPECT_EQ(s1d13524_load_wflib(&port.epdc), 70);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{65, 66, 67, 68, 69}));
    EXPECT_EQ(port.wflibFile, nullptr);  // the source was closed
    EXPECT_EQ(board->waveform(), wf);    // it arrived intact all the same
}

// The bytes read match the simulated flash from offset 0x100. The first argument appears in
// SPI_CTRL shifted left by one, next to the fixed bits.
TEST_F(CommandLayerTest, ControllerSpiMasterReadsFlash) {
    std::vector<uint8_t> flash = patternBytes(0x200, 4);
    board->setFlash(flash);
    uint8_t buf[16] = {0};
    ASSERT_EQ(s1d135xx_spi_read(2, &port.ctx, 0x100, buf, sizeof buf), 0);
    for (size_t i = 0; i < sizeof buf; ++i) EXPECT_EQ(buf[i], flash[0x100 + i]);
    EXPECT_EQ(board->registerValue(S1D135XX_REG_SPI_CTRL), 0x8000 | (2 << 1) | 0x0039);
}

// The checkerboard has 4-pixel squares: (0,0) and (4,4) are 0, while (4,0) and (0,4) are 15.
TEST_F(CommandLayerTest, PatternCheckDrawsCheckerboard) {
    ASSERT_EQ(s1d13524_pattern_check(&port.epdc, 4), 0);
    auto mem = board->imageMemory();
    EXPECT_EQ(mem[0], 0);
    EXPECT_EQ(mem[4], 15);
    EXPECT_EQ(mem[4 * kWidth], 15);
    EXPECT_EQ(mem[4 * kWidth + 4], 0);
}

} // namespace
