// A panel's whole life on the wire: reset, instruction code, waveform
// library, power, image transfer with CRC check and update, on the board SPI
// port and behind a USB bridge, ending with the simulated panel showing the
// picture.
#include <lodepng.h>

#include "tImagePng.h"

#include "sim_fixture.h"

using namespace inkpanel_test;

namespace {

// Runs a panel's whole bring-up and two updates through runSequence against a simulated
// controller, reached either on the board SPI port or through a USB bridge. The SequenceTest
// fixture writes an odd-length instruction code file and a waveform file to a temporary directory
// and sizes the controller config from kW and kH. Each test adds one controller, binds the
// PortRecords to it, and runs the sequence. checkController and expectPanelShows then compare what
// the controller received and displays against the inputs. kW and kH must equal the resolution the
// controller reports back, or runSequence stops at its resolution check.
constexpr unsigned kW = 120;
constexpr unsigned kH = 40;

// A 4-bit framebuffer (two pixels per byte, even x in the low nibble) with
// a gradient, a bar and a frame.
std::vector<uint8_t> framebuffer() {
    std::vector<uint8_t> fb(kW * kH / 2, 0);
    for (unsigned y = 0; y < kH; ++y) {
        for (unsigned x = 0; x < kW; ++x) {
            // The gradient runs over levels 0..15: x 0 gives 0, and x 119 gives 1904 / 120 = 15.
            uint8_t level = uint8_t((x * 16) / kW);
            if (y >= 10 && y < 20) level = 0;
            // The border is set last, so it overrides the black bar at its ends.
            if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) level = 5;
            // kW is even, so every row starts on a byte boundary. For example x 3, y 1 lands in
            // byte (3 + 120) / 2 = 61, high nibble.
            size_t i = (x + y * kW) / 2;
            // Only this pixel's nibble is replaced, because the other nibble of the byte may
            // already hold its neighbour.
            fb[i] = (x & 1) ? uint8_t((fb[i] & 0x0F) | (level << 4)) : uint8_t((fb[i] & 0xF0) | level);
        }
    }
    return fb;
}

// This is the inverse of the packing in framebuffer(): odd x reads the high nibble.
uint8_t levelAt(const std::vector<uint8_t>& fb, unsigned x, unsigned y) {
    uint8_t b = fb[(x + y * kW) / 2];
    return (x & 1) ? uint8_t(b >> 4) : uint8_t(b & 0x0F);
}

// The panel holds one level per byte, row-major. A failing ASSERT returns only from this helper,
// after reporting the first mismatching x,y.
void expectPanelShows(const epdcsim::Controller& c, const std::vector<uint8_t>& fb) {
    std::vector<uint8_t> panel = c.panel();
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) ASSERT_EQ(panel[y * kW + x], levelAt(fb, x, y)) << x << "," << y;
}

// The order follows the controller's needs: reset and revision check first, then clocks before the
// code load, then power state and mode before the resolution can be read. The ASSERTs return from
// this helper only, so a caller continues after an early failure.
void runSequence(PortRecords& p, const std::string& code, const std::string& wf, const std::vector<uint8_t>& fb) {
    ASSERT_EQ(s1d135xx_hard_reset(&p.platform, &p.ctx), 0);
    ASSERT_EQ(s1d135xx_soft_reset(&p.ctx), 0);
    ASSERT_EQ(s1d13524_check_rev(&p.ctx), 0);
    ASSERT_EQ(s1d13524_init_clocks(&p.ctx), 0);
    ASSERT_EQ(s1d135xx_disable_bypass(&p.ctx), 0);
    ASSERT_EQ(s1d135xx_load_init_code(&p.ctx, code.c_str()), 0);
    ASSERT_EQ(s1d135xx_set_epd_power(&p.ctx, false), 0);
    ASSERT_EQ(epson_epdc_set_power(&p.epdc, S1D135XX_POWER_RUN), 0);
    ASSERT_EQ(s1d135xx_init_gate_drv(&p.ctx), 0);
    ASSERT_EQ(s1d135xx_wait_dspe_trig(&p.ctx), 0);
    ASSERT_EQ(s1d13524_init_ctlr_mode(&p.ctx), 0);
    // The resolution comes back from the controller's registers, which the simulator set from cfg.
    p.epdc.xres = s1d135xx_read_reg(&p.ctx, S1D135XX_REG_LINE_DATA_LENGTH);
    p.epdc.yres = s1d135xx_read_reg(&p.ctx, S1D135XX_REG_FRAME_DATA_LENGTH);
    ASSERT_EQ(p.epdc.xres, kW);
    ASSERT_EQ(p.epdc.yres, kH);
    ASSERT_EQ(s1d13524_set_temp_mode(&p.epdc, S1D13524_TEMP_MANUAL), 0);
    ASSERT_EQ(pl_wflib_init_fatfs(&p.epdc.wflib, &p.wflibFile, wf.c_str()), 0);
    ASSERT_EQ(s1d13524_load_wflib(&p.epdc), 0);

    // Clear to white, then show the picture.
    ASSERT_EQ(s1d13524_fill(&p.epdc, nullptr, 0xFF), 0);
    // The panel supply is switched on only around the update and its wait. The update uses the
    // init waveform over the full screen.
    ASSERT_EQ(s1d13524_clear_init(&p.epdc, 1280), 0);
    ASSERT_EQ(s1d135xx_set_epd_power(&p.ctx, true), 0);
    ASSERT_EQ(s1d135xx_update(&p.ctx, pl_epdc_get_wfid(&p.epdc, wf_init), nullptr, false, true), 0);
    ASSERT_EQ(s1d135xx_wait_update_end(&p.ctx), 0);
    ASSERT_EQ(s1d135xx_set_epd_power(&p.ctx, false), 0);

    // The CRC the driver read back must equal the host's own CRC32 of the framebuffer.
    ASSERT_EQ(s1d13524_load_image_fb(&p.epdc, fb.data(), nullptr, uint32_t(fb.size())), 0);
    EXPECT_EQ(p.ctx.transferCrc, s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(fb.data()), uint32_t(fb.size())));
    ASSERT_EQ(s1d13524_update_temp(&p.epdc), 0);
    ASSERT_EQ(s1d135xx_set_epd_power(&p.ctx, true), 0);
    ASSERT_EQ(s1d135xx_update(&p.ctx, pl_epdc_get_wfid(&p.epdc, wf_refresh), nullptr, false, true), 0);
    ASSERT_EQ(s1d135xx_wait_update_end(&p.ctx), 0);
    ASSERT_EQ(s1d135xx_set_epd_power(&p.ctx, false), 0);
    // The sequence ends in standby with the panel supply off, so later updates must switch both on
    // again.
    ASSERT_EQ(epson_epdc_set_power(&p.epdc, S1D135XX_POWER_STANDBY), 0);
    // A step can return 0 and still list an error, so the list is checked as well.
    EXPECT_EQ(epdc_err_errorCount(), 0);
}

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        logLines().clear();
        epdc_err_clearErrorList();
        epdc_log_init(collectLog, nullptr);
        // 5001 bytes is an odd length, so the last byte is not transferred.
        code = dir.file("S1D13524.bin", patternBytes(5001, 11));
        wfBytes = patternBytes(3000, 12);
        wf = dir.file("panel.wbf", wfBytes);
        cfg.width = kW;
        cfg.height = kH;
    }
    void TearDown() override {
        // The interfaces are released before the log hook is removed. The simulator must have
        // recorded no violations.
        interfaces.reset();
        epdc_log_init(nullptr, nullptr);
        epdc_err_clearErrorList();
        expectNoViolations(sim);
    }

    void checkController(const epdcsim::Controller& c) {
        std::vector<uint8_t> codeBytes = patternBytes(5001, 11);
        // The expected code is the same 5001-byte pattern without its last byte.
        codeBytes.pop_back();  // the odd last byte is not sent
        EXPECT_EQ(c.code(), codeBytes);
        EXPECT_EQ(c.waveform(), wfBytes);
        ASSERT_EQ(c.updates().size(), 2u);
        EXPECT_EQ(c.updates()[0].waveform, 0);
        // The first update used the init waveform (id 0), and the second used the refresh
        // waveform, which maps to id 2.
        EXPECT_EQ(c.updates()[1].waveform, 2);
        EXPECT_EQ(c.rejectedUpdates(), 0u);
    }

    kt::ScopedManualClock clock;
    // simBoard is declared before sim because sim is constructed from a reference to it, and
    // members are built in declaration order.
    sim::Board simBoard;
    epdcsim::Simulation sim{simBoard};
    pk_gpio gpio;
    TempDir dir;
    std::string code, wf;
    std::vector<uint8_t> wfBytes;
    epdcsim::ControllerConfig cfg;
    // The interfaces are created inside each test, because the bridge test passes a callback.
    std::unique_ptr<epdc_interfaces> interfaces;
    PortRecords port;
};

// The board port opens the simulated spidev at 24 MHz, then binds the port records with its reset,
// HDC line and size.
TEST_F(SequenceTest, BoardPort) {
    epdcsim::Controller& c = sim.addBoardController(0, cfg);
    interfaces = std::make_unique<epdc_interfaces>(&gpio, nullptr);
    ASSERT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
    port.bind(0, 32, 17, epdcsim::Simulation::kHdcLine, kW, kH);
    std::vector<uint8_t> fb = framebuffer();
    runSequence(port, code, wf, fb);
    checkController(c);
    expectPanelShows(c, fb);

    // The panel keeps its picture; written as PNG it shows level * 17.
    std::string png = dir.name("panel.png");
    ASSERT_TRUE(png_saveGrey(png.c_str(), c.panelGrey().data(), c.width(), c.height()));
    unsigned char* pixels = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng_decode_file(&pixels, &w, &h, png.c_str(), LCT_GREY, 8), 0u);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // Row 15 lies in the black bar, so it reads 0. Pixel 0 is on the border, so it reads 5 * 17 =
    // 85.
    EXPECT_EQ(pixels[15 * kW + 50], 0);
    EXPECT_EQ(pixels[0], 5 * 17);
    EXPECT_EQ(pixels[30 * kW + kW - 2], levelAt(fb, kW - 2, 30) * 17);
    // lodepng allocates the decoded pixels with malloc, so free releases them.
    free(pixels);
}

TEST_F(SequenceTest, BoardPortPartialAreaUpdate) {
    epdcsim::Controller& c = sim.addBoardController(0, cfg);
    interfaces = std::make_unique<epdc_interfaces>(&gpio, nullptr);
    ASSERT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
    port.bind(0, 32, 17, epdcsim::Simulation::kHdcLine, kW, kH);
    std::vector<uint8_t> fb = framebuffer();
    runSequence(port, code, wf, fb);
    // A 16 x 4 black patch at (40, 30).
    std::vector<uint8_t> patch(16 * 4 / 2, 0x00);
    epdc_rect area{40, 30, 16, 4};
    ASSERT_EQ(s1d13524_load_image_fb(&port.epdc, patch.data(), &area, uint32_t(patch.size())), 0);
    // runSequence left the controller in standby with the panel supply off. Both must be switched
    // on before this partial update.
    ASSERT_EQ(epson_epdc_set_power(&port.epdc, S1D135XX_POWER_RUN), 0);
    ASSERT_EQ(s1d135xx_set_epd_power(&port.ctx, true), 0);
    ASSERT_EQ(s1d135xx_update(&port.ctx, 3, &area, true, true), 0);
    ASSERT_EQ(s1d135xx_wait_update_end(&port.ctx), 0);
    // (40,30) and (55,33) are the patch corners. (56,33) and (40,34) lie just outside it and must
    // keep the framebuffer's levels.
    EXPECT_EQ(c.panelPixel(40, 30), 0);
    EXPECT_EQ(c.panelPixel(55, 33), 0);
    EXPECT_EQ(c.panelPixel(56, 33), levelAt(fb, 56, 33));
    EXPECT_EQ(c.panelPixel(40, 34), levelAt(fb, 40, 34));
    ASSERT_EQ(c.updates().size(), 3u);
    EXPECT_TRUE(c.updates()[2].partial);
    EXPECT_EQ(c.updates()[2].x, 40u);
}

TEST_F(SequenceTest, UpdateWithoutPanelSupplyChangesNothing) {
    epdcsim::Controller& c = sim.addBoardController(0, cfg);
    interfaces = std::make_unique<epdc_interfaces>(&gpio, nullptr);
    ASSERT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
    port.bind(0, 32, 17, epdcsim::Simulation::kHdcLine, kW, kH);
    std::vector<uint8_t> fb = framebuffer();
    runSequence(port, code, wf, fb);
    std::vector<uint8_t> before = c.panel();
    ASSERT_EQ(s1d13524_fill(&port.epdc, nullptr, 0x00), 0);
    ASSERT_EQ(epson_epdc_set_power(&port.epdc, S1D135XX_POWER_RUN), 0);
    // The panel supply is still off here. The call returns 0, but the controller rejects the
    // update and the panel keeps its picture.
    ASSERT_EQ(s1d135xx_update(&port.ctx, 2, nullptr, false, true), 0);
    EXPECT_EQ(c.panel(), before);
    EXPECT_EQ(c.rejectedUpdates(), 1u);
}

// Collects every bridge interface reported by the callback. Tests clear it before each powerUp.
std::vector<epdc_interface*> bridges;
void onSequenceBridge(epdc_interface* iface) { bridges.push_back(iface); }

TEST_F(SequenceTest, BridgePort) {
    epdcsim::Controller& c = sim.addBridgeController(40711, cfg);
    bridges.clear();
    interfaces = std::make_unique<epdc_interfaces>(&gpio, onSequenceBridge);
    interfaces->powerUp();
    ASSERT_EQ(bridges.size(), 1u);
    epdc_interface* b = bridges[0];
    // The bridge supplies its own reset and HDC pins.
    port.bind(b->id(), b->pinRst(), 255, b->pinHdc(), kW, kH);
    std::vector<uint8_t> fb = framebuffer();
    runSequence(port, code, wf, fb);
    checkController(c);
    expectPanelShows(c, fb);
    // After the sequence, the bridge can be re-initialised quickly by its id.
    EXPECT_TRUE(epdc_interfaces::reInitFast(b->id()));
}

TEST_F(SequenceTest, SupplyOffResetsTheControllerButNotThePanel) {
    epdcsim::Controller& c = sim.addBridgeController(40711, cfg);
    bridges.clear();
    interfaces = std::make_unique<epdc_interfaces>(&gpio, onSequenceBridge);
    interfaces->powerUp();
    ASSERT_EQ(bridges.size(), 1u);
    port.bind(bridges[0]->id(), 1, 255, 0, kW, kH);
    std::vector<uint8_t> fb = framebuffer();
    runSequence(port, code, wf, fb);
    interfaces->powerDown();
    // With the global supply off, the controller loses its instruction code but the panel keeps
    // its picture.
    gpio.enaEpdcPowerGlobal(false);
    EXPECT_FALSE(c.codeAccepted());
    expectPanelShows(c, fb);
    bridges.clear();
    interfaces->powerUp();  // the bridges sit on the switched supply
    EXPECT_TRUE(bridges.empty());
    gpio.enaEpdcPowerGlobal(true);
    interfaces->powerUp();
    // The bridge is reported again only after the global supply returns.
    EXPECT_EQ(bridges.size(), 1u);
}

} // namespace
