// Two e-paper panels on simulated hardware - a 10.7" panel on the board's SPI
// port and a 13.3" panel behind a USB bridge - get a PNG picture through the
// panel port manager's whole update run, and the pictures the simulated
// panels then show are written as PNG files.
//
//   panel_demo <output directory> [picture.png]
//
// Without a picture the demo draws one (output directory/input.png).
#include <cstdio>
#include <string>
#include <vector>

#include "epdc_common.h"
#include "epdc_sim.h"
#include "kt/tFile.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "tEpdControl.h"
#include "tImage.h"
#include "tImagePng.h"

namespace {

constexpr long long kBridgeSerial = 20250;
constexpr unsigned kBoardPort = 0;
constexpr unsigned kBridgePort = 1;
constexpr signed char kTemperature = 22;

struct DemoPanel {
    unsigned port;
    teEpdcType type;
    const char* codeDir;
    unsigned width, height;
};
const DemoPanel kPanels[] = {
    {kBoardPort, EPDC_TYPE_PL_107T11, "PL107T11", 1280, 960},
    {kBridgePort, EPDC_TYPE_EINK_ES133UT1, "ES133UT1", 1600, 1200},
};

void printLine(const char* line) { std::printf("epdc: %s\n", line); }

int portOfBridge(long long serial) { return serial == kBridgeSerial ? int(kBridgePort) : -1; }

tString noParameter(const char*) { return tString(); }

int vcomOf(unsigned char) { return 4200; }

// The simulated controllers take any instruction code and waveform library;
// the demo gives them a file of each, as the device keeps them.
bool writePanelFiles(const std::string& panelDir, std::string& waveform) {
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    for (const DemoPanel& p : kPanels) {
        const std::string dir = panelDir + "/epson/ecode/" + p.codeDir;
        if (!tFileInfo::makeDirectories(dir.c_str())) return false;
        if (!tFile::writeFileAtomic((dir + "/S1D13524.bin").c_str(), bytes.data(), bytes.size())) return false;
    }
    waveform = panelDir + "/panel.wbf";
    return tFile::writeFileAtomic(waveform.c_str(), bytes.data(), bytes.size());
}

// A 4:3 picture with grey ramps, shapes, colours and a QR code.
bool drawPicture(const std::string& path) {
    tImage img(1600, 1200);
    img.setWhite();
    for (unsigned y = 80; y < 280; ++y)
        for (unsigned x = 80; x < 1520; ++x) img.setPixelGray(x, y, uint8_t((x - 80) * 255 / 1439));
    for (unsigned k = 0; k < 16; ++k) img.setColorToArea(80 + int(k) * 90, 300, 90, 120, 0xFF000000u + (k * 17) * 0x010101u);
    img.setColorToArea(80, 460, 400, 300, 0xFFD02020u);
    img.setColorToArea(520, 460, 400, 300, 0xFF20A040u);
    img.setColorToArea(960, 460, 400, 300, 0xFF2040C0u);
    for (int r = 32; r <= 160; r += 32) img.circle(1360, 960, r, 0xFF000000u);
    img.DrawRect(20, 20, 1560, 1160, 0xFF000000u);
    img.DrawLine(80, 1120, 700, 800, 0xFF000000u);
    img.qrCode(760, 800, 320, "ovra e-paper panel demo");
    return img.savePng(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <output directory> [picture.png]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    if (!tFileInfo::makeDirectories(out.c_str())) {
        std::fprintf(stderr, "panel_demo: cannot create %s\n", out.c_str());
        return 1;
    }
    std::string waveform;
    if (!writePanelFiles(out + "/panels", waveform) || !tFileInfo::makeDirectories((out + "/fbc").c_str())) {
        std::fprintf(stderr, "panel_demo: cannot write the panel files under %s\n", out.c_str());
        return 1;
    }
    std::string input = argc == 3 ? argv[2] : out + "/input.png";
    if (argc == 2 && !drawPicture(input)) {
        std::fprintf(stderr, "panel_demo: cannot write %s\n", input.c_str());
        return 1;
    }
    tImage picture;
    if (!picture.load(input, "panel_demo", false) || picture.width() == 0) {
        std::fprintf(stderr, "panel_demo: cannot load the picture %s\n", input.c_str());
        return 1;
    }

    // The demo runs on the simulated board: a controller on its SPI bus and
    // one behind a bridge on its USB.
    sim::Board board;
    epdcsim::Simulation sim(board);
    std::vector<epdcsim::Controller*> controllers;
    for (const DemoPanel& p : kPanels) {
        epdcsim::ControllerConfig cfg;
        cfg.width = p.width;
        cfg.height = p.height;
        controllers.push_back(p.port == kBridgePort ? &sim.addBridgeController(kBridgeSerial, cfg)
                                                    : &sim.addBoardController(17 + p.port, 32 + p.port, cfg));
    }
    // The simulated supply and bridges need no time to settle.
    epdc_changeTiming(EPDC_TIMING_DELAY_AFTER_ERROR, 50);
    epdc_changeTiming(EPDC_TIMING_WAIT_FOR_INTERFACES, 50);

    pk_gpio gpio;
    tEpdControl control(&gpio, false, out + "/fbc", portOfBridge, noParameter);
    control.registerNotificationHandler(printLine, nullptr);
    control.setSpi(sim.spidevPath(), 24000000);
    for (const DemoPanel& p : kPanels) {
        control.addEpdcController(p.type, static_cast<unsigned char>(p.port), 0, 0, out + "/panels", vcomOf, nullptr,
                                  nullptr);
        control.setWaveformFile(static_cast<unsigned char>(p.port), waveform, 0, -1);
    }

    // Each panel gets the picture scaled to it, in grey, dithered to 16 levels.
    for (const DemoPanel& p : kPanels) {
        tImage scaled;
        scaled.init(p.width, p.height, 3);
        picture.resize(&scaled, false);
        scaled.convertToGrayscale(false);
        scaled.ditherAtkinson(tImage::LEVEL_GREY16);
        if (!control.assignPortData(static_cast<unsigned char>(p.port), &scaled, kTemperature, nullptr, false, 0, 0,
                                    int(p.width), int(p.height), 0, false)) {
            std::fprintf(stderr, "panel_demo: port %u refused the picture\n", p.port);
            return 1;
        }
    }

    tStringList errors;
    const bool ok = control.run(0, &errors, false, false, false, false, 0, false);
    for (const tString& e : errors) std::fprintf(stderr, "panel_demo: %s\n", e.c_str());
    const std::vector<std::string> violations = sim.violations();
    for (const std::string& v : violations) std::fprintf(stderr, "panel_demo: protocol violation: %s\n", v.c_str());
    if (!ok || !violations.empty()) {
        std::fprintf(stderr, "panel_demo: the update failed\n");
        return 1;
    }
    for (size_t i = 0; i < controllers.size(); ++i) {
        const std::string file = out + "/panel" + std::to_string(kPanels[i].port) + ".png";
        const epdcsim::Controller& c = *controllers[i];
        if (!png_saveGrey(file.c_str(), c.panelGrey().data(), c.width(), c.height())) {
            std::fprintf(stderr, "panel_demo: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("panel_demo: port %u (%ux%u, %s) shows %s\n", kPanels[i].port, kPanels[i].width,
                    kPanels[i].height, kPanels[i].port == kBridgePort ? "USB bridge" : "board SPI", file.c_str());
    }
    return 0;
}
