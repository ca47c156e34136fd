// The bridge library stand-in over simulated bridges on the simulated board.
#include <gtest/gtest.h>

#include <vector>

#include "cyusb.h"
#include "cyusb_sim.h"
#include "sim/board.h"

namespace {

// Echoes every byte it receives, plus one, on the next clock.
class Echo : public sim::SpiSlave {
public:
    // Selecting resets last_, so the first reply byte of each transaction is 0.
    void select(bool selected) override {
        if (selected) last_ = 0;
        selects.push_back(selected);
    }
    // Each rx byte is the previous tx byte plus one.
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override {
        for (size_t i = 0; i < length; ++i) {
            if (rx) rx[i] = last_;
            last_ = uint8_t((tx ? tx[i] : 0) + 1);
        }
    }
    std::vector<bool> selects;

private:
    uint8_t last_ = 0;
};

// A bridge with UART at interface 0 and SPI at interface 1, attached to the board so the library
// lists simulated bridges.
struct Rig {
    sim::Board board;
    std::shared_ptr<Echo> echo = std::make_shared<Echo>();
    std::shared_ptr<cyusb::SimulatedBridge> bridge;
    Rig() {
        cyusb::BridgeIdentity id;
        id.serial = "ECHO";
        id.interfaceTypes = {CY_TYPE_UART, CY_TYPE_SPI};
        bridge = std::make_shared<cyusb::SimulatedBridge>(id, echo);
        board.attachUsb(bridge);
    }
};

} // namespace

TEST(CyUsb, ListsTheBoardsBridgesAndMovesFullDuplexTransactions) {
    Rig rig;
    uint8_t count = 0;
    // Listing before CyLibraryInit is refused.
    EXPECT_EQ(CyGetListofDevices(&count), CY_ERROR_NOT_INITIALISED);
    ASSERT_EQ(CyLibraryInit(), CY_SUCCESS);
    ASSERT_EQ(CyGetListofDevices(&count), CY_SUCCESS);
    ASSERT_EQ(count, 1);
    CY_DEVICE_INFO info{};
    ASSERT_EQ(CyGetDeviceInfo(0, &info), CY_SUCCESS);
    EXPECT_EQ(info.vidPid.vid, 0x04B4);
    EXPECT_EQ(info.numInterfaces, 2);
    EXPECT_EQ(info.deviceType[1], CY_TYPE_SPI);
    EXPECT_STREQ(info.serialNum, "ECHO");
    EXPECT_EQ(CyGetDeviceInfo(1, &info), CY_ERROR_NO_DEVICE);

    CY_HANDLE uart = nullptr, spi = nullptr, none = nullptr;
    ASSERT_EQ(CyOpen(0, 0, &uart), CY_SUCCESS);
    ASSERT_EQ(CyOpen(0, 1, &spi), CY_SUCCESS);
    // Only interfaces 0 and 1 exist, and the handle stays null on failure.
    EXPECT_EQ(CyOpen(0, 2, &none), CY_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(none, nullptr);
    uint8_t out[3] = {10, 20, 30}, in[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    CY_DATA_BUFFER write{out, 3, 0}, read{in, 4, 0};
    // Refused by the bridge's type check, which does not count toward transfers().
    EXPECT_EQ(CySpiReadWrite(uart, &read, &write, 100), CY_ERROR_INVALID_PARAMETER);  // not an SPI block
    ASSERT_EQ(CySpiReadWrite(spi, &read, &write, 100), CY_SUCCESS);
    // Traced: tx is 10, 20, 30, 0, so rx is 0, then 10+1, 20+1, 30+1.
    EXPECT_EQ(std::vector<uint8_t>(in, in + 4), (std::vector<uint8_t>{0, 11, 21, 31}));  // zeros after the write
    EXPECT_EQ(read.transferCount, 4u);
    EXPECT_EQ(write.transferCount, 3u);
    EXPECT_EQ(rig.echo->selects, (std::vector<bool>{true, false}));

    // With after 0 only the next transfer fails. The count of 2 is the transfers at 469 and 477.
    rig.bridge->failTransfers(1);
    EXPECT_EQ(CySpiReadWrite(spi, &read, nullptr, 100), CY_ERROR_IO);
    EXPECT_EQ(CySpiReadWrite(spi, &read, nullptr, 100), CY_SUCCESS);
    EXPECT_EQ(rig.bridge->transfers(), 2u);

    EXPECT_EQ(rig.bridge->openHandles(), 2u);
    EXPECT_EQ(CyClose(uart), CY_SUCCESS);
    // The handle left the set at the first close.
    EXPECT_EQ(CyClose(uart), CY_ERROR_INVALID_HANDLE);
    EXPECT_EQ(CySpiReadWrite(uart, &read, nullptr, 100), CY_ERROR_INVALID_HANDLE);
    EXPECT_EQ(CyClose(spi), CY_SUCCESS);
    EXPECT_EQ(rig.bridge->openHandles(), 0u);
    EXPECT_EQ(CyLibraryExit(), CY_SUCCESS);
}

// Unplugging and a USB failure on the board.
TEST(CyUsb, UnpluggedBridgeIsNotListedAndFailsItsOpenHandles) {
    Rig rig;
    ASSERT_EQ(CyLibraryInit(), CY_SUCCESS);
    uint8_t count = 0;
    ASSERT_EQ(CyGetListofDevices(&count), CY_SUCCESS);
    CY_HANDLE spi = nullptr;
    ASSERT_EQ(CyOpen(0, 1, &spi), CY_SUCCESS);
    rig.bridge->setConnected(false);
    uint8_t byte = 0;
    CY_DATA_BUFFER read{&byte, 1, 0};
    EXPECT_EQ(CySpiReadWrite(spi, &read, nullptr, 100), CY_ERROR_IO);
    CY_HANDLE again = nullptr;
    // The list from 493 still holds the bridge, so CyOpen reaches the connection check.
    EXPECT_EQ(CyOpen(0, 1, &again), CY_ERROR_OPEN_FAILED);  // listed before it went
    ASSERT_EQ(CyGetListofDevices(&count), CY_SUCCESS);
    // The fresh list no longer contains the unplugged bridge.
    EXPECT_EQ(count, 0);
    // The board's USB failure comes back as CY_ERROR_IO from the listing.
    rig.board.setUsbFailure(true);
    EXPECT_EQ(CyGetListofDevices(&count), CY_ERROR_IO);
    // The handle of an unplugged bridge still closes.
    EXPECT_EQ(CyClose(spi), CY_SUCCESS);
    EXPECT_EQ(CyLibraryExit(), CY_SUCCESS);
}
