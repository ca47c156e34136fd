// The bridge and the host protocol against simulated bridges.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "cy_serial.h"
#include "cyusb_sim.h"
#include "dabsim/receiver.h"
#include "hw_access.h"
#include "kt/tTime.h"
#include "sim/board.h"

namespace {

// Fills only the fields a simulated bridge reports when the bus is listed: vendor id, product id
// and the interface types in listing order. The type list is moved in, so each bridge owns its own
// copy.
cyusb::BridgeIdentity identity(uint16_t vid, uint16_t pid, std::vector<uint8_t> types) {
    cyusb::BridgeIdentity id;
    id.vid = vid;
    id.pid = pid;
    id.interfaceTypes = std::move(types);
    return id;
}

} // namespace

// Three bridges share one simulated chip. Only the third has both the board's vendor and product
// id and an SPI interface, so it is the only one the port may open.
TEST(CySerial, OpensTheSpiInterfaceOfTheBoardsBridgeOnly) {
    DabLogLines log;
    sim::Board usb;
    auto chip = std::make_shared<dabsim::Receiver>();
    auto foreign = std::make_shared<cyusb::SimulatedBridge>(identity(0x04B4, 0x000A, {CY_TYPE_SPI}), chip);
    auto noSpi = std::make_shared<cyusb::SimulatedBridge>(
        identity(cCySerial::kVendorId, cCySerial::kProductId, {CY_TYPE_UART, CY_TYPE_I2C}), chip);
    auto board = std::make_shared<cyusb::SimulatedBridge>(
        identity(cCySerial::kVendorId, cCySerial::kProductId, {CY_TYPE_UART, CY_TYPE_SPI}), chip);
    usb.attachUsb(foreign);
    usb.attachUsb(noSpi);
    usb.attachUsb(board);

    cCySerial serial;
    ASSERT_EQ(serial.PortOpen(), CY_SUCCESS);
    EXPECT_EQ(serial.PortIsOpen(), CY_SUCCESS);
    // The foreign bridge has SPI but the wrong ids, and the other board bridge has the right ids
    // but no SPI. Neither may end up holding a handle.
    EXPECT_EQ(foreign->openHandles() + noSpi->openHandles(), 0u);
    EXPECT_EQ(board->openHandles(), 1u);
    // The device info of the board bridge's second interface, the SPI one, is logged while the
    // port is opened.
    EXPECT_TRUE(log.contains("cyDevInfo: Type 1       : 2"));
    // Closing must release the bridge's handle, and PortIsOpen then answers with an invalid handle
    // instead of success.
    serial.PortClose();
    EXPECT_EQ(board->openHandles(), 0u);
    EXPECT_EQ(serial.PortIsOpen(), CY_ERROR_INVALID_HANDLE);
}

// Covers three ways of failing: nothing on the bus, only a bridge with other ids, and a bus whose
// listing itself fails. Each case builds its own Board, so no state carries over between cases.
TEST(CySerial, OpeningWithoutTheBoardsBridgeFails) {
    struct Case {
        const char* name;
        bool attach;
        bool listFails;
    } cases[] = {{"no bridge at all", false, false}, {"only a foreign bridge", true, false},
                 {"listing fails", true, true}};
    for (const Case& c : cases) {
        sim::Board usb;
        if (c.attach)
            usb.attachUsb(std::make_shared<cyusb::SimulatedBridge>(identity(0x1234, 0x5678, {CY_TYPE_SPI}), nullptr));
        // Listing fails even though a foreign bridge is attached, so the open must fail before it
        // can look at any bridge.
        usb.setUsbFailure(c.listFails);
        cHw_Access hw;
        EXPECT_FALSE(hw.openPort()) << c.name;
        EXPECT_FALSE(hw.portIsOpen()) << c.name;
    }
}

TEST_F(ChipTest, ReadOnAClosedPortAnswersNotOpenAndLeavesTheErrorCount) {
    cCySerial& serial = api->hw()->serial();
    // The next three transfers fail, and each failed read is counted by errorCount.
    bridge().failTransfers(3);
    uint8_t byte = 0;
    for (int i = 0; i < 3; ++i) EXPECT_NE(api->hw()->readReply(1, &byte), SUCCESS);
    EXPECT_EQ(serial.errorCount(), 3u);
    api->hw()->closePort();
    uint8_t data[4];
    CY_DATA_BUFFER buffer{data, sizeof data, 0};
    // On a closed port, SpiRead and SpiWrite answer with an invalid handle and do not count as
    // failed transfers, so the count stays at 3.
    EXPECT_EQ(serial.SpiRead(&buffer), CY_ERROR_INVALID_HANDLE);
    EXPECT_EQ(serial.SpiWrite(&buffer), CY_ERROR_INVALID_HANDLE);
    EXPECT_EQ(serial.errorCount(), 3u);
}

TEST_F(ChipTest, PortClosesItselfAfterMoreThanAHundredFailedTransfersInARow) {
    boot();
    cCySerial& serial = api->hw()->serial();
    uint8_t byte = 0;
    // Fifty failures followed by one success: the success resets the streak, so the count is back
    // at 0.
    bridge().failTransfers(50);
    for (int i = 0; i < 50; ++i) api->hw()->readReply(1, &byte);
    ASSERT_EQ(api->hw()->readReply(1, &byte), SUCCESS);  // a success ends the streak
    EXPECT_EQ(serial.errorCount(), 0u);

    bridge().failTransfers(1000);
    // With 1000 failures queued, 101 failures in a row still leave the port open.
    for (int i = 0; i < 101; ++i) EXPECT_EQ(api->hw()->readReply(1, &byte), TIMEOUT);
    EXPECT_TRUE(api->hw()->portIsOpen());
    EXPECT_EQ(api->hw()->readReply(1, &byte), TIMEOUT);  // the 102nd failure in a row
    // The 102nd failure closes the port and gives the bridge handle back. After that, any command
    // ends in COMMAND_ERROR.
    EXPECT_FALSE(api->hw()->portIsOpen());
    EXPECT_EQ(bridge().openHandles(), 0u);
    EXPECT_EQ(api->get_part_info__command(), COMMAND_ERROR);

    // Once failures are cleared, the port can be opened again and the chip answers normally.
    bridge().failTransfers(0);
    ASSERT_TRUE(api->hw()->openPort());
    _get_part_info__data info{};
    EXPECT_EQ(api->getPartinfo(&info), SUCCESS);
    EXPECT_EQ(info.PART, 4684);
}

TEST_F(ChipTest, ReplyReadDropsTheAnswerSlotOfTheReadCommand) {
    boot();
    ASSERT_EQ(api->get_part_info__command(), SUCCESS);
    // Ten bytes are read: the status bytes come first, and the part number sits little-endian in
    // bytes 8 and 9.
    uint8_t reply[10] = {};
    ASSERT_EQ(api->hw()->readReply(sizeof reply, reply), SUCCESS);
    EXPECT_EQ(reply[0], 0x80);  // STATUS0: CTS
    EXPECT_EQ(reply[3], 0xC0);  // STATUS3: application running
    EXPECT_EQ(reply[8] | (reply[9] << 8), 4684);
}

TEST_F(ChipTest, CtsPollingWaitsForTheChipWithPausesBetweenPolls) {
    // The chip leaves five polls without CTS. On the manual clock each pause between polls passes
    // 1 ms, so exactly 5 ms pass before CTS arrives.
    chip().withholdCts(5);
    const int64_t start = tTime::sysTime_ms();
    EXPECT_EQ(api->hw()->check_CTS(2000), SUCCESS);
    EXPECT_EQ(tTime::sysTime_ms() - start, 5);  // one pause per unanswered poll
}

TEST_F(ChipTest, CtsNeverComingTimesOutAfterTwoSecondsWithoutSpinning) {
    chip().withholdCtsForever(true);
    const uint64_t readsBefore = chip().statusReads();
    const int64_t start = tTime::sysTime_ms();
    // The command gives up after exactly kCtsTimeout_ms of manual time.
    EXPECT_EQ(api->get_sys_state__command(), COMMAND_ERROR);
    EXPECT_EQ(tTime::sysTime_ms() - start, cHw_Access::kCtsTimeout_ms);
    // At most one status read per millisecond plus the first one shows the loop pauses rather than
    // spins.
    EXPECT_LE(chip().statusReads() - readsBefore, uint64_t(cHw_Access::kCtsTimeout_ms + 1));
    EXPECT_TRUE(logLines.contains("DBG1 : hw access: check_CTS timeout occured"));
    EXPECT_TRUE(chip().commands().empty());  // nothing written without CTS
}

TEST_F(ChipTest, CtsPollOnAFailingBridgeGivesACommandError) {
    // The single failing transfer is the CTS poll, so the command fails before any bytes are
    // written to the chip.
    bridge().failTransfers(1);
    EXPECT_EQ(api->load_init__command(), COMMAND_ERROR);
    EXPECT_TRUE(logLines.contains("hw access: check_CTS readReply failed"));
    EXPECT_TRUE(chip().commands().empty());
}

namespace {

// A millisecond clock that goes back by a minute after its first reading.
class ClockGoingBack : public kt::Clock {
public:
    // The first reading is 100000 and every later one is 40000, so the second reading is 60000 ms
    // earlier than the first.
    int64_t monotonicMs() override { return readings_++ == 0 ? 100000 : 40000; }
    int64_t wallSeconds() override { return 0; }
    // Sleeping does nothing, so waits inside the poll loop never move this clock forward.
    void sleepMs(int64_t) override {}

private:
    int readings_ = 0;
};

} // namespace

TEST_F(ChipTest, CtsPollingEndsWhenTheClockGoesBack) {
    chip().withholdCtsForever(true);
    ClockGoingBack back;
    // check_CTS sees time go backwards and ends with COMMAND_ERROR instead of waiting for a
    // timeout that would never come.
    kt::setClock(&back);
    const int result = api->hw()->check_CTS(2000);
    // The fixture's manual clock is put back before the checks, so later code never reads the
    // local clock after it is gone.
    kt::setClock(&*clock);
    EXPECT_EQ(result, COMMAND_ERROR);
    EXPECT_TRUE(logLines.contains("hw access: check_CTS timer overflow"));
}
