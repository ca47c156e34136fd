// The simulated receiver at byte level: power states, tune timing, events,
// data delivery and the fault switches the receiver library's tests use.
#include <gtest/gtest.h>

#include <vector>

#include "dabsim/receiver.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the Receiver as an SPI host would: every command and every read is a separate chip
// selection.
class ReceiverTest : public ::testing::Test {
protected:
    void send(const Bytes& command) {
        chip.select(true);
        chip.exchange(command.data(), nullptr, command.size());
        chip.select(false);
    }
    // The read-reply command and length bytes back, answer slot dropped.
    Bytes read(size_t length) {
        // With the leading byte dropped, read(n)[i] is byte i of the reply, so read(6)[4] is the
        // first byte after the four status bytes.
        Bytes tx(length + 1, 0), rx(length + 1, 0);
        chip.select(true);
        chip.exchange(tx.data(), rx.data(), rx.size());
        chip.select(false);
        return Bytes(rx.begin() + 1, rx.end());
    }
    uint8_t status0() { return read(1)[0]; }
    // The shortest boot: a 16-byte POWER_UP, LOAD_INIT, one HOST_LOAD carrying a payload byte so
    // that loaded_ is set, then BOOT, ending in state 3.
    void boot() {
        Bytes powerUp(16, 0);
        powerUp[0] = 0x01;
        send(powerUp);
        send({0x06, 0});
        send({0x04, 0, 0, 0, 0xAA});
        send({0x07, 0});
        ASSERT_EQ(chip.powerState(), 3);
    }
    void tune(uint32_t frequency) {
        // One frequency (count in byte 1, frequency low byte first from byte 4), then a tune to
        // index 0 with antenna capacitance 1.
        send({0xB8, 1, 0, 0, uint8_t(frequency), uint8_t(frequency >> 8), uint8_t(frequency >> 16), 0});
        send({0xB0, 0, 0, 0, 1, 0});
    }
    // Frequency, service 0x1234 and component 7 match what tune() and the start and stop commands
    // below send.
    dabsim::Ensemble ensemble() {
        dabsim::Ensemble e;
        e.frequencyKHz = 178352;
        e.eid = 0x1001;
        dabsim::Service s;
        s.sid = 0x1234;
        s.components.push_back({});
        s.components[0].cid = 7;
        e.services.push_back(s);
        return e;
    }

    dabsim::Receiver chip;
};

constexpr uint8_t CTS = 0x80, ERR_CMD = 0x40, DSRVINT = 0x10, STCINT = 0x01;

} // namespace

TEST_F(ReceiverTest, RefusesWhatItsPowerStateDoesNotAllow) {
    send({0x08, 0});  // part info before power-up
    EXPECT_EQ(status0(), CTS | ERR_CMD);
    Bytes powerUp(16, 0);
    powerUp[0] = 0x01;
    send(powerUp);
    EXPECT_EQ(read(4)[3] >> 6, 2);  // boot loader
    send({0x07, 0});                // boot with nothing loaded
    EXPECT_EQ(status0(), CTS | ERR_CMD);
    send({0xB9, 0});                // a DAB command in the boot loader
    EXPECT_EQ(status0(), CTS | ERR_CMD);
    send({0x06, 0});
    // Both HOST_LOADs after one LOAD_INIT land in the same buffer, so {1, 2} and {3} join into {1,
    // 2, 3}; the second LOAD_INIT starts {4}.
    send({0x04, 0, 0, 0, 1, 2});
    send({0x04, 0, 0, 0, 3});
    send({0x06, 0});
    send({0x04, 0, 0, 0, 4});
    send({0x07, 0});
    EXPECT_EQ(status0(), CTS);
    EXPECT_EQ(chip.hostLoads(), (std::vector<Bytes>{{1, 2, 3}, {4}}));
    send({0x55, 0});  // unknown
    EXPECT_EQ(status0(), CTS | ERR_CMD);
}

TEST_F(ReceiverTest, TuneCompletesAfterTheScriptedStatusReadsAndAcquires) {
    boot();
    chip.addEnsemble(ensemble());
    // With a delay of 3, the tune is still incomplete at the first reads and STCINT appears only
    // after them.
    chip.setTuneDelay(3);
    tune(178352);
    EXPECT_EQ(status0(), CTS);
    EXPECT_EQ(status0(), CTS);
    send({0xB2, 0});
    EXPECT_EQ(read(6)[5] & 0x05, 0);  // not yet acquired
    EXPECT_EQ(status0(), CTS | STCINT);
    send({0xB2, 0x01});  // STC_ACK
    EXPECT_EQ(read(6)[5] & 0x05, 0x05);
    EXPECT_EQ(status0(), CTS);
    EXPECT_EQ(chip.tunedIndex(), 0);
    EXPECT_EQ(chip.frequencyList(), std::vector<uint32_t>{178352});

    // Acquisition depends on the ensemble still being present at the tuned frequency.
    chip.removeEnsemble(178352);  // the transmitter goes off the air
    send({0xB2, 0});
    EXPECT_EQ(read(6)[5] & 0x05, 0);
}

TEST_F(ReceiverTest, AcquisitionTakesTheScriptedSignalQueries) {
    boot();
    chip.addEnsemble(ensemble());
    chip.setAcquisitionDelay(3);
    tune(178352);
    // The default tune delay completes at once; STCINT stays set because nothing acknowledges it.
    EXPECT_EQ(status0(), CTS | STCINT);
    send({0xB4, 0});  // ensemble information before acquisition
    EXPECT_EQ(status0(), CTS | STCINT | ERR_CMD);
    for (int query = 1; query <= 3; ++query) {
        send({0xB2, 0});
        // Each query takes the acquisition delay from 3 to 2, 1 and 0, so only the third reports
        // acquired.
        EXPECT_EQ(read(6)[5] & 0x05, query == 3 ? 0x05 : 0) << query;
    }
    send({0xB4, 0});
    EXPECT_EQ(status0(), CTS | STCINT);
}

TEST_F(ReceiverTest, HighResolutionRssiFollowsTheAntennaCapacitance) {
    boot();
    dabsim::Ensemble e = ensemble();
    e.highResolutionRssi = 2000;
    e.antcapPeak = 40;
    e.rssiPerAntcapStep = 30;
    chip.addEnsemble(e);
    const uint32_t f = e.frequencyKHz;
    send({0xB8, 1, 0, 0, uint8_t(f), uint8_t(f >> 8), uint8_t(f >> 16), 0});
    struct Case {
        uint16_t antcap;
        int16_t rssi;
    } cases[] = {{40, 2000}, {39, 1970}, {50, 1700}, {1, 830}};
    for (const Case& c : cases) {
        send({0xB0, 0, 0, 0, uint8_t(c.antcap), uint8_t(c.antcap >> 8)});
        send({0xE5, 0});
        const Bytes r = read(6);
        EXPECT_EQ(int16_t(r[4] | r[5] << 8), c.rssi) << c.antcap;
    }
}

TEST_F(ReceiverTest, KeepsPropertiesAndTheirWriteOrder) {
    boot();
    send({0x13, 0, 0x00, 0xB3, 0xC1, 0x00});
    send({0x13, 0, 0x00, 0x81, 0x01, 0x00});
    send({0x13, 0, 0x00, 0xB3, 0xC2, 0x00});
    EXPECT_EQ(chip.propertyWrites(),
              (std::vector<std::pair<uint16_t, uint16_t>>{{0xB300, 0xC1}, {0x8100, 1}, {0xB300, 0xC2}}));
    // The map keeps the last value for 0xB300, while the write log keeps all three writes.
    EXPECT_EQ(chip.properties(), (std::map<uint16_t, uint16_t>{{0x8100, 1}, {0xB300, 0xC2}}));
    send({0x14, 1, 0x00, 0xB3});
    EXPECT_EQ(read(6)[4], 0xC2);
}

TEST_F(ReceiverTest, EventsAreReportedUntilAcknowledged) {
    boot();
    chip.addEnsemble(ensemble());
    tune(178352);
    chip.announceReconfiguration(false);
    chip.announceReconfiguration(true);
    send({0xB3, 0});
    // 0xC1 is both reconfiguration bits plus the list bit; the acknowledging query still sees
    // them, and only the query after it reads 0.
    EXPECT_EQ(read(6)[4], 0xC1);
    send({0xB3, 1});
    EXPECT_EQ(read(6)[4], 0xC1);
    send({0xB3, 0});
    EXPECT_EQ(read(6)[4], 0x00);
}

TEST_F(ReceiverTest, DataFlowsOnlyForTheRunningAcquiredService) {
    boot();
    chip.addEnsemble(ensemble());
    tune(178352);
    dabsim::DataBlock block;
    block.payload = {1, 2, 3};
    chip.queueData(block);
    EXPECT_EQ(status0() & DSRVINT, 0);  // no service started
    // Service 0x1235 is unknown and is refused; STCINT is still set because the tune was never
    // acknowledged.
    send({0x81, 0, 0, 0, 0x35, 0x12, 0, 0, 7, 0, 0, 0});  // unknown service
    EXPECT_EQ(status0(), CTS | STCINT | ERR_CMD);
    send({0x81, 0, 0, 0, 0x34, 0x12, 0, 0, 7, 0, 0, 0});
    EXPECT_EQ(status0() & DSRVINT, DSRVINT);

    // DSRVINT needs acquisition as well as a running service with data queued.
    chip.loseAcquisition();
    EXPECT_EQ(status0() & DSRVINT, 0);
    chip.regainAcquisition();
    send({0x84, 0x10});  // status only: the block stays queued
    EXPECT_EQ(read(20)[18], 0);
    EXPECT_EQ(chip.queuedData(), 1u);
    send({0x84, 0x01});
    // 24 bytes of header plus the 3-byte payload; the acknowledge removed the block.
    Bytes reply = read(27);
    EXPECT_EQ(reply[18], 3);
    EXPECT_EQ(Bytes(reply.begin() + 24, reply.end()), block.payload);
    EXPECT_EQ(chip.queuedData(), 0u);

    send({0x82, 0, 0, 0, 0x34, 0x12, 0, 0, 7, 0, 0, 0});
    EXPECT_FALSE(chip.runningService());
}

TEST_F(ReceiverTest, ReadOffsetMovesTheWindowOverTheListUntilTheNextCommand) {
    boot();
    dabsim::Ensemble e = ensemble();
    e.rawServiceList = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    chip.addEnsemble(e);
    tune(178352);
    send({0x80, 0});
    EXPECT_EQ(read(8), (Bytes{CTS | STCINT, 0, 0, 0xC0, 10, 0, 10, 11}));
    send({0x10, 0, 4, 0});
    // After READ_OFFSET the four status bytes stay in front and the rest comes from further into
    // the kept list; the next GET_DIGITAL_SERVICE_LIST resets the window.
    EXPECT_EQ(read(7), (Bytes{CTS | STCINT, 0, 0, 0xC0, 14, 15, 16}));
    send({0x80, 0});
    EXPECT_EQ(read(7)[6], 10);
}

TEST_F(ReceiverTest, CtsCanBeWithheld) {
    // CTS is withheld from the next two status reads only, then returns.
    chip.withholdCts(2);
    EXPECT_EQ(status0(), 0);
    EXPECT_EQ(status0(), 0);
    EXPECT_EQ(status0(), CTS);
    chip.withholdCtsForever(true);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(status0(), 0);
    chip.withholdCtsForever(false);
    EXPECT_EQ(status0(), CTS);
}
