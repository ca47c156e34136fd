// The line display driver and its SPI transport on the simulated board:
// rows drawn by the text-LCD library reach the simulated display through
// spidev and the latch line.
#include <gtest/gtest.h>

#include <linux/spi/spidev.h>

#include <memory>
#include <string>
#include <vector>

#include "dfi_log_capture.h"
#include "lcd/Mbgf00101002.h"
#include "lcd/pk_lcd.h"
#include "lcd/pk_spi.h"
#include "lcdsim/dot_matrix_lcd.h"
#include "sim/board.h"
#include "textpanel.h"

namespace {

constexpr const char* kSpi = "/dev/spidev1.0";
constexpr unsigned kChipSelect = 60;
constexpr unsigned kLatch = 61;

class LcdTest : public ::testing::Test {
protected:
    // The display is attached both as the SPI device and as the listener on the latch line, so it
    // sees the bytes and counts the latches.
    LcdTest() : display_(std::make_shared<lcdsim::DotMatrixLcd>()) {
        board_.attachSpi(kSpi, kChipSelect, display_);
        // The kernel's own chip select: held for the test.
        board_.setLine(kChipSelect, false);
        board_.attachLine(kLatch, display_);
    }

    // Runs at 1 MHz with bus address 8, row offset 0 and no byte callback. Sent bytes gather in
    // sent_, and the latch callback drives kLatch on the board.
    std::unique_ptr<pk_lcd> make(bool flip, const char* path = kSpi) {
        return std::make_unique<pk_lcd>(
            path, 1000000, [this](const uint8_t* d, size_t n) { sent_.insert(sent_.end(), d, d + n); },
            [this](bool level) { board_.setLine(kLatch, level); }, 8, nullptr, flip, 0);
    }

    // The dots of one column as the display shows them, by the documented
    // wiring of that column.
    std::string column(const uint16_t (&bits)[9]) const {
        // Top row first: '#' for a lit bit, '.' for a dark one.
        std::string dots;
        for (uint16_t n : bits) dots += display_->bit(n) ? '#' : '.';
        return dots;
    }

    DfiLogCapture log_;
    sim::Board board_;
    std::shared_ptr<lcdsim::DotMatrixLcd> display_;
    std::vector<uint8_t> sent_;
};

// The same documented wiring of columns 0 and 59 that the dot map test checks.
const uint16_t kColumn0[9] = {536, 551, 550, 549, 548, 547, 546, 545, 544};
const uint16_t kColumn59[9] = {13, 12, 11, 10, 9, 8, 23, 22, 21};

TEST_F(LcdTest, ARowIsDrawnSentOverSpiInMode1AndLatchedOnce) {
    auto lcd = make(false);
    EXPECT_TRUE(log_.contains("lcd : inited spi ('/dev/spidev1.0', 1000000Hz)"));
    EXPECT_TRUE(log_.contains("lcd : inited lcd library"));
    EXPECT_TRUE(log_.contains("lcd : start up"));
    EXPECT_TRUE(log_.contains("lcd : inited"));
    // Mode and speed on the board confirm that init's ioctls reached the device.
    EXPECT_EQ(SPI_MODE_1, board_.spiStats(kSpi).mode);
    EXPECT_EQ(1000000u, board_.spiStats(kSpi).speedHz);

    ASSERT_TRUE(lcd->writeRowToLcd("4", "Hbf", "5"));
    EXPECT_EQ(1u, display_->latches());
    // A flush sends the whole 70-byte image and latches it once.
    EXPECT_EQ(70u, board_.spiStats(kSpi).bytes);
    EXPECT_EQ(0, display_->shown()[0]);
    // The glyph "4" starts at column 0: its left column is lit in glyph rows
    // 3 and 4, one row down on the nine-row display.
    EXPECT_EQ("....##...", column(kColumn0));
    // The time "5" ends at column 59: its right column is glyph rows 0, 3, 4, 5.
    EXPECT_EQ(".#..###..", column(kColumn59));
    // After the pulse the latch rests low again.
    EXPECT_FALSE(board_.line(kLatch));
}

// Flip maps row r to 8-r: the glyph's lit rows 4 and 5 in column 0 appear as rows 4 and 3 of
// column 59.
TEST_F(LcdTest, FlippedDisplayMirrorsTheRow) {
    auto lcd = make(true);
    ASSERT_TRUE(lcd->writeRowToLcd("4", "", ""));
    // Column 0 of the row lands on column 59, upside down.
    EXPECT_EQ("...##....", column(kColumn59));
    EXPECT_EQ(".........", column(kColumn0));
}

// Setting the default text draws and flushes it at once, hence one latch. The library refuses
// empty text, and the refusal is logged.
TEST_F(LcdTest, DefaultTextIsShownAndAnEmptyOneRefused) {
    auto lcd = make(false);
    EXPECT_TRUE(lcd->setDefaultText("Bitte"));
    EXPECT_TRUE(log_.contains("lcd : set default text to lcd library: Bitte"));
    EXPECT_EQ(1u, display_->latches());
    EXPECT_FALSE(lcd->setDefaultText(""));
    EXPECT_TRUE(log_.contains("lcd : set default text to lcd library FAILED: "));
    EXPECT_TRUE(lcd->setScrollSpeed(30));
}

// outCb is called directly, standing where the library would.
TEST_F(LcdTest, BusBytesGoOutThroughSendAndComeBackThroughTheFifo) {
    auto lcd = make(false);
    uint8_t out[3] = {1, 2, 3};
    EXPECT_EQ(0, pk_lcd::outCb(LCD_OUT_SEND, out, 3, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), sent_);

    // Ten bytes more than the FIFO holds are offered. The 2000-byte read returns exactly
    // kReceiveFifo, which holds only while kReceiveFifo is at most 2000, and the next read finds
    // the FIFO empty.
    std::vector<uint8_t> many(pk_lcd::kReceiveFifo + 10, 7);
    lcd->bypassKelosData(many.data(), many.size());
    std::vector<uint8_t> in(2000, 0);
    EXPECT_EQ(int(pk_lcd::kReceiveFifo), pk_lcd::outCb(LCD_OUT_RECEIVE, in.data(), int(in.size()), nullptr));
    EXPECT_EQ(0, pk_lcd::outCb(LCD_OUT_RECEIVE, in.data(), int(in.size()), nullptr));

    uint8_t address = 12;
    pk_lcd::outCb(LCD_OUT_ADDRESS, &address, 1, nullptr);
    EXPECT_TRUE(log_.contains("lcd : the device address has been changed to 12"));
}

// Before any driver exists, fbCb answers -1 and outCb 0. After the driver is destroyed fbCb
// answers -1 again, and the shut-down log shows that the library's exit reached outCb before the
// pointer was cleared.
TEST_F(LcdTest, WithoutDriverTheCallbacksAnswerTheirNeutralValues) {
    EXPECT_EQ(-1, pk_lcd::fbCb(LCD_FB_WIDTH, 0, 0, 0, nullptr));
    EXPECT_EQ(0, pk_lcd::outCb(LCD_OUT_START_UP, nullptr, 0, nullptr));
    {
        auto lcd = make(false);
        EXPECT_EQ(60, pk_lcd::fbCb(LCD_FB_WIDTH, 0, 0, 0, nullptr));
        EXPECT_EQ(9, pk_lcd::fbCb(LCD_FB_HEIGHT, 0, 0, 0, nullptr));
    }
    EXPECT_TRUE(log_.contains("lcd : shut down"));
    EXPECT_EQ(-1, pk_lcd::fbCb(LCD_FB_HEIGHT, 0, 0, 0, nullptr));
}

// With the device missing the row still reports success, since the flush ignores the SPI result,
// and no byte reaches the board.
TEST_F(LcdTest, MissingSpiDeviceIsLoggedAndNothingIsClocked) {
    auto lcd = make(false, "/dev/spidev9.9");
    EXPECT_TRUE(log_.contains("lcd : init spi failed"));
    EXPECT_TRUE(lcd->writeRowToLcd("1", "", ""));
    EXPECT_EQ(0u, board_.spiStats(kSpi).bytes);
}

TEST(PkSpiTest, OpensInMode1WritesAndReadsOnTheBoard) {
    sim::Board board;
    auto display = std::make_shared<lcdsim::DotMatrixLcd>();
    board.attachSpi(kSpi, kChipSelect, display);
    board.setLine(kChipSelect, false);
    pk_spi spi;
    // Writing before init fails on the closed descriptor.
    EXPECT_FALSE(spi.writeSpiBuf(reinterpret_cast<const uint8_t*>("x"), 1));
    ASSERT_TRUE(spi.init(kSpi, 2000000));
    EXPECT_TRUE(spi.isOpen());
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(spi.writeSpiBuf(bytes, 3));
    uint16_t value = 0xffff;
    EXPECT_TRUE(spi.readSpi(&value));
    EXPECT_EQ(0, value);
    // Three bytes written plus two read make five on the bus; the simulated display answers zeros.
    EXPECT_EQ(5u, board.spiStats(kSpi).bytes);
    spi.closeSpi();
    EXPECT_FALSE(spi.isOpen());
    // Once closed, reads fail; init on a missing device fails too.
    EXPECT_FALSE(spi.readSpi(&value));
    EXPECT_FALSE(spi.init("/dev/spidev9.9", 1000));
}

} // namespace
