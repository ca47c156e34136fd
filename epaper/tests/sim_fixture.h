#pragma once
// Command-layer records wired to a simulated controller on the board SPI
// port (transport id 0) or behind a simulated USB bridge.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "epdc_interface.h"
#include "epdc_sim.h"
#include "kt/clock.h"
#include "pk_gpio.h"
#include "s1d135xx.h"

namespace inkpanel_test {

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void collectLog(const char* line) { logLines().emplace_back(line); }

inline size_t countLines(const std::string& part) {
    size_t n = 0;
    for (const std::string& l : logLines())
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

inline std::vector<unsigned short> errorList() {
    std::vector<unsigned short> codes;
    unsigned short code = 0;
    for (unsigned i = 0; epdc_err_getError(i, &code); ++i) codes.push_back(code);
    return codes;
}

// A temporary directory removed with its files at the end of the test.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/inkpanel-XXXXXX";
        const char* d = mkdtemp(pattern);
        path_ = d ? d : "/tmp";
    }
    ~TempDir() {
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(path_.c_str());
    }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string p = path_ + "/" + name;
        FILE* f = fopen(p.c_str(), "wb");
        if (f) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        files_.push_back(p);
        return p;
    }
    std::string name(const std::string& n) {
        files_.push_back(path_ + "/" + n);
        return path_ + "/" + n;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

inline std::vector<uint8_t> patternBytes(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = uint8_t(x >> 16);
    }
    return v;
}

// The records the controller driver keeps for one port.
struct PortRecords {
    s1d135xx_pins pins{};
    epdc_platform platform{};
    s1d135xx_ctx ctx{};
    epdc_ctrl epdc{};
    rc_file wflibFile = nullptr;

    void bind(unsigned char transport, uint32_t reset, uint32_t cs, uint32_t hdc, unsigned width, unsigned height) {
        pins = s1d135xx_pins{reset, cs, S1D135XX_PIN_NONE, hdc};
        platform = epdc_platform{};
        platform.gpio_get = epdc_interfaces::getGpio;
        platform.gpio_set = epdc_interfaces::setGpio;
        platform.port = transport;
        ctx = s1d135xx_ctx{};
        ctx.pins = &pins;
        ctx.platform = &platform;
        ctx.statusMask = 0x0020;
        ctx.statusIdleValue = 0;
        ctx.port = transport;
        ctx.temperature = -127;
        ctx.xres = width;
        ctx.yres = height;
        ctx.spiPort = transport;
        ctx.readWord = epdc_interfaces::readSpi;
        ctx.writeWord = epdc_interfaces::writeSpi;
        ctx.writeWords = epdc_interfaces::writeSpiBuf;
        epdc = epdc_ctrl{};
        epdc.set_power = epson_epdc_set_power;
        epdc.wf_table = epson_epdc_wf_table_s1d13524;
        epdc.data = &ctx;
        epdc.manual_temp = 25;
        platform.epdc = &epdc;
    }
    ~PortRecords() { f_close(&wflibFile); }
};

class SimTest : public ::testing::Test {
protected:
    static constexpr unsigned kWidth = 64;
    static constexpr unsigned kHeight = 32;

    void SetUp() override {
        logLines().clear();
        epdc_err_clearErrorList();
        epdc_log_init(collectLog, nullptr);
        epdcsim::ControllerConfig cfg;
        cfg.width = kWidth;
        cfg.height = kHeight;
        board = &sim.addBoardController(0, cfg);
        interfaces.reset(new epdc_interfaces(&gpio, nullptr));
        ASSERT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
        port.bind(0, 32, 17, epdcsim::Simulation::kHdcLine, kWidth, kHeight);
    }

    void TearDown() override {
        interfaces.reset();
        epdc_log_init(nullptr, nullptr);
        epdc_err_clearErrorList();
    }

    // Only what the controller received as words, without selects.
    std::vector<epdcsim::WireEvent> words() const {
        std::vector<epdcsim::WireEvent> out;
        for (const auto& e : board->trace())
            if (e.kind == epdcsim::WireEvent::Command || e.kind == epdcsim::WireEvent::Data) out.push_back(e);
        return out;
    }

    kt::ScopedManualClock clock;
    epdcsim::Simulation sim;
    pk_gpio gpio;
    std::unique_ptr<epdc_interfaces> interfaces;
    epdcsim::Controller* board = nullptr;
    PortRecords port;
};

} // namespace inkpanel_test
