// The gesture library against the simulated sensor on a pseudo-terminal:
// the real serial line, the real reader thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "gesture.h"
#include "handsense/simulated_sensor.h"
#include "handsense/wire.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

// The handler is a plain function pointer, so what it records lives here. The mutex is needed
// because record runs on the reader thread.
std::mutex seenMutex;
std::vector<gesture::_eGesture> seen;

void record(gesture::_eGesture g) {
    std::lock_guard<std::mutex> l(seenMutex);
    seen.push_back(g);
}

std::vector<gesture::_eGesture> seenSoFar() {
    std::lock_guard<std::mutex> l(seenMutex);
    return seen;
}

// Waits (real time: the line is real) until count notifications came.
std::vector<gesture::_eGesture> waitFor(size_t count, int ms = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (seenSoFar().size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seenSoFar();
}

// Read on the reader thread at each proximity reading and written by the tests, hence atomic.
std::atomic<uint16_t> trigger{800};
uint16_t approachTrigger() { return trigger.load(); }

class GestureSensor : public ::testing::Test {
protected:
    GestureSensor() {
        std::lock_guard<std::mutex> l(seenMutex);
        seen.clear();
        // Each test starts with nothing recorded and the threshold at 800.
        trigger = 800;
    }
    // Firmware 2.3, which the identify log line must show.
    handsense::SimulatedSensor sensor{2, 3};
};

TEST_F(GestureSensor, GesturesReachTheHandlerInOrder) {
    testsupport::LogCapture log;
    gesture g(sensor.devicePath().c_str(), approachTrigger);
    ASSERT_TRUE(g.init());
    EXPECT_TRUE(log.contains("firmware 2.3"));
    EXPECT_TRUE(sensor.sendGesture(0));  // before a handler: nobody is told
    g.setNotificationHandler(record);
    // The gesture sent before the handler was set may still be on its way. After this pause it is
    // cleared either way, so only the five gestures below are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> l(seenMutex);
        seen.clear();
    }
    for (uint8_t code = 0; code <= handsense::kLastGestureCode; ++code) EXPECT_TRUE(sensor.sendGesture(code));
    EXPECT_EQ(waitFor(5), (std::vector<gesture::_eGesture>{gesture::eLeft, gesture::eRight, gesture::eUp,
                                                            gesture::eDown, gesture::eClick}));
    EXPECT_TRUE(g.init());  // once is enough
    // The second init asked the sensor nothing.
    EXPECT_EQ(sensor.identifyRequests(), 1u);
}

TEST_F(GestureSensor, ApproachOncePerRiseToTheThreshold) {
    gesture g(sensor.devicePath().c_str(), approachTrigger);
    ASSERT_TRUE(g.init());
    g.setNotificationHandler(record);
    // 900 approaches; staying near the threshold does not approach again,
    // only falling well below it re-arms.
    for (uint16_t reading : {100, 900, 950, 750, 820, 650, 850}) sensor.sendProximity(reading);
    sensor.sendGesture(4);  // marks the end of the readings
    // With the threshold at 800, 900 approaches. 950, 750 and 820 all stay above the re-arm level
    // of 700. 650 re-arms and 850 approaches again, and the click shows that all readings were
    // handled.
    EXPECT_EQ(waitFor(3), (std::vector<gesture::_eGesture>{gesture::eApproach, gesture::eApproach, gesture::eClick}));

    trigger = 2000;  // a changed setting counts at the next reading
    // The last reading of the first run, 850, left the reader disarmed. 100 is below 2000 - 250 =
    // 1750 and re-arms, 1500 gives nothing, and 2000 approaches.
    sensor.sendProximity(100);
    sensor.sendProximity(1500);
    sensor.sendProximity(2000);
    EXPECT_EQ(waitFor(4).size(), 4u);
    EXPECT_EQ(seenSoFar().back(), gesture::eApproach);
}

TEST_F(GestureSensor, NoiseOnTheLineLosesNoGesture) {
    gesture g(sensor.devicePath().c_str(), nullptr);
    ASSERT_TRUE(g.init());
    g.setNotificationHandler(record);
    std::vector<uint8_t> broken = handsense::encodeFrame(handsense::kGesture, std::vector<uint8_t>{3}.data(), 1);
    broken.back() ^= 0x5A;
    // 0x00 is skipped. 0x7E, 0xFF, 0x13 reads as a frame with a 19-byte payload, 23 bytes in all.
    // The three frames behind it add only 16 bytes, so they are decoded only once the quiet line
    // makes the reader expire that start byte.
    sensor.sendBytes({0x00, 0x7E, 0xFF, 0x13});
    sensor.sendBytes(broken);
    sensor.sendGesture(1);
    sensor.sendProximity(gesture::kDefaultApproachTrigger);  // no callback: the default threshold
    EXPECT_EQ(waitFor(2), (std::vector<gesture::_eGesture>{gesture::eRight, gesture::eApproach}));
}

TEST_F(GestureSensor, InitFailsWithoutAnAnsweringSensor) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    gesture missing(dir.name("ttyUSB.none").c_str(), approachTrigger);
    EXPECT_FALSE(missing.init());
    // identify logs nothing when the line cannot be opened, so this text is expected from the
    // serial line's own init.
    EXPECT_TRUE(log.contains("cannot open"));

    sensor.setAnswering(false);
    gesture quiet(sensor.devicePath().c_str(), approachTrigger);
    EXPECT_FALSE(quiet.init());
    EXPECT_TRUE(log.contains("no sensor answers"));
    // The quiet sensor was asked once; the next init asks again with a new reader.
    EXPECT_EQ(sensor.identifyRequests(), 1u);
    sensor.setAnswering(true);
    EXPECT_TRUE(quiet.init());  // the line was given back: it opens again
}

TEST_F(GestureSensor, LineUnpluggedAndBackIsReadAgain) {
    testsupport::TempDir dir;
    const std::string link = dir.name("ttyUSB.SiMFB");
    // The link keeps one path for the program, although each plugIn gives a new pseudo-terminal.
    ASSERT_TRUE(sensor.linkAt(link));
    testsupport::LogCapture log;
    gesture g(link.c_str(), approachTrigger);
    ASSERT_TRUE(g.init());
    g.setNotificationHandler(record);

    sensor.unplug();
    // Unplugged, the sensor has no line to write to.
    EXPECT_FALSE(sensor.sendGesture(0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!log.contains("lost") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(log.contains("sensor line " + link + " lost"));
    ASSERT_TRUE(sensor.plugIn());
    // Longer than the reader's two-second wait before each reopen.
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!log.contains("back") && std::chrono::steady_clock::now() < back) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(log.contains("back"));
    sensor.sendGesture(3);
    EXPECT_EQ(waitFor(1), (std::vector<gesture::_eGesture>{gesture::eDown}));
    // Reopen tries made while unplugged fail without a log line, so the loss is logged only once.
    EXPECT_EQ(log.count("lost"), 1u);
}

TEST(Gesture, LibraryVersion) { EXPECT_GT(gesture::version(), 0); }

} // namespace
