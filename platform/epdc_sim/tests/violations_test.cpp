// The simulated controller reports what a real one would not take: commands
// while busy or cut short, parameter values outside what it accepts, unknown
// commands and data words that no command expects.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "epdc_sim.h"

namespace {

// The host side of the wire: framed commands, data words and reads.
class Wire {
public:
    explicit Wire(epdcsim::Controller& c) : c_(c) {}
    void select() { c_.setSelected(true); }
    void deselect() { c_.setSelected(false); }
    // High byte first, as two byte exchanges.
    void word(uint16_t w) {
        c_.exchange(uint8_t(w >> 8));
        c_.exchange(uint8_t(w & 0xFF));
    }
    // One selection: the opcode goes with the data/command line low, the parameters with it high.
    void command(uint16_t opcode, std::initializer_list<uint16_t> params = {}) {
        select();
        c_.setHdc(false);
        word(opcode);
        c_.setHdc(true);
        for (uint16_t p : params) word(p);
        deselect();
    }
    void data(std::initializer_list<uint16_t> words) {
        select();
        for (uint16_t w : words) word(w);
        deselect();
    }
    // Sends opcode 0x0010 and the register number, then reads two words and returns the second;
    // the first is discarded.
    uint16_t readRegister(uint16_t reg) {
        select();
        c_.setHdc(false);
        word(0x0010);
        c_.setHdc(true);
        word(reg);
        read();
        const uint16_t value = read();
        deselect();
        return value;
    }

private:
    uint16_t read() {
        const uint8_t high = c_.exchange(0);
        // Shifts out zero bytes and assembles the reply high byte first.
        return uint16_t((high << 8) | c_.exchange(0));
    }
    epdcsim::Controller& c_;
};

// A 32 by 8 panel with no MAX17135 attached.
epdcsim::ControllerConfig small() {
    epdcsim::ControllerConfig cfg;
    cfg.width = 32;
    cfg.height = 8;
    cfg.withMax17135 = false;
    return cfg;
}

struct Case {
    const char* name;
    void (*send)(Wire&);
    // Exact texts in order; an empty list means the traffic must raise no violation.
    std::vector<std::string> expected;
};

const Case kCases[] = {
    {"clocks as the driver sets them",
     [](Wire& w) { w.command(0x0001, {0x340F, 0x0300, 0x1680, 0x1880}); },
     {}},
    {"clocks with another PLL value",
     [](Wire& w) { w.command(0x0001, {0x340F, 0x0301, 0x1680, 0x1880}); },
     {"command 0x0001: parameter 2 is 0x0301, the controller takes 0x0300"}},
    {"standby initialisation value", [](Wire& w) { w.command(0x0006, {0x0400}); },
     {"command 0x0006: parameter 1 is 0x0400, the controller takes 0x0500"}},
    {"controller mode values", [](Wire& w) { w.command(0x000E, {0x8200, 0x4003}); },
     {"command 0x000E: parameter 2 is 0x4003, the controller takes 0x4002"}},
    {"update mode word beyond the waveform id", [](Wire& w) { w.command(0x0033, {0x1200}); },
     {"command 0x0033: mode word 0x1200 has bits outside the waveform id"}},
    {"area update with a good mode word", [](Wire& w) { w.command(0x0036, {0x0300, 0, 0, 8, 8}); }, {}},
    {"image load mode word with undefined bits", [](Wire& w) { w.command(0x0020, {0x0040}); },
     {"command 0x0020: mode word 0x0040 has undefined bits"}},
    {"EPD power control value", [](Wire& w) { w.command(0x0011, {0x0230, 0x8003}); },
     {"EPD power control written 0x8003 (takes 0x8001 or 0x8002)"}},
    {"unknown command", [](Wire& w) { w.command(0x0099); }, {"unknown command 0x0099"}},
    {"command cut short",
     [](Wire& w) {
         // Only two of the parameters are sent, so the next command, 0x0023, cuts 0x0022 short and
         // is itself accepted.
         w.command(0x0022, {0x0000, 4});
         w.command(0x0023);
     },
     {"command 0x0022 cut short after 2 of 5 parameters"}},
    {"data outside any command, reported once per command",
     [](Wire& w) {
         // Three stray words over two selections with no command between them yield a single
         // report, naming only the first word.
         w.data({0x1234, 0x5678});
         w.data({0x9ABC});
     },
     {"data word 0x1234 outside any command"}},
    {"a zero word alone at the start of a selection is idle clocking", [](Wire& w) { w.data({0x0000}); }, {}},
    {"a zero word later in a selection is not",
     [](Wire& w) {
         w.command(0x0002);
         // 0x0001 is the reported stray word; the zero word that follows it raises no report of
         // its own.
         w.data({0x0001, 0x0000});
     },
     {"data word 0x0001 outside any command"}},
    {"host memory port without an image load", [](Wire& w) { w.command(0x0011, {0x0154, 0x1111, 0x2222}); },
     {"data word 0x1111 to the host memory port without an image load or burst write"}},
    {"burst write longer than announced",
     [](Wire& w) {
         w.command(0x001D, {0x0000, 0x0008, 1, 0});
         // The announced burst takes 0xAAAA, so only 0xBBBB is reported.
         w.command(0x0011, {0x0154, 0xAAAA, 0xBBBB});
     },
     {"data word 0xBBBB beyond the length of the burst write"}},
};

// Each case gets a fresh controller, so no violation carries over from the case before.
TEST(ControllerViolations, EachKindIsReportedWithItsText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        epdcsim::ControllerConfig cfg = small();
        cfg.busyPolls = 0;  // busy periods are the next test's subject
        epdcsim::Controller controller(cfg);
        Wire wire(controller);
        c.send(wire);
        EXPECT_EQ(controller.violations(), c.expected);
    }
}

TEST(ControllerViolations, CommandWhileBusyButStatusReadsAreFine) {
    epdcsim::ControllerConfig cfg = small();
    cfg.busyPolls = 2;
    epdcsim::Controller controller(cfg);
    Wire wire(controller);
    wire.command(0x0001, {0x340F, 0x0300, 0x1680, 0x1880});
    // Reading the status register while busy is itself no violation; only the next command is.
    EXPECT_NE(wire.readRegister(0x000A) & 0x0020, 0);  // busy: the host polls
    wire.command(0x0002);                               // without waiting for idle
    EXPECT_EQ(controller.violations(), std::vector<std::string>{"command 0x0002 sent while busy"});

    // Polled until idle, the next command is fine.
    EXPECT_EQ(controller.takeViolations().size(), 1u);
    // Polling until the busy bit clears; each status read counts toward the end of the busy
    // period.
    while (wire.readRegister(0x000A) & 0x0020) {
    }
    wire.command(0x0004);
    // takeViolations emptied the list above, so this shows 0x0004 raised nothing.
    EXPECT_TRUE(controller.violations().empty());
}

TEST(ControllerViolations, KeptAcrossResetsAndCapped) {
    epdcsim::Controller controller(small());
    Wire wire(controller);
    // Seventy unknown commands give seventy violations; the reset cycle afterwards must not clear
    // them.
    for (int i = 0; i < 70; ++i) wire.command(0x0099);
    controller.setResetAsserted(true);
    controller.setResetAsserted(false);
    const std::vector<std::string> v = controller.takeViolations();
    // 64 kept texts plus one summary line for the 6 beyond them.
    ASSERT_EQ(v.size(), 65u);
    EXPECT_EQ(v.back(), "... and 6 more");
    EXPECT_TRUE(controller.violations().empty());
}

} // namespace
