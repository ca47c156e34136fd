// The simulated board: its lines, SPI buses and USB as device simulators and
// the platform libraries see them, and the switch that selects it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/spi/spidev.h>

#include "sim/board.h"
#include "sim/routes.h"

namespace {

// Keeps every select call in order and every byte clocked to it, recording 0 when the transfer
// sends nothing, and answers with `answer` for each byte when the transfer asks for received data.
struct RecordingSlave : sim::SpiSlave {
    bool selected = false;
    std::vector<bool> selects;
    std::vector<uint8_t> received;
    uint8_t answer = 0;
    void select(bool s) override {
        selected = s;
        selects.push_back(s);
    }
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override {
        for (size_t i = 0; i < length; ++i) {
            received.push_back(tx ? tx[i] : 0);
            if (rx) rx[i] = answer;
        }
    }
};

// Keeps each line and level it is told about, in the order they arrive.
struct RecordingListener : sim::LineListener {
    std::vector<std::pair<unsigned, bool>> seen;
    void lineChanged(unsigned line, bool level) override { seen.emplace_back(line, level); }
};

// A USB device with a fixed serial number and connection state.
struct Device : sim::UsbDevice {
    Device(std::string s, bool c) : serialNumber(std::move(s)), on(c) {}
    std::string serial() const override { return serialNumber; }
    bool connected() const override { return on; }
    std::string serialNumber;
    bool on;
};

// Serial numbers in list order, so tests can compare order as well as content.
std::vector<std::string> serials(const std::vector<std::shared_ptr<sim::UsbDevice>>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d->serial());
    return out;
}

// With no Board alive every route declines and reports routed as false, leaving the program to its
// real devices.
TEST(BoardSwitch, WithoutBoardNothingIsRouted) {
    EXPECT_FALSE(sim::onBoard());
    bool level = false, routed = true;
    EXPECT_FALSE(sim::readLine(3, &level));
    EXPECT_FALSE(sim::driveLine(3, true));
    EXPECT_EQ(sim::openDevice("/dev/spidev1.0", O_RDWR, &routed), nullptr);
    EXPECT_FALSE(routed);
    std::vector<std::shared_ptr<sim::UsbDevice>> usb;
    bool failed = true;
    EXPECT_FALSE(sim::usbDevices(&usb, &failed));
}

// Only the exact value "1" selects the board; "", "0", "yes", "11" and an unset variable all give
// null.
TEST(BoardSwitch, EnvironmentSelectsTheBoardOnlyWithOne) {
    for (const char* value : {"", "0", "yes", "11"}) {
        setenv(sim::Board::kSwitch, value, 1);
        EXPECT_EQ(sim::Board::fromEnvironment(), nullptr) << value;
    }
    unsetenv(sim::Board::kSwitch);
    EXPECT_EQ(sim::Board::fromEnvironment(), nullptr);
    setenv(sim::Board::kSwitch, "1", 1);
    {
        // The board exists only for this block.
        std::unique_ptr<sim::Board> board = sim::Board::fromEnvironment();
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(sim::onBoard());
    }
    unsetenv(sim::Board::kSwitch);
    // Checked after the board of the block above has been destroyed.
    EXPECT_FALSE(sim::onBoard());
}

// Making a second Board while one exists ends the process with a message containing "already
// exists".
TEST(BoardSwitchDeathTest, OneBoardAtATime) {
    sim::Board board;
    EXPECT_DEATH(sim::Board second, "already exists");
}

TEST(BoardLines, StuckLineIgnoresWhatTheProgramDrives) {
    sim::Board board;
    board.setLineStuck(7, false);
    ASSERT_TRUE(sim::driveLine(7, true));
    bool level = true;
    ASSERT_TRUE(sim::readLine(7, &level));
    EXPECT_FALSE(level);
    ASSERT_TRUE(sim::driveLine(8, false));  // other lines still follow
    EXPECT_FALSE(board.line(8));
}

// A line nobody has driven reads high, both on the board and through the routes.
TEST(BoardLines, PulledUpUntilDrivenAndListenersHearEveryLevel) {
    sim::Board board;
    EXPECT_TRUE(board.line(5));
    bool level = false;
    ASSERT_TRUE(sim::readLine(5, &level));
    EXPECT_TRUE(level);

    auto early = std::make_shared<RecordingListener>();
    auto late = std::make_shared<RecordingListener>();
    auto other = std::make_shared<RecordingListener>();
    // Attaching tells the listener the line's level at once, which is why early first hears (5,
    // true) and other hears (6, true).
    board.attachLine(5, early);
    board.attachLine(6, other);
    // Tracing records only level changes made after it is turned on: the program's drive low and
    // the simulated input high, not the levels told at attach, which gives two events.
    board.setLineTracing(true);
    ASSERT_TRUE(sim::driveLine(5, false));
    board.attachLine(5, late);  // learns the level the line has now
    board.setLine(5, true);     // a simulated input drives it back
    EXPECT_TRUE(board.line(6));

    using Seen = std::vector<std::pair<unsigned, bool>>;
    // early hears the level at attach, the program's drive and the simulated input, in that order.
    EXPECT_EQ(early->seen, (Seen{{5, true}, {5, false}, {5, true}}));
    EXPECT_EQ(late->seen, (Seen{{5, false}, {5, true}}));
    EXPECT_EQ(other->seen, (Seen{{6, true}}));
    const std::vector<sim::LineEvent> ev = board.lineEvents();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].line, 5u);
    EXPECT_FALSE(ev[0].level);
    EXPECT_TRUE(ev[1].level);
    // Turning tracing on again is expected to start an empty record.
    board.setLineTracing(true);
    EXPECT_TRUE(board.lineEvents().empty());
}

class BoardSpi : public ::testing::Test {
protected:
    void SetUp() override {
        board.attachSpi(kPath, 17, a);
        board.attachSpi(kPath, 18, b);
        bool routed = false;
        file = sim::openDevice(kPath, O_RDWR, &routed);
        ASSERT_TRUE(routed);
        ASSERT_NE(file, nullptr);
    }
    static constexpr const char* kPath = "/dev/spidev1.0";
    sim::Board board;
    std::shared_ptr<RecordingSlave> a = std::make_shared<RecordingSlave>();
    std::shared_ptr<RecordingSlave> b = std::make_shared<RecordingSlave>();
    std::unique_ptr<sim::DeviceFile> file;
};

TEST_F(BoardSpi, ChipSelectLinesChooseTheDevice) {
    // Undriven lines read high, so at attach a is told it is not selected.
    EXPECT_EQ(a->selects, std::vector<bool>{false});  // told at attach: line 17 is high
    board.setLine(17, false);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_EQ(file->write(bytes, 3), 3);
    board.setLine(17, true);
    ASSERT_EQ(file->write(bytes, 3), 3);  // nobody selected: the bytes go nowhere
    EXPECT_EQ(a->received, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(b->received.empty());
    EXPECT_EQ(a->selects, (std::vector<bool>{false, true, false}));
    // SetUp's openDevice is the only open.
    EXPECT_EQ(board.spiStats(kPath).opens, 1u);
    // Both writes count: the bus adds each transfer's length before it looks for selected devices.
    EXPECT_EQ(board.spiStats(kPath).bytes, 6u);
}

// 0x1234 lies in little-endian memory as 0x34, 0x12; swapping each byte pair sends 0x12, 0x34.
TEST_F(BoardSpi, SixteenBitWordsGoMostSignificantByteFirst) {
    uint8_t bits = 16;
    ASSERT_EQ(file->ioctl(SPI_IOC_WR_BITS_PER_WORD, &bits), 0);
    board.setLine(18, false);
    const uint16_t words[2] = {0x1234, 0xABCD};
    ASSERT_EQ(file->write(words, 4), 4);
    EXPECT_EQ(b->received, (std::vector<uint8_t>{0x12, 0x34, 0xAB, 0xCD}));
    uint8_t odd[3] = {};
    errno = 0;
    // With 16-bit words an odd byte count is refused with EINVAL and nothing is clocked.
    EXPECT_EQ(file->write(odd, 3), -1);
    EXPECT_EQ(errno, EINVAL);
    bits = 12;
    // Only 8 and 16 bits are accepted; a refused value leaves the setting as it was.
    EXPECT_EQ(file->ioctl(SPI_IOC_WR_BITS_PER_WORD, &bits), -1);
    EXPECT_EQ(board.spiStats(kPath).bitsPerWord, 16u);
}

// Devices selected together answer on the same line, so their bytes are ORed: 0x0F | 0x30 = 0x3F.
TEST_F(BoardSpi, DevicesSelectedTogetherCombineWhatTheySendBack) {
    a->answer = 0x0F;
    b->answer = 0x30;
    board.setLine(17, false);
    board.setLine(18, false);
    uint8_t tx[2] = {0x55, 0x66}, rx[2] = {};
    spi_ioc_transfer t{};
    t.tx_buf = uintptr_t(tx);
    t.rx_buf = uintptr_t(rx);
    t.len = 2;
    // SPI_IOC_MESSAGE(1) carries one transfer, and the result is the sum of the transfer lengths,
    // here 2.
    ASSERT_EQ(file->ioctl(SPI_IOC_MESSAGE(1), &t), 2);
    EXPECT_EQ(rx[0], 0x3F);
    EXPECT_EQ(rx[1], 0x3F);
    EXPECT_EQ(a->received, (std::vector<uint8_t>{0x55, 0x66}));
}

// A path with no attached device is still routed to the board but fails with ENOENT.
TEST_F(BoardSpi, PathsWithoutDevicesDoNotExist) {
    bool routed = false;
    errno = 0;
    EXPECT_EQ(sim::openDevice("/dev/spidev0.0", O_RDWR, &routed), nullptr);
    EXPECT_TRUE(routed);
    EXPECT_EQ(errno, ENOENT);
}

// The routes list only connected devices, in attach order, so "3" is dropped; the board's own list
// keeps all three.
TEST(BoardUsb, ConnectedDevicesInAttachOrder) {
    sim::Board board;
    board.attachUsb(std::make_shared<Device>("9", true));
    board.attachUsb(std::make_shared<Device>("3", false));
    board.attachUsb(std::make_shared<Device>("5", true));
    std::vector<std::shared_ptr<sim::UsbDevice>> usb;
    bool failed = true;
    ASSERT_TRUE(sim::usbDevices(&usb, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(serials(usb), (std::vector<std::string>{"9", "5"}));
    EXPECT_EQ(board.usbDevices().size(), 3u);
    // With the failure set, the call is still routed but reports failure and an empty list.
    board.setUsbFailure(true);
    ASSERT_TRUE(sim::usbDevices(&usb, &failed));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(usb.empty());
}

// Four 32-bit words addressed by byte offset: offset 8 is word[2].
struct Words : sim::MemoryBlock {
    uint32_t word[4] = {};
    uint32_t read32(size_t offset) override { return word[offset / 4]; }
    void write32(size_t offset, uint32_t value) override { word[offset / 4] = value; }
};

// The route returns the attached block itself, and only for its own address with a length that
// fits inside it.
TEST(SimBoard, MapsAttachedMemoryOnlyAtItsAddress) {
    bool routed = true;
    EXPECT_EQ(sim::mapMemory(0x1000, 16, &routed), nullptr);
    EXPECT_FALSE(routed) << "no board: the program maps real memory";

    sim::Board board;
    auto words = std::make_shared<Words>();
    board.attachMemory(0x1000, 16, words);
    std::shared_ptr<sim::MemoryBlock> block = sim::mapMemory(0x1000, 16, &routed);
    EXPECT_TRUE(routed);
    ASSERT_EQ(block, words);
    block->write32(8, 0xabcd);
    EXPECT_EQ(words->word[2], 0xabcdu);

    EXPECT_EQ(sim::mapMemory(0x2000, 16, &routed), nullptr);
    EXPECT_TRUE(routed) << "on the board, memory it lacks is not there";
    EXPECT_EQ(sim::mapMemory(0x1000, 32, &routed), nullptr) << "longer than the block";
}

} // namespace
