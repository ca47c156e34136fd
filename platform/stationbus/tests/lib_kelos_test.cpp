/*
 * Drives lib_kelos through a SimulatedMaster. Each fixture makes a handle on the master's static
 * send and receive with the fixed address 7, and exchange queues one frame, polls once and returns
 * the answer it caused. The handlers are captureless lambdas, converted to the plain function
 * pointers the library takes, so they record into the global g_seen. The tests cover dispatch of
 * every command, neutral answers without handlers, refused frames, contact time and a bus without
 * a master.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stationbus/lib_kelos.h"
#include "stationbus/simulated_master.h"

namespace {

using stationbus::Frame;
using stationbus::SimulatedMaster;

constexpr uint8_t kOwn = 7;

// What the handlers saw; the library calls plain functions.
struct Seen {
    int stateRequests = 0;
    int shownNumber = -1;
    int newAddress = -1;
    std::string dateSource;
    uint16_t year = 0;
    std::string downloadName;
    uint16_t downloadNumber = 0;
    std::string blockBytes;
    uint16_t block = 0;
    bool last = false;
    std::string bypassed;
};
Seen g_seen;

uint8_t ownAddress() { return kOwn; }

class LibKelosTest : public ::testing::Test {
protected:
    LibKelosTest() {
        // g_seen is reset here because the handlers cannot capture fixture state. master_ is built
        // before this body runs, so the handle starts with a master on the bus. lib_kelos_exit
        // runs in the destructor body, before master_ is destroyed.
        g_seen = Seen();
        handle_ = lib_kelos_init(&SimulatedMaster::send, &SimulatedMaster::receive, &ownAddress, "test");
    }
    ~LibKelosTest() override { lib_kelos_exit(handle_); }

    void registerAll() {
        lib_kelos_registerOnStateRequest(handle_, [] { ++g_seen.stateRequests; });
        lib_kelos_registerOnShowGrphic(handle_, [](uint16_t n) { g_seen.shownNumber = n; });
        lib_kelos_registerOnSetNewKelosAddress(handle_, [](uint8_t a) { g_seen.newAddress = a; });
        lib_kelos_registerOnGetHumidity(handle_, []() -> uint8_t { return 55; });
        lib_kelos_registerOnGetGraphicChecksum(handle_, [](char* buffer, uint16_t length, uint16_t number) -> uint16_t {
            const std::string sum = "sum" + std::to_string(number);
            const size_t n = std::min<size_t>(sum.size(), length);
            std::memcpy(buffer, sum.data(), n);
            return uint16_t(n);
        });
        lib_kelos_registerOnSetDateTime(handle_, [](uint16_t y, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                                                    const char* source) -> uint8_t {
            g_seen.year = y;
            g_seen.dateSource = source;
            return 1;
        });
        lib_kelos_registerOnInitFileDownload(handle_, [](const char* name, uint16_t number) {
            g_seen.downloadName = name;
            g_seen.downloadNumber = number;
            return true;
        });
        lib_kelos_registerOnFileDownload(handle_, [](const uint8_t* data, uint16_t size, uint16_t, bool last,
                                                     uint16_t block) {
            g_seen.blockBytes.assign(reinterpret_cast<const char*>(data), size);
            g_seen.last = last;
            g_seen.block = block;
            return true;
        });
        lib_kelos_registerOnGetTemeratures(handle_, [](double* d1, double* d2, short* c) {
            *d1 = 21.5;
            *d2 = -3.2;
            *c = 30;
        });
        lib_kelos_registerOnBypassKelosData(handle_, [](const uint8_t* data, uint16_t length) {
            g_seen.bypassed.assign(reinterpret_cast<const char*>(data), length);
        });
    }

    // Delivers one frame, polls once and gives the one answer (empty frame
    // when none was sent).
    Frame exchange(const Frame& frame, int64_t now = 1000) {
        const size_t before = master_.answers().size();
        master_.deliver(frame);
        lib_kelos_poll(handle_, now);
        const std::vector<Frame> all = master_.answers();
        return all.size() > before ? all.back() : Frame();
    }

    SimulatedMaster master_;
    tKelosLib* handle_ = nullptr;
};

TEST_F(LibKelosTest, InitNeedsTheLine) {
    EXPECT_EQ(nullptr, lib_kelos_init(nullptr, &SimulatedMaster::receive, &ownAddress, "x"));
    ASSERT_NE(nullptr, handle_);
}

TEST_F(LibKelosTest, EveryRequestReachesItsHandlerAndIsAnswered) {
    registerAll();
    // The date arguments are 2026 as 0x07 0xEA, then 12, 13, 22, 30, 5. The block arguments give
    // number 3, block 9, last flag 1 and content "xy".
    Frame date = SimulatedMaster::u16(2026);
    date.insert(date.end(), {12, 13, 22, 30, 5});
    Frame init = SimulatedMaster::u16(3);
    init.insert(init.end(), {'a', '.', 'p', 'n', 'g'});
    Frame block = SimulatedMaster::u16(3);
    block.insert(block.end(), {0, 9, 1, 'x', 'y'});
    // C asks for number 4 in 3 characters, so "sum4" comes back as "sum". T expects 21.5 as 0 215,
    // -3.2 as FF E0 (-32 tenths), and the case temperature 30 unscaled. Q, G and A are answered
    // with no payload.
    struct Case {
        char command;
        Frame args;
        Frame answer;  // after address and letter
    } cases[] = {
        {'Q', {}, {}},
        {'G', SimulatedMaster::u16(12), {}},
        {'H', {}, {55}},
        {'C', {0, 4, 3}, {'s', 'u', 'm'}},
        {'D', date, {1}},
        {'I', init, {1}},
        {'B', block, {1}},
        {'T', {}, {0, 215, 0xFF, 0xE0, 0, 30}},
        {'A', {9}, {}},
    };
    for (const Case& c : cases) {
        Frame expected{kOwn, uint8_t(c.command)};
        expected.insert(expected.end(), c.answer.begin(), c.answer.end());
        EXPECT_EQ(expected, exchange(SimulatedMaster::request(kOwn, c.command, c.args))) << c.command;
    }
    EXPECT_EQ(1, g_seen.stateRequests);
    EXPECT_EQ(12, g_seen.shownNumber);
    EXPECT_EQ(9, g_seen.newAddress);
    EXPECT_EQ(2026, g_seen.year);
    EXPECT_EQ("kelos", g_seen.dateSource);
    EXPECT_EQ("a.png", g_seen.downloadName);
    EXPECT_EQ(3, g_seen.downloadNumber);
    EXPECT_EQ("xy", g_seen.blockBytes);
    EXPECT_EQ(9, g_seen.block);
    EXPECT_TRUE(g_seen.last);

    // Bypassed data reaches its handler but gets no answer.
    EXPECT_EQ(Frame(), exchange(SimulatedMaster::request(kOwn, 'X', {'r', 'a', 'w'})));
    EXPECT_EQ("raw", g_seen.bypassed);
}

TEST_F(LibKelosTest, WithoutHandlersTheAnswersAreNeutral) {
    // With no handlers registered, humidity answers 200, and a block (number 1, block 0, not last,
    // content "z") is refused with 0.
    EXPECT_EQ((Frame{kOwn, 'H', 200}), exchange(SimulatedMaster::request(kOwn, 'H')));
    EXPECT_EQ((Frame{kOwn, 'B', 0}), exchange(SimulatedMaster::request(kOwn, 'B', {0, 1, 0, 0, 0, 'z'})));
}

TEST_F(LibKelosTest, ShortForeignAndUnknownFramesAreNotAnswered) {
    registerAll();
    EXPECT_EQ(0, lib_kelos_lastContact(handle_));
    // In turn: a single byte, G with one argument byte, B with three of its five, the unknown
    // letter Z, and Q for address 8. None is answered and no handler runs.
    for (const Frame& f : {Frame{kOwn}, SimulatedMaster::request(kOwn, 'G', {1}),
                           SimulatedMaster::request(kOwn, 'B', {0, 1, 0}), SimulatedMaster::request(kOwn, 'Z'),
                           SimulatedMaster::request(kOwn + 1, 'Q')})
        EXPECT_EQ(Frame(), exchange(f, 5000)) << f.size();
    EXPECT_EQ(0, g_seen.stateRequests);
    EXPECT_EQ(-1, g_seen.shownNumber);
    // A name with a zero byte inside is refused, not cut.
    EXPECT_EQ((Frame{kOwn, 'I', 0}), exchange(SimulatedMaster::request(kOwn, 'I', {0, 1, 'a', 0, 'b'}), 5000));
    // strlen stops after 1 of the 3 name bytes, so the handler is never called.
    EXPECT_TRUE(g_seen.downloadName.empty());
    // The foreign request was still the master speaking.
    EXPECT_EQ(5000, lib_kelos_lastContact(handle_));
}

TEST_F(LibKelosTest, NothingArrivesWithoutAMaster) {
    uint8_t buffer[kKelosFrameMax];
    master_.deliver(SimulatedMaster::request(kOwn, 'Q'));
    {
        SimulatedMaster other;  // the newest master is the bus
        // The new master has nothing queued, and master_'s frame is out of reach.
        EXPECT_EQ(0, SimulatedMaster::receive(buffer));
    }
    // Once other is gone the bus has no master, although master_ still exists with its frame
    // queued, so receive and send both return 0.
    EXPECT_EQ(0, SimulatedMaster::receive(buffer));
    EXPECT_EQ(0, SimulatedMaster::send(buffer, 1));
}

} // namespace
