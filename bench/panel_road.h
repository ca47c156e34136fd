#pragma once
// The road of a picture onto a simulated 1600 x 1200 panel: PNG file
// loaded, converted to grey, dithered to 16 levels (Atkinson), assigned to
// the port and shown by the port manager's run (transfer through the board
// SPI transport into the simulated controller, update).  The first road of
// a Road also powers the panel up, initialises and clears it.  The
// simulated hardware's waits pass on a manual clock.
#include <memory>
#include <string>
#include <vector>

#include "epdc_common.h"
#include "epdc_sim.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "tEpdControl.h"
#include "tImage.h"

namespace bench {

constexpr unsigned kRoadWidth = 1600, kRoadHeight = 1200;

inline tString noRoadParameter(const char*) { return tString(); }
inline int roadVcom(unsigned char) { return 4200; }

class Road {
public:
    // dir: the directory of the controller's code and waveform files,
    // written there unless a Road before wrote them.
    Road(const std::string& dir, const std::string& picture) : picture_(picture) {
        std::vector<uint8_t> bytes(4096, 0x5A);
        const std::string code = dir + "/epson/ecode/ES133UT1";
        for (const std::string& file : {code + "/S1D13524.bin", dir + "/panel.wbf"})
            if (!tFileInfo::exists(file.c_str()) &&
                (!tFileInfo::makeDirectories(code.c_str()) ||
                 !tFile::writeFileAtomic(file.c_str(), bytes.data(), bytes.size())))
                return;
        epdcsim::ControllerConfig cfg;
        cfg.width = kRoadWidth;
        cfg.height = kRoadHeight;
        panel_ = &sim_.addBoardController(17, 9, cfg);
        control_ = std::make_unique<tEpdControl>(&gpio_, false, dir, nullptr, noRoadParameter);
        control_->setSpi(sim_.spidevPath(), 24000000);
        control_->addEpdcController(EPDC_TYPE_EINK_ES133UT1, 0, 0, 0, dir, roadVcom, nullptr, nullptr);
        control_->setWaveformFile(0, dir + "/panel.wbf", 0, -1);
        ready_ = true;
    }
    ~Road() { control_.reset(); }

    bool ready() const { return ready_; }
    size_t updates() const { return panel_ ? panel_->updates().size() : 0; }

    bool run() {
        tImage img;
        if (!ready_ || !img.loadPng(picture_, false) || img.width() != kRoadWidth) return false;
        img.convertToGrayscale(false);
        img.ditherAtkinson(tImage::LEVEL_GREY16);
        if (!control_->assignPortData(0, &img, 22, nullptr, false, 0, 0, int(kRoadWidth), int(kRoadHeight), 0, false))
            return false;
        tStringList errors;
        return control_->run(0, &errors, true, false, false, false, 0, true);
    }

private:
    std::string picture_;
    bool ready_ = false;
    kt::ScopedManualClock clock_;
    sim::Board board_;
    epdcsim::Simulation sim_{board_};
    epdcsim::Controller* panel_ = nullptr;
    pk_gpio gpio_;
    std::unique_ptr<tEpdControl> control_;
};

} // namespace bench
