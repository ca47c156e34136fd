// Board SPI master, bridge discovery and routing, and the file API.
#include <atomic>
#include <thread>

#include "pl_wflib.h"
#include "sim_fixture.h"

using namespace inkpanel_test;

namespace {

// Bridges handed to the notification callback, in call order; each SetUp clears the list.
std::vector<epdc_interface*> notified;
void onBridge(epdc_interface* iface) { notified.push_back(iface); }

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        notified.clear();
        logLines().clear();
        epdc_log_init(collectLog, nullptr);
    }
    void TearDown() override {
        // Releasing the owner first powers its bridges down and leaves the routing functions
        // without an instance before the simulation is checked.
        interfaces.reset();
        epdc_log_init(nullptr, nullptr);
        expectNoViolations(sim);
    }
    void makeInterfaces() { interfaces = std::make_unique<epdc_interfaces>(&gpio, onBridge); }

    kt::ScopedManualClock clock;
    sim::Board simBoard;
    epdcsim::Simulation sim{simBoard};
    pk_gpio gpio;
    std::unique_ptr<epdc_interfaces> interfaces;
};

// The simulated bridge shows up as two devices, its SPI and GPIO sides, which merge by serial into
// one bridge with id 1. Power-up opens SPI with the slow divider, and reInitFast switches it to
// the fast one.
TEST_F(TransportTest, OneBridgeFromBothInterfaces) {
    sim.addBridgeController(12345);
    makeInterfaces();
    interfaces->powerUp();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0]->id(), 1);
    EXPECT_EQ(notified[0]->serial(), 12345);
    EXPECT_TRUE(notified[0]->completeInitialized());
    EXPECT_EQ(interfaces->getIfaceById(1), notified[0]);
    EXPECT_EQ(countLines("iface : 2 device(s) connected"), 1u);
    EXPECT_EQ(countLines("[1] iface : spi master inited"), 1u);
    EXPECT_EQ(countLines("[1] iface : gpio inited, deactivate SPI"), 1u);
    EXPECT_EQ(sim.bridgeClockDivider(12345), 9);  // slow clock until the controller runs
    EXPECT_TRUE(epdc_interfaces::reInitFast(1));
    EXPECT_EQ(sim.bridgeClockDivider(12345), 3);
}

// With only the SPI side present the bridge is not complete, so power-up drops it and notifies
// nobody.
TEST_F(TransportTest, HalfABridgeIsDropped) {
    sim.addBridgeController(12345);
    sim.setBridgeInterfaces(12345, true, false);
    makeInterfaces();
    interfaces->powerUp();
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(interfaces->getIfaceById(1), nullptr);
}

// Ids follow the order of the device list, not the serials: 500 is found first and takes id 1,
// then 77 takes id 2.
TEST_F(TransportTest, BridgesGetIdsInListOrder) {
    sim.addBridgeController(500);
    sim.addBridgeController(77);
    makeInterfaces();
    interfaces->powerUp();
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0]->serial(), 500);
    EXPECT_EQ(notified[0]->id(), 1);
    EXPECT_EQ(notified[1]->serial(), 77);
    EXPECT_EQ(notified[1]->id(), 2);
}

// Traces newId: serial 1 takes id 1, the found serial 2 takes the lowest free id 2, power-up then
// drops id 1, so serial 99 may reuse id 1 but never 2; after clearing all, serial 5 starts again
// at 1.
TEST_F(TransportTest, IdsStayUniqueAfterClearing) {
    makeInterfaces();
    // A bridge that never opened takes id 1 and is dropped at power-up.
    EXPECT_EQ(interfaces->getIfaceBySerial(1)->id(), 1);
    sim.addBridgeController(2);
    interfaces->powerUp();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0]->id(), 2);
    EXPECT_EQ(interfaces->getIfaceById(1), nullptr);
    ASSERT_NE(interfaces->getIfaceById(2), nullptr);
    // A newly found bridge must not take id 2 from the remaining one.
    epdc_interface* fresh = interfaces->getIfaceBySerial(99);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->id(), 2);
    EXPECT_EQ(interfaces->getIfaceById(2)->serial(), 2);
    interfaces->clearInterfaces(true);
    EXPECT_EQ(interfaces->getIfaceBySerial(5)->id(), 1);
}

// An empty device list and a failed listing each end power-up with one log line; only the second
// carries an error code.
TEST_F(TransportTest, DiscoveryFailuresAreLogged) {
    makeInterfaces();
    interfaces->powerUp();
    EXPECT_EQ(countLines("iface : no devices connected."), 1u);
    simBoard.setUsbFailure(true);
    interfaces->powerUp();
    EXPECT_EQ(countLines("iface : FT_CreateDeviceInfoList failed (error code 4)"), 1u);
}

// No bridge has id 2 or 3, so those calls give false and reads give 0, while id 0 goes to the
// board GPIO and reports a successful fast reinit.
TEST_F(TransportTest, RoutingWithoutBridge) {
    makeInterfaces();
    EXPECT_FALSE(epdc_interfaces::getGpio(2, 1));
    EXPECT_TRUE(epdc_interfaces::reInitFast(0));
    EXPECT_FALSE(epdc_interfaces::reInitFast(3));
    unsigned short w = 0x1234;
    epdc_interfaces::readSpi(2, &w);
    EXPECT_EQ(w, 0);
    epdc_interfaces::setGpio(0, 40, 0);
    EXPECT_FALSE(simBoard.line(40));
    EXPECT_FALSE(epdc_interfaces::getGpio(0, 40));
    interfaces.reset();
    EXPECT_FALSE(epdc_interfaces::getGpio(0, 40));  // no instance
}

// After GPIO set-up the enable pin reads high. Driving reset low first pulls data/command and
// enable low; releasing it waits 250 ms on the manual clock, then leaves enable low and
// data/command high. Pin 4 lies outside the four bridge pins.
TEST_F(TransportTest, BridgeResetSequenceDrivesTheLines) {
    sim.addBridgeController(42);
    makeInterfaces();
    interfaces->powerUp();
    ASSERT_EQ(notified.size(), 1u);
    epdc_interface* b = notified[0];
    EXPECT_TRUE(b->gpioRead(2));  // SPI disabled after the GPIO set-up
    int64_t start = clock->monotonicMs();
    EXPECT_TRUE(b->gpioWrite(1, 0));
    EXPECT_FALSE(b->gpioRead(0));
    EXPECT_FALSE(b->gpioRead(2));
    EXPECT_TRUE(b->gpioWrite(1, 1));
    EXPECT_EQ(clock->monotonicMs() - start, 250);
    EXPECT_TRUE(b->gpioRead(0));
    EXPECT_FALSE(b->gpioRead(2));
    EXPECT_FALSE(b->gpioWrite(4, 1));
    EXPECT_FALSE(b->gpioRead(4));
}

TEST_F(TransportTest, FailedBridgeTransfersAreLoggedOncePerCall) {
    sim.addBridgeController(42);
    makeInterfaces();
    interfaces->powerUp();
    ASSERT_EQ(notified.size(), 1u);
    // The bridge stays in the list, so the transfers below still route to it and fail.
    sim.setBridgeInterfaces(42, false, true);  // interface A unplugged
    // 20000 words are 40000 bytes, split into a 32768-byte piece and a 7232-byte piece; both fail,
    // yet the call logs one line.
    std::vector<unsigned short> words(20000, 0);  // two pieces
    logLines().clear();
    epdc_interfaces::writeSpiBuf(1, words.data(), unsigned(words.size()));
    EXPECT_EQ(countLines("[1] iface : FT4222_SPIMaster_SingleWrite failed (error 4, 2 piece(s) of 20000 words)"), 1u);
    unsigned short w = 0;
    epdc_interfaces::readSpi(1, &w);
    EXPECT_EQ(countLines("[1] iface : FT4222_SPIMaster_SingleRead failed (error 4"), 1u);
    // One line for the write and one for the read, since the log was cleared just before them.
    EXPECT_EQ(logLines().size(), 2u);
}

// setSpi reopens the device only when the path or speed changes; an empty path fails, and a failed
// open leaves the master closed.
TEST_F(TransportTest, BoardSpiReopensOnlyOnChange) {
    makeInterfaces();
    EXPECT_FALSE(interfaces->spiIsOpen());
    EXPECT_FALSE(interfaces->setSpi("", 1000000));
    EXPECT_TRUE(interfaces->setSpi(sim.spidevPath(), 12000000));
    EXPECT_TRUE(interfaces->spiIsOpen());
    EXPECT_EQ(simBoard.spiStats(sim.spidevPath()).opens, 1u);
    EXPECT_TRUE(interfaces->setSpi(sim.spidevPath(), 12000000));
    EXPECT_EQ(simBoard.spiStats(sim.spidevPath()).opens, 1u);
    EXPECT_TRUE(interfaces->setSpi(sim.spidevPath(), 24000000));
    EXPECT_EQ(simBoard.spiStats(sim.spidevPath()).opens, 2u);
    EXPECT_EQ(interfaces->spiSpeed_Hz(), 24000000u);
    EXPECT_EQ(simBoard.spiStats(sim.spidevPath()).bitsPerWord, 16u);
    EXPECT_FALSE(interfaces->setSpi("/nonexistent/spidev9.9", 1000));
    EXPECT_FALSE(interfaces->spiIsOpen());
}

TEST_F(TransportTest, BoardWriteBufferExchangesBytesInPlace) {
    epdcsim::ControllerConfig cfg;
    cfg.width = 16;
    cfg.height = 4;
    epdcsim::Controller& c = sim.addBoardController(0, cfg);
    c.setTracing(true);
    rc_spi spi;
    ASSERT_TRUE(spi.set(sim.spidevPath(), 1000000));
    gpio.set(17, 0);
    unsigned short words[2] = {0x3412, 0x7856};  // already exchanged by the caller
    EXPECT_EQ(spi.writeSpiBuf(words, 2), 4);
    EXPECT_EQ(words[0], 0x1234);  // the caller's buffer changed
    gpio.set(17, 1);
    // The words sit at indices 1 and 2 of the trace; taking the violation afterwards keeps
    // TearDown's check from failing.
    auto t = c.trace();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].word, 0x1234);  // most significant byte first on the wire
    EXPECT_EQ(t[2].word, 0x5678);
    // Data words without a command: the controller reports them.
    EXPECT_EQ(c.takeViolations(), std::vector<std::string>{"data word 0x1234 outside any command"});
}

// A reopen on one thread never leaves a transfer of another thread with a
// closed descriptor, or with one the reopen took meanwhile.
TEST_F(TransportTest, BoardSpiReopensWhileAnotherThreadTransfers) {
    epdcsim::ControllerConfig cfg;
    sim.addBoardController(0, cfg);  // not selected: the words reach no controller
    rc_spi spi;
    ASSERT_TRUE(spi.set(sim.spidevPath(), 1000000));
    std::atomic<bool> writing{true};
    // Reopens the device as often as it can while the main thread writes; every one of the 300
    // writes must still report 2 bytes.
    std::thread reopen([&] {
        while (writing) {
            EXPECT_TRUE(spi.init());
            std::this_thread::yield();
        }
    });
    int whole = 0;
    for (int i = 0; i < 300; ++i) {
        unsigned short word = 0x1234;
        if (spi.writeSpiBuf(&word, 1) == 2) ++whole;
        spi.dummyCommunication();
    }
    writing = false;
    reopen.join();
    EXPECT_EQ(whole, 300);
    EXPECT_TRUE(spi.isOpen());
}

// Pins the return codes of the file API for null arguments, a missing file, creating an existing
// file, asking 400 bytes of a 300-byte file and use after f_close, which also nulls the handle.
TEST_F(TransportTest, FileApi) {
    // Starts non-null so the failed open can be seen clearing it.
    rc_file f = reinterpret_cast<rc_file>(0x1);
    EXPECT_EQ(f_open(&f, nullptr, FA_READ), 6);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(f_open(nullptr, "/x", FA_READ), 2);
    EXPECT_EQ(f_size(&f), 0);
    EXPECT_EQ(f_open(&f, "/nonexistent/file", FA_READ), 4);
    TempDir dir;
    std::string path = dir.file("data.bin", patternBytes(300, 2));
    EXPECT_EQ(f_open(&f, path.c_str(), FA_READ | FA_CREATE_NEW), 8);
    EXPECT_EQ(f_open(&f, path.c_str(), FA_READ), 0);
    EXPECT_EQ(f_size(&f), 300);
    char info[8];
    EXPECT_EQ(f_stat(path.c_str(), info), 0);
    EXPECT_EQ(f_stat("/nonexistent/file", info), 6);
    EXPECT_EQ(f_stat(path.c_str(), nullptr), 6);
    uint8_t buf[400];
    unsigned count = 0;
    EXPECT_EQ(f_read(&f, buf, 400, &count), 0);
    EXPECT_EQ(count, 300u);
    EXPECT_EQ(f_lseek(&f, 0, SEEK_SET), 0);
    EXPECT_EQ(f_close(&f), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(f_read(&f, buf, 4, &count), 9);
    EXPECT_EQ(f_lseek(&f, 0, SEEK_SET), 9);
}

// Sink for the waveform reader: collectChunk records each chunk's size and bytes and accepts it,
// while refuseChunk rejects every chunk.
std::vector<int> chunkSizes;
std::vector<uint8_t> received;
int collectChunk(void*, const void* data, int size) {
    chunkSizes.push_back(size);
    received.insert(received.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return 0;
}
int refuseChunk(void*, const void*, int) { return 1; }

// A missing file fails with 115; the 300-byte file arrives as a 256-byte and a 44-byte chunk, a
// refusing sink makes the read return -1, and an announced size beyond the file gives 11.
TEST_F(TransportTest, WaveformFileIsReadInChunks) {
    TempDir dir;
    std::vector<uint8_t> content = patternBytes(300, 5);
    std::string path = dir.file("wf.wbf", content);
    wflib_reader reader{};
    rc_file handle = nullptr;
    EXPECT_EQ(pl_wflib_init_fatfs(&reader, &handle, "/nonexistent/wf.wbf"), 115);
    ASSERT_EQ(pl_wflib_init_fatfs(&reader, &handle, path.c_str()), 0);
    EXPECT_EQ(reader.size, 300u);
    chunkSizes.clear();
    received.clear();
    EXPECT_EQ(reader.read(&reader, collectChunk, nullptr), 0);
    EXPECT_EQ(chunkSizes, (std::vector<int>{256, 44}));
    EXPECT_EQ(received, content);
    EXPECT_EQ(reader.read(&reader, refuseChunk, nullptr), -1);
    reader.size = 400;  // the file is shorter than announced
    EXPECT_EQ(reader.read(&reader, collectChunk, nullptr), 11);
    // Closing the reader also nulls the handle given at init.
    pl_wflib_close(&reader);
    EXPECT_EQ(handle, nullptr);
}

} // namespace
