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
#include "sim/board.h"
#include "test_support.h"

namespace inkpanel_test {

// Fails the test with each protocol violation the simulated controllers saw.
inline void expectNoViolations(const epdcsim::Simulation& sim) {
    for (const std::string& v : sim.violations()) ADD_FAILURE() << "protocol violation: " << v;
}

// The records point at each other (ctx at pins and platform, epdc at ctx, platform back at epdc),
// so an object must stay in place after bind; each bind rebuilds every record from scratch.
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
    // Closes any waveform library file a test left open through wflibFile.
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
        // Transport id 0 here matches the port given to bind, so every SPI and GPIO call of the
        // records routes to the board side.
        board = &sim.addBoardController(0, cfg);
        interfaces = std::make_unique<epdc_interfaces>(&gpio, nullptr);
        ASSERT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
        port.bind(0, 32, 17, epdcsim::Simulation::kHdcLine, kWidth, kHeight);
    }

    void TearDown() override {
        // Destroying the owner clears the routing instance, so no later routing call reaches this
        // fixture's transports.
        interfaces.reset();
        epdc_log_init(nullptr, nullptr);
        epdc_err_clearErrorList();
        expectNoViolations(sim);
    }

    // Only what the controller received as words, without selects.
    std::vector<epdcsim::WireEvent> words() const {
        std::vector<epdcsim::WireEvent> out;
        for (const auto& e : board->trace())
            if (e.kind == epdcsim::WireEvent::Command || e.kind == epdcsim::WireEvent::Data) out.push_back(e);
        return out;
    }

    // Members are destroyed in reverse order: interfaces goes before the gpio it borrows, and sim
    // before the simBoard it was built on.
    kt::ScopedManualClock clock;
    sim::Board simBoard;
    epdcsim::Simulation sim{simBoard};
    pk_gpio gpio;
    std::unique_ptr<epdc_interfaces> interfaces;
    epdcsim::Controller* board = nullptr;
    PortRecords port;
};

} // namespace inkpanel_test
