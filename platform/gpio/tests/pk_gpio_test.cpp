// pk_gpio on the simulated board: outputs reach what is wired to the line
// (LEDs, heating, the e-paper supply), inputs (keys) are read from it.
#include <gtest/gtest.h>

#include "pk_gpio.h"
#include "sim/board.h"

namespace {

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
    EXPECT_EQ(led->levels, (std::vector<bool>{true, false, true}));

    EXPECT_TRUE(gpio.get(41));  // an open input is pulled up
    board.setLine(41, false);   // a key pressed
    EXPECT_FALSE(gpio.get(41));
}

TEST(PkGpioOnBoard, EpaperSupplyIsItsLine) {
    sim::Board board;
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

} // namespace
