// The live state record on a running controller: what the auxiliary
// controller's readings leave in it, the copies readers get, the status
// LEDs and the version table.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "controller/pk_proxy.h"
#include "controller_fixture.h"
#include "kt/tTime.h"
#include "core/tParam.h"
#include "pk_gpio.h"

namespace {

// Each test runs against a controller started by the fixture. The proxy's free functions write to
// and copy from the live record only while a controller exists, as the last test shows after
// proxy_.reset().
class SystemStateTest : public controllertest::ControllerFixture {
protected:
    // Starting in the constructor gives each test a fresh controller, and so a record that holds
    // only its no-value markers.
    SystemStateTest() { start(); }

    // Returns a copy taken through the proxy, so later writes by other threads do not change a
    // value a test already holds.
    static tSystemState state() {
        tSystemState s;
        pk_proxy::getSystemState(&s);
        return s;
    }
    // Always passes case temperature 21 and energy 0, so tests using this helper see
    // caseTemperature 21 and add no energy. The second supply defaults to 0 mV and 0 mA.
    static void measure(uint8_t humidity, uint16_t voltage1, uint32_t current1, uint16_t voltage2 = 0,
                        uint32_t current2 = 0) {
        pk_proxy::updateSystemStateMeasurement(humidity, voltage1, current1, 21, voltage2, current2, 0);
    }
    // Reads a GPIO line of the simulated board, which is how the tests see the LEDs the controller
    // drives.
    bool line(unsigned number) const { return board_.line(number); }
};

TEST_F(SystemStateTest, FreshRecordHoldsItsNoValueMarkers) {
    const tSystemState s = state();
    // kNoMeanPower marks that no measurement has come in yet. The first measurement replaces it
    // outright instead of being averaged in.
    EXPECT_EQ(s.meanPower, tSystemState::kNoMeanPower);
    // 200 is also the humidity value a measurement carries when it has none; see
    // MissingHumidityAndVoltageKeepThePreviousReading.
    EXPECT_EQ(s.humidity_percent, 200);
    // 120 serves as the no-value marker for the case and panel temperatures.
    EXPECT_EQ(s.caseTemperature, 120);
    EXPECT_EQ(s.proximityRange_mm, -1);
    EXPECT_EQ(s.proximityMinRange_mm, -1);
    EXPECT_EQ(s.detectedBaseRevision, -1);
    EXPECT_EQ(s.panelTemperature[3], 120.0);
    // Without an auxiliary controller there is no link to rate and no
    // power failure it could report.
    EXPECT_EQ(s.linkErrorRate, -1.0);
    EXPECT_EQ(s.auxPowerFail, 0);
    EXPECT_EQ(proxy_->calamityMode_state(), "deactivated");
}

// Power is the sum over both supplies of voltage times current / 1000. The second call gives 18000
// + 6000 = 24000, and the mean becomes (12000 × 990 + 24000 × 10) / 1000 = 12120.
TEST_F(SystemStateTest, FirstMeasurementSetsTheMeanThenReadingsWeighIn990To10) {
    measure(45, 12000, 1000);  // 12000 x 1000 / 1000
    EXPECT_EQ(state().meanPower, 12000u);
    measure(46, 12000, 1500, 5000, 1200);  // 18000 + 6000
    EXPECT_EQ(state().meanPower, (12000u * 990 + 24000u * 10) / 1000);
    const tSystemState s = state();
    EXPECT_EQ(s.humidity_percent, 46);
    EXPECT_EQ(s.current1_mA, 1500u);
    EXPECT_EQ(s.voltage2_mV, 5000u);
    EXPECT_EQ(s.current2_mA, 1200u);
    EXPECT_EQ(s.caseTemperature, 21);
}

TEST_F(SystemStateTest, MissingHumidityAndVoltageKeepThePreviousReading) {
    measure(45, 12000, 1000);
    // Humidity 200 and voltage 0 count as missing, so 45 and 12000 stay in the record while the
    // new current is taken. The mean then moves as in the previous test, to 12120.
    measure(200, 0, 2000);  // the kept 12000 mV gives 24000
    const tSystemState s = state();
    EXPECT_EQ(s.humidity_percent, 45);
    EXPECT_EQ(s.voltage1_mV, 12000u);
    EXPECT_EQ(s.current1_mA, 2000u);
    EXPECT_EQ(s.meanPower, (12000u * 990 + 24000u * 10) / 1000);
}

// Two equal readings leave the mean unchanged because the weights 990 and 10 add up to 1000. Here
// 4 000 000 × 990 = 3 960 000 000 lies beyond the signed 32-bit range.
TEST_F(SystemStateTest, LargePowerDoesNotWrapTheMean) {
    measure(45, 1000, 4000000);  // 4 000 000: 990 times that exceeds 32 bits
    measure(45, 1000, 4000000);
    EXPECT_EQ(state().meanPower, 4000000u);
}

TEST_F(SystemStateTest, MeasuredEnergyReachesTheStatistics) {
    // 7200 Ws divided by 3600 s per hour gives the 2 Wh seen both in the record and in the proxy's
    // energy statistics.
    pk_proxy::updateSystemStateMeasurement(45, 12000, 1000, 21, 0, 0, 7200000000ull);  // 7200 Ws
    EXPECT_DOUBLE_EQ(state().energyOwn_Wh, 2.0);
    EXPECT_DOUBLE_EQ(proxy_->energy_own_Wh(), 2.0);
}

// Only real readings move the minimum and maximum. The no-value marker -1 neither starts nor
// changes them, yet it is still stored as the current range.
TEST_F(SystemStateTest, ProximityRangeKeepsItsExtremesSinceStart) {
    struct Reading {
        int32_t range;
        int32_t min;
        int32_t max;
    };
    const Reading readings[] = {
        {-1, -1, -1},    // no value: no extremes yet
        {500, 500, 500},
        {300, 300, 500},
        {-1, 300, 500},  // no value leaves them
        {900, 300, 900},
        {400, 300, 900},
    };
    for (const Reading& r : readings) {
        // Apart from the range, every call passes the same arguments, which the checks after the
        // loop read back as sensor type, rate, ambient light, activity and key bits.
        pk_proxy::updateFastStateMeasurement(2, r.range, 7, 130, 1, 0x5);
        const tSystemState s = state();
        EXPECT_EQ(s.proximityRange_mm, r.range);
        EXPECT_EQ(s.proximityMinRange_mm, r.min) << r.range;
        EXPECT_EQ(s.proximityMaxRange_mm, r.max) << r.range;
    }
    const tSystemState s = state();
    EXPECT_EQ(s.proximitySensorType, 2);
    EXPECT_EQ(s.proximityRate, 7);
    EXPECT_EQ(s.ambientLight, 130);
    EXPECT_EQ(s.proximityActivity, 1);
    EXPECT_EQ(s.keyBits, 0x5);
}

// Readings are scaled by 1 / 1 000 000, so 500000 becomes 0.5. motion keeps the latest reading per
// axis, while motionPeak keeps the reading with the largest magnitude.
TEST_F(SystemStateTest, PeaksKeepTheLargestMagnitudeWithItsSign) {
    pk_proxy::updateGyroData(500000, 0, 0, 0, 0, 2000000);
    pk_proxy::updateGyroData(-700000, 0, 0, 0, 0, -1000000);
    // On axis 0, 600000 is smaller than the stored -700000, so -0.7 stays. On axis 5, |-2 000 000|
    // only equals the stored 2 000 000, and only a strictly larger magnitude replaces a peak.
    pk_proxy::updateGyroData(600000, 0, 0, 0, 0, -2000000);  // equal magnitude: the first stays
    tSystemState s = state();
    EXPECT_FLOAT_EQ(s.motion[0], 0.6f);
    EXPECT_FLOAT_EQ(s.motion[5], -2.0f);
    EXPECT_FLOAT_EQ(s.motionPeak[0], -0.7f);
    EXPECT_FLOAT_EQ(s.motionPeak[1], 0.0f);
    EXPECT_FLOAT_EQ(s.motionPeak[5], 2.0f);

    // The reset clears the peaks only; the current motion values stay as they were.
    proxy_->methods()->sysState_resetGyroData();
    s = state();
    for (float peak : s.motionPeak) EXPECT_EQ(peak, 0.0f);
    EXPECT_FLOAT_EQ(s.motion[0], 0.6f);
}

TEST_F(SystemStateTest, ExtendedStateAndIlluminationAreRecorded) {
    pk_proxy::updateSystemStateAuxExtended(4, true, false, true);
    pk_proxy::onIlluminationStateChanged(3, 1);
    tSystemState s = state();
    EXPECT_EQ(s.detectedBaseRevision, 4);
    EXPECT_TRUE(s.mainsDetected);
    EXPECT_FALSE(s.auxExtendedBit1);
    EXPECT_TRUE(s.rtcSupplyGood);
    EXPECT_TRUE(s.illuminationActive);
    // A nonzero first argument (3 here, 1 in TableReachesTheWriters) made illumination active; 0
    // clears it.
    pk_proxy::onIlluminationStateChanged(0, 1);
    EXPECT_FALSE(state().illuminationActive);
}

TEST_F(SystemStateTest, TickRecordsLoadAndUpTimes) {
    // The program's start stamp is taken once per process, under whichever
    // test clock ran first: move this test's clock past it, so that neither
    // reading is cut at 0 seconds.
    const int64_t up = tim_upTime_sec();
    // With an up time of 0 this advances 1000 ms, so the uptime check that follows has at least
    // one second to see.
    if (up < 1) clock_->advanceMs((1 - up) * 1000);
    proxy_->sysState_updateLoadAndUpTimes();
    const tSystemState before = state();
    EXPECT_GT(before.upTimeSystem_s, 0);
    EXPECT_LE(before.cpuLoad, 100);
    clock_->advanceMs(3000);
    proxy_->sysState_updateLoadAndUpTimes();
    // The 3000 ms step shows up as 2 or 3 seconds, depending on where the whole seconds fall.
    EXPECT_GE(state().upTimeKt_s, before.upTimeKt_s + 2);
    EXPECT_LE(state().upTimeKt_s, before.upTimeKt_s + 3);
}

// The methods table reaches the same record as the free functions: each writer called through it
// shows up in the copy read back through it.
TEST_F(SystemStateTest, TableReachesTheWriters) {
    tstPkGeneralMethods* m = proxy_->methods();
    // A case temperature of -3 comes back as -3, so the field keeps its sign.
    m->updateSystemStateMeasurement(50, 11000, 1000, -3, 0, 0, 0);
    m->updateFastStateMeasurement(1, 250, 0, 0, 0, 0);
    m->updateSystemStateAuxExtended(2, false, true, false);
    m->updateGyroData(1000000, 0, 0, 0, 0, 0);
    m->onIlluminationStateChanged(1, 0);
    tSystemState s;
    m->getSystemState(&s);
    EXPECT_EQ(s.voltage1_mV, 11000u);
    EXPECT_EQ(s.caseTemperature, -3);
    EXPECT_EQ(s.proximityRange_mm, 250);
    EXPECT_TRUE(s.auxExtendedBit1);
    EXPECT_FLOAT_EQ(s.motionPeak[0], 1.0f);
    EXPECT_TRUE(s.illuminationActive);
}

TEST_F(SystemStateTest, IdentifyBlinksTheUserLedsOncePerSecondInsteadOfTheHeartbeat) {
    tHwConfig hw;
    ASSERT_TRUE(pk_proxy::getHwCfg(&hw));
    const pk_gpio::Lines& lines = pk_gpio::linesOfRevision(hw.baseRevision);
    auto userLeds = [&](bool level) {
        for (unsigned led = 0; led < pk_gpio::kUserLeds; ++led)
            if (line(lines.userLed[led]) != level) return false;
        return true;
    };
    // By this sequence the heartbeat toggles on every call. During identify the user LEDs change
    // only on calls with true, one step per call, and a call with false leaves them as they are.
    proxy_->doLedStuff(true);
    const bool heartbeat = line(lines.heartbeatLed);
    proxy_->doLedStuff(false);
    EXPECT_NE(line(lines.heartbeatLed), heartbeat);  // the heartbeat blinks on every call

    // While identifying, the heartbeat LED is held at its level and the user LEDs blink in its
    // place.
    proxy_->identify(true);
    const bool heartbeatHeld = line(lines.heartbeatLed);
    proxy_->doLedStuff(true);
    EXPECT_TRUE(userLeds(true));
    proxy_->doLedStuff(false);  // within the same second nothing changes
    EXPECT_TRUE(userLeds(true));
    proxy_->doLedStuff(true);
    EXPECT_TRUE(userLeds(false));
    EXPECT_EQ(line(lines.heartbeatLed), heartbeatHeld);

    // Once identify ends, the next call toggles the heartbeat again.
    proxy_->identify(false);
    proxy_->doLedStuff(true);
    EXPECT_NE(line(lines.heartbeatLed), heartbeatHeld);
}

TEST_F(SystemStateTest, VersionTableListsTheApplicationAndTheLibraries) {
    const tVersionTable shortForm = pk_proxy::versionInformation(true);
    // The short form lists only the application and the auxiliary component; the full form adds
    // the kernel and the libraries.
    ASSERT_EQ(shortForm.size(), 2u);
    EXPECT_EQ(shortForm[1].component, "luRadio");
    EXPECT_EQ(shortForm[0].category, "app.");
    EXPECT_EQ(shortForm[0].component, "core");
    EXPECT_EQ(shortForm[0].version, "2.39.0.1933 - REL 94 (Mar 20 2024 - 08:50:29)");

    const tVersionTable full = proxy_->methods()->versionInformation(false);
    const char* const expected[][2] = {
        {"sys.", "kernel"},  {"app.", "core"},    {"app.", "part.pcdi"},     {"lib.", "epdc"},
        {"lib.", "kt"},      {"lib.", "dab"},     {"lib.", "solarCharger"},  {"lib.", "boardId"},
        {"lib.", "image"},   {"lib.", "networkConfig"}, {"lib.", "gesture"}, {"lib.", "tts"},
        {"lib.", "gpio"},    {"lib.", "layout"},  {"lib.", "png"},           {"aux.", "luRadio"},
    };
    // Checked by index, so the order of the table is part of what is tested, not only its
    // contents.
    ASSERT_EQ(full.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(full[i].category, expected[i][0]) << i;
        EXPECT_EQ(full[i].component, expected[i][1]) << i;
        EXPECT_FALSE(full[i].version.empty()) << full[i].component;
    }
    EXPECT_EQ(full[2].version, "1.21");
    EXPECT_EQ(full[3].version, "3.9.2.196");
    EXPECT_EQ(full[6].version, "1.0.0");   // the solar charger library's own text
    EXPECT_EQ(full[10].version, "1.0.0");  // the gesture library's 10000
    EXPECT_EQ(full[11].version.find("eSpeak NG "), 0u) << full[11].version;
    EXPECT_EQ(full[12].version, "1.1.1.8");
    EXPECT_EQ(full[14].version, "1.6.39");
}

TEST_F(SystemStateTest, VersionTextsBySelector) {
    // By selector the application version comes without the build-time part in parentheses that
    // the version table carries.
    EXPECT_EQ(pk_proxy::getVersion(PK_VERSION_APPLICATION), "2.39.0.1933 - REL 94");
    EXPECT_EQ(proxy_->methods()->getVersion(PK_VERSION_AUX_FIRMWARE), "");  // no auxiliary controller
    // A selector outside the known ones gives an empty text rather than an error.
    EXPECT_EQ(pk_proxy::getVersion(static_cast<tePkVersion>(7)), "");
}

// The auxiliary controller's thread writes while the tick and readers on
// other threads copy.
TEST_F(SystemStateTest, WritersAndReadersOnSeveralThreads) {
    // The ranges written run from 100 to 299, which sets the extremes checked after the join.
    std::thread aux([] {
        for (int i = 0; i < 200; ++i) {
            measure(40, 12000, 1000);
            pk_proxy::updateGyroData(i, -i, 0, 0, 0, 0);
            pk_proxy::updateFastStateMeasurement(3, 100 + i, 0, 0, 0, 0);
        }
    });
    std::thread reader([] {
        for (int i = 0; i < 200; ++i) {
            const tSystemState s = state();
            // Every measurement here is 12000 × 1000 / 1000 = 12000, so the mean can only be the
            // marker or 12000; any other value would mean a copy torn mid-write.
            EXPECT_TRUE(s.meanPower == tSystemState::kNoMeanPower || s.meanPower == 12000u);
        }
    });
    // Meanwhile the main thread runs the tick's own writers, the load and up times and the LEDs.
    for (int i = 0; i < 50; ++i) {
        proxy_->sysState_updateLoadAndUpTimes();
        proxy_->doLedStuff(true);
    }
    aux.join();
    reader.join();
    const tSystemState s = state();
    EXPECT_EQ(s.meanPower, 12000u);
    EXPECT_EQ(s.proximityMinRange_mm, 100);
    EXPECT_EQ(s.proximityMaxRange_mm, 299);
}

TEST_F(SystemStateTest, WritersAndReadersDoNothingWithoutController) {
    // Dropping the controller turns every writer into a no-op and leaves readers with nothing to
    // copy.
    proxy_.reset();
    measure(45, 12000, 1000);
    pk_proxy::updateGyroData(1, 2, 3, 4, 5, 6);
    pk_proxy::sysState_resetGyroData();
    tSystemState s;
    s.cpuLoad = 9;
    pk_proxy::getSystemState(&s);
    // getSystemState leaves the caller's struct untouched, so the 9 set above survives.
    EXPECT_EQ(s.cpuLoad, 9);
    // The marker here comes from tSystemState's own default construction, not from the controller.
    EXPECT_EQ(s.meanPower, tSystemState::kNoMeanPower);
    EXPECT_TRUE(pk_proxy::versionInformation(false).empty());
    EXPECT_EQ(pk_proxy::getVersion(PK_VERSION_APPLICATION), "");
}

} // namespace
