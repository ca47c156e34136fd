// pk_gpio on the simulated board: outputs reach what is wired to the line
// (LEDs, heating, the supplies), inputs (keys) are read from it.
#include <gtest/gtest.h>

#include <functional>

#include "pk_gpio.h"
#include "sim/board.h"
#include "testsupport/log_capture.h"

namespace {

// Records every level the board reports for the line it is attached to.
struct Led : sim::LineListener {
    std::vector<bool> levels;
    void lineChanged(unsigned, bool level) override { levels.push_back(level); }
};

TEST(PkGpioOnBoard, OutputsReachTheLineAndInputsAreRead) {
    sim::Board board;
    auto led = std::make_shared<Led>();
    board.attachLine(40, led);
    pk_gpio gpio;
    EXPECT_TRUE(gpio.set(40, 0));
    EXPECT_TRUE(gpio.set(40, 7));  // any non-zero value drives the line high
    // The first entry comes before either set; the two sets add false and true.
    EXPECT_EQ(led->levels, (std::vector<bool>{true, false, true}));

    EXPECT_TRUE(gpio.get(41));  // an open input is pulled up
    board.setLine(41, false);   // a key pressed
    EXPECT_FALSE(gpio.get(41));
}

TEST(PkGpioOnBoard, EpaperSupplyIsItsLine) {
    sim::Board board;
    // Only two events are expected, so constructing pk_gpio drives no line.
    board.setLineTracing(true);
    pk_gpio gpio;
    EXPECT_TRUE(gpio.enaEpdcPowerGlobal(false));
    EXPECT_FALSE(board.line(pk_gpio::kEpdcPowerLine));
    EXPECT_TRUE(gpio.enaEpdcPowerGlobal(true));
    const std::vector<sim::LineEvent> ev = board.lineEvents();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].line, pk_gpio::kEpdcPowerLine);
    EXPECT_FALSE(ev[0].level);
    EXPECT_TRUE(ev[1].level);
}

TEST(PkGpioOnBoard, InitSwitchesEveryOutputOff) {
    sim::Board board;  // unset lines read 1: every supply looks on
    pk_gpio gpio(false, 5);
    const pk_gpio::Lines& n = gpio.lines();
    // init must succeed on the board, where every output is driven low without sysfs.
    ASSERT_TRUE(gpio.init());
    for (unsigned line : {n.usbHub, n.miniPciExpress, n.mobileWakeup, n.heating12V, n.heating230V, n.audioAmplifier,
                          n.audioAmplifierUnmute, n.userLed[0], n.userLed[3], n.heartbeatLed}) {
        EXPECT_FALSE(board.line(line)) << "line " << line;
    }
    EXPECT_TRUE(board.line(n.key0));  // an input is left alone
}

// Each switch drives its own line and answers the level read back.
TEST(PkGpioOnBoard, SwitchesDriveTheirLinesAndReadBack) {
    struct Case {
        const char* name;
        // A pointer to member, so each case finds its line in whatever table the object uses.
        unsigned pk_gpio::Lines::*line;
        std::function<bool(pk_gpio&, bool)> sw;
        std::function<bool(pk_gpio&)> get;
    };
    const Case cases[] = {
        {"usb hub", &pk_gpio::Lines::usbHub, [](pk_gpio& g, bool on) { return g.usbHubEna(on); },
         [](pk_gpio& g) { return g.get_usbHubEna(); }},
        {"modem supply", &pk_gpio::Lines::miniPciExpress,
         [](pk_gpio& g, bool on) { return g.miniPciExpressEnable(on); },
         [](pk_gpio& g) { return g.get_miniPciExpressEnable(); }},
        {"modem wake", &pk_gpio::Lines::mobileWakeup, [](pk_gpio& g, bool on) { return g.mobileWakeupEna(on); },
         [](pk_gpio& g) { return g.get_mobileWakeupEna(); }},
        {"amplifier", &pk_gpio::Lines::audioAmplifier, [](pk_gpio& g, bool on) { return g.audioAmplifierEna(on); },
         [](pk_gpio& g) { return g.get_audioAmplifierEna(); }},
        {"unmute", &pk_gpio::Lines::audioAmplifierUnmute,
         [](pk_gpio& g, bool on) { return g.audioAmplifierUnmuteEna(on); },
         [](pk_gpio& g) { return g.get_audioAmplifierUnmuteEna(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board for each case keeps earlier cases' events out, and tracing starts after
        // init so init's writes are not counted.
        sim::Board board;
        pk_gpio gpio(false, 5);
        ASSERT_TRUE(gpio.init());
        const unsigned line = gpio.lines().*c.line;
        board.setLineTracing(true);
        EXPECT_TRUE(c.sw(gpio, true));
        EXPECT_TRUE(board.line(line));
        EXPECT_TRUE(c.get(gpio));
        // The switch answers the level read back, so switching off answers false.
        EXPECT_FALSE(c.sw(gpio, false));
        EXPECT_FALSE(c.get(gpio));
        const std::vector<sim::LineEvent> ev = board.lineEvents();
        ASSERT_EQ(ev.size(), 2u);  // no other line moved
        EXPECT_EQ(ev[0].line, line);
        EXPECT_EQ(ev[1].line, line);
    }
}

TEST(PkGpioOnBoard, HeatingSwitchesBothSupplies) {
    sim::Board board;
    pk_gpio gpio(false, 5);
    const pk_gpio::Lines& n = gpio.lines();
    // heating_enable answers whether both writes worked, not the levels, so it is true for every
    // combination.
    EXPECT_TRUE(gpio.heating_enable(true, false));
    EXPECT_TRUE(board.line(n.heating12V));
    EXPECT_FALSE(board.line(n.heating230V));
    EXPECT_TRUE(gpio.heating_enable(false, true));
    EXPECT_FALSE(board.line(n.heating12V));
    EXPECT_TRUE(board.line(n.heating230V));
    EXPECT_TRUE(gpio.heating_enable(false, false));
    EXPECT_FALSE(board.line(n.heating230V));
}

TEST(PkGpioOnBoard, UserLedsAndHeartbeat) {
    sim::Board board;
    pk_gpio gpio(false, 5);
    const pk_gpio::Lines& n = gpio.lines();
    ASSERT_TRUE(gpio.init());
    EXPECT_TRUE(gpio.setUserLed(2, true));
    EXPECT_TRUE(board.line(n.userLed[2]));
    EXPECT_FALSE(board.line(n.userLed[1]));
    EXPECT_FALSE(gpio.setUserLed(pk_gpio::kUserLeds, true));  // there is no fifth LED

    auto heartbeat = std::make_shared<Led>();
    board.attachLine(n.heartbeatLed, heartbeat);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(gpio.triggerHeartbeat());
    // The first entry is the line as attached, low after init; the four triggers then alternate,
    // starting high because init reset the count.
    EXPECT_EQ(heartbeat->levels, (std::vector<bool>{false, true, false, true, false}));
}

TEST(PkGpioOnBoard, RevisionSelectsTheLines) {
    const pk_gpio::Lines& early = pk_gpio::linesOfRevision(2);
    const pk_gpio::Lines& current = pk_gpio::linesOfRevision(3);
    EXPECT_NE(early.key0, current.key0);
    EXPECT_NE(early.userLed[0], current.userLed[0]);
    EXPECT_EQ(&pk_gpio::linesOfRevision(-1), &current);  // unknown: the latest
    EXPECT_EQ(&pk_gpio::linesOfRevision(99), &current);

    sim::Board board;
    // Revision 1 picks the early table, so user LED 0 drives the early line.
    pk_gpio gpio(false, 1);
    EXPECT_TRUE(gpio.setUserLed(0, true));
    EXPECT_TRUE(board.line(early.userLed[0]));
    board.setLine(current.userLed[0], false);
    EXPECT_FALSE(board.line(current.userLed[0]));  // untouched by the early board's object
}

TEST(PkGpioOnBoard, KeyZeroIsPressedWhileItsLineIsLow) {
    sim::Board board;
    pk_gpio gpio(false, 5);
    const unsigned key = gpio.lines().key0;
    EXPECT_FALSE(gpio.key0Pressed(10));
    board.setLine(key, false);
    EXPECT_TRUE(gpio.key0Pressed(10));
    // A sample count of zero still takes one reading.
    EXPECT_TRUE(gpio.key0Pressed(0));  // at least one reading
    board.setLine(key, true);
    // One high reading is enough to answer not pressed.
    EXPECT_FALSE(gpio.key0Pressed(1));
}

TEST(PkGpioOnBoard, TraceLogsEverySwitch) {
    sim::Board board;
    testsupport::LogCapture log;
    pk_gpio quiet(false, 5);
    quiet.usbHubEna(true);
    EXPECT_TRUE(log.lines().empty());
    pk_gpio traced(true, 5);
    traced.usbHubEna(false);
    traced.triggerHeartbeat();
    // Only the traced usb hub switch logs; the quiet object and the heartbeat add nothing.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("gpio: usb hub off"));
}

} // namespace
