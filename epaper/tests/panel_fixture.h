#pragma once
// Panels on simulated hardware: a simulated S1D13524 with a MAX17135 on its
// I2C bus behind the board SPI port, reached through the real transports,
// with instruction code and waveform files in a temporary directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "epdc_common.h"
#include "epdc_interface.h"
#include "epdc_panels.h"
#include "epdc_sim.h"
#include "epdc_sim_i2c.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "pk_gpio.h"
#include "pl_hv_pmic.h"
#include "pl_wflib.h"
#include "sim_fixture.h"
#include "tImage.h"

namespace panel_test {

using namespace inkpanel_test;

// Resolution and board lines of a panel type (port 0 on the board).
struct PanelKind {
    int type;
    unsigned width, height;
    unsigned resetLine;
    bool mirrored;
    bool colour;
};

inline const std::vector<PanelKind>& epsonKinds() {
    static const std::vector<PanelKind> kinds = {
        {1, 1280, 960, 32, false, false}, {2, 1600, 1200, 9, false, false}, {3, 1280, 960, 32, false, false},
        {5, 1440, 640, 9, true, false},   {6, 1280, 960, 9, false, false},  {7, 1440, 640, 9, true, true},
    };
    return kinds;
}

inline int vcomOf(unsigned char) { return 5000; }

// Values handed to the program's panel-data and waveform callbacks.
struct CallbackLog {
    int panelDataCalls = 0;
    int panelVcom = 0;
    std::string displayId;
    int waveformCalls = 0;
    std::string waveformPath;
    std::string waveformAnswer;
    std::string partialUpdate;  // value of "epdcAreaPartUpdate"
};
inline CallbackLog& callbacks() {
    static CallbackLog c;
    return c;
}
inline void onPanelData(unsigned char, int vcom, const tString& id) {
    ++callbacks().panelDataCalls;
    callbacks().panelVcom = vcom;
    callbacks().displayId = id;
}
inline tString onWaveform(unsigned char, tString file) {
    ++callbacks().waveformCalls;
    callbacks().waveformPath = file;
    return callbacks().waveformAnswer;
}
inline tString paramByName(const char* name) {
    if (name && std::string(name) == "epdcAreaPartUpdate") return callbacks().partialUpdate;
    return tString();
}

inline std::unique_ptr<epd_cntrl_epson> makePanel(int type, const std::string& codeDir) {
    const unsigned char reset = (type == 1 || type == 3) ? 32 : 9;
    switch (type) {
    case 1: return std::make_unique<epd_cntrl_epson_PL_107T11>(0, 17, reset, 22, 0, codeDir, true, vcomOf, paramByName);
    case 2:
        return std::make_unique<epd_cntrl_eposn_EINK_ES133UT1>(0, 17, reset, 22, 0, codeDir, true, vcomOf, paramByName);
    case 3: return std::make_unique<epd_cntrl_epson_PL_107T4>(0, 17, reset, 22, 0, codeDir, true, vcomOf, paramByName);
    case 5:
        return std::make_unique<epd_cntrl_eposn_EINK_ED312TT1>(0, 17, reset, 22, 0, codeDir, true, vcomOf, paramByName);
    case 6:
        return std::make_unique<epd_cntrl_epson_PL_107T3>(0, 17, reset, 22, 0, codeDir, true, vcomOf, onPanelData,
                                                          onWaveform, paramByName);
    case 7:
        return std::make_unique<epd_cntrl_eposn_EINK_EC312TT2>(0, 17, reset, 22, 0, codeDir, true, vcomOf, paramByName);
    default: return nullptr;
    }
}

// An image with a grey ramp, a black bar and a few colours, so that
// orientation, levels and colour channels all show.
inline std::unique_ptr<tImage> testPicture(unsigned w, unsigned h, unsigned seed = 0) {
    auto img = std::make_unique<tImage>();
    img->init(w, h, 3);
    uint32_t* px = img->pixels();
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const unsigned level = ((x + seed) * 16 / (w ? w : 1)) & 15;
            uint32_t c = 0xFF000000u | (level * 17) * 0x010101u;
            if (y < h / 8) c = 0xFF000000u;                                   // black band at the top
            if (y >= h / 2 && y < h / 2 + 4 && x < w / 3) c = 0xFFE04010u;  // a colour mark
            px[size_t(y) * w + x] = c;
        }
    }
    return img;
}

// True when the simulated panel shows exactly the framebuffer's content: pixel
// i of the framebuffer (x + y * width) is the low nibble of byte i / 2 when
// i is even, the high nibble when it is odd.
inline ::testing::AssertionResult showsContent(const epdcsim::Controller& c, const epdc_framebuffer& fb) {
    const unsigned w = fb.fb_width(), h = fb.fb_height();
    if (c.width() != w || c.height() != h || fb.fbByteCount() < (size_t(w) * h + 1) / 2)
        return ::testing::AssertionFailure() << "sizes differ";
    const std::vector<uint8_t> shown = c.panel();
    const unsigned char* bytes = fb.buf();
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const unsigned level = (i & 1) ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
        if (shown[i] != level)
            return ::testing::AssertionFailure() << "pixel " << i % w << "," << i / w << " shows " << int(shown[i])
                                                 << ", framebuffer " << level;
    }
    return ::testing::AssertionSuccess();
}

class PanelRig : public ::testing::Test {
protected:
    void SetUp() override {
        logLines().clear();
        callbacks() = CallbackLog();
        epdc_err_clearErrorList();
        epdc_log_init(collectLog, nullptr);
        codeDir = dir.dir("ecode");
        code = dir.file("ecode/S1D13524_code.bin", patternBytes(3001, 5));
        waveformBytes = patternBytes(2048, 6);
        waveform = dir.file("panel.wbf", waveformBytes);
    }
    void TearDown() override {
        panel.reset();
        interfaces.reset();
        epdc_log_init(nullptr, nullptr);
        epdc_err_clearErrorList();
        expectNoViolations(sim);
    }

    // A simulated controller for the kind on the board port 0 and its panel class.
    epdcsim::Controller& attach(const PanelKind& kind) {
        epdcsim::ControllerConfig cfg;
        cfg.width = kind.width;
        cfg.height = kind.height;
        controller = &sim.addBoardController(17, kind.resetLine, cfg);
        pmic = std::make_shared<epdcsim::Max17135>();
        controller->attachI2c(MAX17135_I2C_ADDRESS, pmic);
        interfaces = std::make_unique<epdc_interfaces>(&gpio, nullptr);
        EXPECT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
        panel = makePanel(kind.type, codeDir);
        panel->setWaveformFile(waveform, 0, -1);
        return *controller;
    }

    // Clear and show what is assigned, as the port manager does.
    bool clearAndShow(bool clear = true) {
        if (clear) {
            if (!panel->initClear_stage_1() || !panel->clear_psu_on() || !panel->clear_psu_off(nullptr, false))
                return false;
        }
        return panel->transferImage(false) && panel->showImage_psu_on() &&
               panel->showImage_psu_off(nullptr, false, false);
    }

    // True when the simulated panel shows exactly the framebuffer's content.
    ::testing::AssertionResult panelShowsFramebuffer() {
        return showsContent(*controller, *panel->mainFramebuffer());
    }

    kt::ScopedManualClock clock;
    sim::Board simBoard;
    epdcsim::Simulation sim{simBoard};
    pk_gpio gpio;
    TempDir dir;
    std::string codeDir, code, waveform;
    std::vector<uint8_t> waveformBytes;
    std::unique_ptr<epdc_interfaces> interfaces;
    epdcsim::Controller* controller = nullptr;
    std::shared_ptr<epdcsim::Max17135> pmic;
    std::unique_ptr<epd_cntrl_epson> panel;
};

} // namespace panel_test
