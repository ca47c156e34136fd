/*
 * Exercises pk_statistics, which keeps operating counters, per-interface traffic, own and heating
 * energy, case temperature extremes, keystrokes and image updates in a key=value file named
 * statistics.stat in its directory. The constructor loads that file, and the object writes it back
 * every fifth minute, on some setters and when it is destroyed, unless savingAllowed is false. The
 * tests feed live readings through poll_1s, using a shared tSystemState and heating switch that
 * SetUp resets before each test. A manual clock fixes every stored time, and a fresh temporary
 * directory isolates each test's file.
 */
#include "core/pk_statistics.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "kt/clock.h"
#include "kt/tFile.h"
#include "testsupport/temp_dir.h"

namespace {

tSystemState liveState;
pk_statistics::Heating heating{true, true, true};

class StatisticsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    kt::ScopedManualClock clock_;
    void SetUp() override {
        liveState = tSystemState();
        heating = {true, true, true};
    }
    // Builds a statistics object for the test directory with a heater resistance in milliohms and
    // a supply type. It loads any file already there.
    std::unique_ptr<pk_statistics> make(tePkPowerSupplyType type = PK_POWER_SUPPLY_230V_AC, uint16_t mOhm = 0) {
        return std::make_unique<pk_statistics>(dir_.path(), mOhm, type);
    }
    tString file() {
        tString text;
        text.loadFromFile(dir_.name("statistics.stat").c_str());
        return text;
    }
    // The key names in file order, taken as the text before '=' on each non-empty CRLF line.
    std::vector<tString> keys() {
        tStringList lines;
        lines.separateString(file(), "\r\n");
        std::vector<tString> k;
        for (const tString& l : lines)
            if (!l.empty()) k.push_back(l.strBefor("="));
        return k;
    }
};

TEST_F(StatisticsTest, FileHoldsTheKeysInOrder) {
    auto stat = make();
    stat->notifyImageUpdate("a.png", 1, 3);
    stat->incrementTraffic("eth0", 10, 20);
    stat->incrementTraffic("wlan0", 10, 20);
    ASSERT_TRUE(stat->save());
    const std::vector<tString> expected{
        "operatingMinuteCounter", "updateCounter", "energyOwn_Ws", "energyHeat_kWh", "wakeupDiff_sec",
        "wakeupPowerDownTime_sec", "operatingSecondsCounter", "highPowerActiveCounter_ms", "lastHeating_time",
        "currentImage_name_0", "currentImage_name_1", "currentImageChain_name_0", "currentImageChain_name_1",
        "lastImgUpdate_time", "trafficRx.eth0", "trafficTx.eth0", "tempCaseMin", "tempCaseMinTime", "tempCaseMax",
        "tempCaseMaxTime", "keystrokeCount0", "keystrokeCount1", "keystrokeCount2", "keystrokeCount3",
        "keystrokeCount4", "keystrokeCount5", "keystrokeCount6", "keystrokeCount7", "keystrokeCount8",
        "keystrokeCount9", "keystrokeCount10", "keystrokeCount11"};
    EXPECT_EQ(keys(), expected);
    EXPECT_NE(file().find("\r\ncurrentImage_name_1=a.png\r\ncurrentImageChain_name_0=-1\r\n"
                          "currentImageChain_name_1=3\r\n"),
              std::string::npos);
}

TEST_F(StatisticsTest, FiguresSurviveARestart) {
    {
        auto stat = make();
        for (int i = 0; i < 3; ++i) stat->incrementOperatingMinuteCounter();
        stat->incrementKeystrokeCounter(4);
        stat->incrementKeystrokeCounter(12);
        stat->addToEnergyConsumption(2500000);
        stat->incrementTraffic("ppp0", 7, 9);
        stat->poll_1s(-12, 250, liveState, heating);
        stat->notifyImageUpdate("b.png", 0, -1);
    }  // the destructor saves what the last save missed
    auto stat = make();
    EXPECT_EQ(stat->operatingMinuteCounter(), 3u);
    EXPECT_EQ(stat->keystrokeCounter(4), 1u);
    EXPECT_EQ(stat->keystrokeCounter(12), 0u);
    EXPECT_DOUBLE_EQ(stat->energyOwn_Ws(), 2.5);
    EXPECT_EQ(stat->trafficRx(), 9u);
    EXPECT_EQ(stat->trafficTx(), 7u);
    EXPECT_EQ(stat->tempCaseMin(), -12);
    EXPECT_EQ(stat->tempCaseMinTime(), 1767225600);
    EXPECT_EQ(stat->getCurrentImage(), "b.png");
    EXPECT_EQ(stat->imageUpdateCounter(), 1u);
    EXPECT_EQ(stat->getCurrentImageChainForLogDisp(0), -1);
    // A slot index beyond the stored ones reads as an empty name.
    EXPECT_EQ(stat->getCurrentImageForLogDisp(5), "");
}

// Counts are cumulative kernel readings. 5000 then 7000 adds up to 7000. A drop to 300 is taken as
// a restart and adds the whole 300, giving 7300. A single reading does not make the interface
// active.
TEST_F(StatisticsTest, TrafficCountersWrap) {
    auto stat = make();
    stat->incrementTraffic("eth0", 0, 5000);
    EXPECT_FALSE(stat->ifaceActive("eth0"));
    stat->incrementTraffic("eth0", 0, 7000);
    EXPECT_EQ(stat->trafficRx(), 7000u);
    stat->incrementTraffic("eth0", 0, 300);  // the kernel started again
    EXPECT_EQ(stat->trafficRx(), 7300u);
    EXPECT_TRUE(stat->ifaceActive("eth0"));
    EXPECT_FALSE(stat->ifaceActive("ppp0"));
    stat->incrementTraffic("wlan0", 1, 1);
    EXPECT_EQ(stat->trafficRx(), 7300u);
}

// Four minutes write nothing, and the fifth saves. The sixth does not save again, so the file
// still shows 5.
TEST_F(StatisticsTest, SavesEveryFifthMinute) {
    auto stat = make();
    for (int i = 0; i < 4; ++i) stat->incrementOperatingMinuteCounter();
    EXPECT_FALSE(tFileInfo::exists(dir_.name("statistics.stat").c_str()));
    stat->incrementOperatingMinuteCounter();
    EXPECT_NE(file().find("operatingMinuteCounter=5\r\n"), std::string::npos);
    stat->incrementOperatingMinuteCounter();
    EXPECT_NE(file().find("operatingMinuteCounter=5\r\n"), std::string::npos);
}

// On 12 V the power per heater is U²/R: 144/2 = 72 W, and two heaters give 144. On 230 V each
// heater counts 200 W. Heating off or an unknown resistance gives 0. One second of 72 W is
// 72/3600000 kWh.
TEST_F(StatisticsTest, HeatingPowerBySupply) {
    struct Case {
        tePkPowerSupplyType type;
        uint16_t mOhm;
        bool first, second, on;
        double watts;
    };
    liveState.voltage1_mV = 12000;
    const Case cases[] = {
        {PK_POWER_SUPPLY_230V_AC, 0, true, true, true, 400},
        {PK_POWER_SUPPLY_230V_AC, 0, true, false, true, 200},
        {PK_POWER_SUPPLY_230V_AC, 0, true, true, false, 0},
        {PK_POWER_SUPPLY_12V_DC_BATTERY, 2000, true, true, true, 144},
        {PK_POWER_SUPPLY_12V_DC_MAINS_ADAPTER, 2000, false, true, true, 72},
        {PK_POWER_SUPPLY_12V_DC_BATTERY, 0, true, true, true, 0},
    };
    for (const Case& c : cases) {
        heating = {c.on, c.first, c.second};
        auto stat = make(c.type, c.mOhm);
        stat->resetStatistics();
        stat->poll_1s(20, 0, liveState, heating);
        EXPECT_DOUBLE_EQ(stat->power_heat_W(), c.watts) << c.type << " " << c.mOhm;
        EXPECT_DOUBLE_EQ(stat->energyHeat_kWh(), c.watts / 3600000.0);
        // Stops the destructor writing, so the next case loads nothing from this one.
        stat->savingAllowed = false;
    }
}

// The heating state is asked for only where it is counted: asking also
// ends a heating the engine did not ask for (a forced one, say).
TEST_F(StatisticsTest, HeatingIsCountedFor230VAndFor12VWithAKnownHeater) {
    struct Case {
        tePkPowerSupplyType type;
        uint16_t mOhm;
        bool counted;
    };
    const Case cases[] = {
        {PK_POWER_SUPPLY_230V_AC, 0, true},
        {PK_POWER_SUPPLY_12V_DC_BATTERY, 0, false},
        {PK_POWER_SUPPLY_12V_DC_BATTERY, 2000, true},
        {PK_POWER_SUPPLY_12V_DC_MAINS_ADAPTER, 0, false},
        {PK_POWER_SUPPLY_12V_DC_MAINS_ADAPTER, 12600, true},
    };
    for (const Case& c : cases) {
        auto stat = make(c.type, c.mOhm);
        EXPECT_EQ(stat->countsHeating(), c.counted) << c.type << " " << c.mOhm;
        stat->savingAllowed = false;
    }
}

// The estimate is the sum over both rails: 12 V × 0.5 A plus 5 V × 0.2 A gives 7 W, so 7 Ws per
// poll. Once a measured 1 Ws is added, the next poll adds no estimate, giving 8 rather than 15.
TEST_F(StatisticsTest, OwnEnergyIsEstimatedUntilMeasured) {
    liveState.voltage1_mV = 12000;
    liveState.current1_mA = 500;   // 6 W
    liveState.voltage2_mV = 5000;
    liveState.current2_mA = 200;   // 1 W
    auto stat = make();
    stat->poll_1s(20, 0, liveState, heating);
    EXPECT_DOUBLE_EQ(stat->power_own_W(), 7.0);
    EXPECT_DOUBLE_EQ(stat->energyOwn_Ws(), 7.0);
    stat->addToEnergyConsumption(1000000);
    stat->poll_1s(20, 0, liveState, heating);
    EXPECT_DOUBLE_EQ(stat->energyOwn_Ws(), 8.0);
}

// An equal reading later does not move the recorded times. After resetStatistics both extremes
// read the last temperature, 30.
TEST_F(StatisticsTest, CaseTemperatureExtremesKeepTheirFirstTime) {
    auto stat = make();
    clock_->setWallSeconds(100);
    stat->poll_1s(30, 0, liveState, heating);
    clock_->setWallSeconds(200);
    stat->poll_1s(30, 0, liveState, heating);
    EXPECT_EQ(stat->tempCaseMax(), 30);
    EXPECT_EQ(stat->tempCaseMaxTime(), 100);
    EXPECT_EQ(stat->tempCaseMinTime(), 100);
    stat->resetStatistics();
    EXPECT_EQ(stat->tempCaseMax(), 30);
    EXPECT_EQ(stat->tempCaseMin(), 30);
}

// The not-yet-measured marker leaves the extremes untouched, so the first real 25 becomes both.
TEST_F(StatisticsTest, CaseTemperatureNotYetMeasuredIsNoExtreme) {
    auto stat = make();
    stat->poll_1s(tSystemState::kNoCaseTemperature, 0, liveState, heating);
    stat->poll_1s(25, 0, liveState, heating);
    EXPECT_EQ(stat->tempCaseMax(), 25);
    EXPECT_EQ(stat->tempCaseMin(), 25);
}

// 100 ms of high power in each of 3600 one-second polls gives 10 %. With no polls the ratio is 0.
TEST_F(StatisticsTest, HighPowerRatio) {
    auto stat = make();
    EXPECT_EQ(stat->highPowerActiveRatio_percent(), 0);
    for (int i = 0; i < 3600; ++i) stat->poll_1s(20, 100, liveState, heating);
    EXPECT_DOUBLE_EQ(stat->highPowerActiveRatio_percent(), 10.0);
}

// The old Wh key converts at 3600 Ws each (2 gives 7200) and is saved under the Ws key.
// Unparsable, out-of-range or over-32-bit values fall back to defaults: 1000 and -1000 are the
// unset extremes. An LF-only line still parses. Unknown keys, the wlan0 counter, keystroke 12 and
// image slots beyond the stored ones are ignored.
TEST_F(StatisticsTest, OldAndMalformedValuesLoad) {
    dir_.file("statistics.stat",
              "energyOwn_Wh=2\r\nupdateCounter=12x\r\ntempCaseMin=cold\r\ntempCaseMax=99999\r\n"
              "currentImageChain_name_2=none\r\ncurrentImage_name_99999999999=x\r\nkeystrokeCount12=5\r\n"
              "keystrokeCount3=8\nwakeupDiff_sec=4294967296\r\nunknown=1\r\ntrafficRx.wlan0=5\r\n");
    auto stat = make();
    EXPECT_DOUBLE_EQ(stat->energyOwn_Ws(), 7200.0);
    EXPECT_EQ(stat->imageUpdateCounter(), 0u);
    EXPECT_EQ(stat->tempCaseMin(), 1000);
    EXPECT_EQ(stat->tempCaseMax(), -1000);
    EXPECT_EQ(stat->getCurrentImageChainForLogDisp(2), -1);
    EXPECT_EQ(stat->keystrokeCounter(3), 8u);
    EXPECT_EQ(stat->wakeupDiff_sec(), 0u);
    EXPECT_EQ(stat->trafficRx(), 0u);
    ASSERT_TRUE(stat->save());
    EXPECT_NE(file().find("energyOwn_Ws=7200\r\n"), std::string::npos);
    EXPECT_EQ(file().find("energyOwn_Wh"), std::string::npos);
}

// Saves immediately and stores the manual clock's current time as the power-down time. 0 sets both
// values back to 0.
TEST_F(StatisticsTest, WakeUpValues) {
    auto stat = make();
    stat->setWakeUpValues(600);
    EXPECT_NE(file().find("wakeupPowerDownTime_sec=1767225600\r\n"), std::string::npos);
    stat->setWakeUpValues(0);
    EXPECT_NE(file().find("wakeupDiff_sec=0\r\nwakeupPowerDownTime_sec=0\r\n"), std::string::npos);
}

// With saving off, neither the setters nor the destructor create the file.
TEST_F(StatisticsTest, NoWritesWhileSavingIsNotAllowed) {
    auto stat = make();
    stat->savingAllowed = false;
    stat->notifyImageUpdate("a.png", 0, -1);
    stat->setLastHeating(5);
    stat.reset();
    EXPECT_FALSE(tFileInfo::exists(dir_.name("statistics.stat").c_str()));
}

// A writer killed at any moment, also between writing and renaming, leaves
// the last complete file behind.
TEST_F(StatisticsTest, KilledWriterLeavesAReadableFile) {
    // The child runs on the real clock and rewrites the file without end until the parent kills it
    // after 20 to 48 ms. Each time, the file must still run from the first key to the last.
    make()->save();
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kt::setClock(nullptr);
            pk_statistics stat(dir_.path(), 0, PK_POWER_SUPPLY_230V_AC);
            for (int i = 0;; ++i) stat.notifyImageUpdate("image" + tString::fromInt(i) + ".png", uint16_t(i % 40), i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::vector<tString> k = keys();
        ASSERT_FALSE(k.empty());
        EXPECT_EQ(k.front(), "operatingMinuteCounter");
        EXPECT_EQ(k.back(), "keystrokeCount11");
    }
    // What the killed writers left beside the file goes with the next start.
    make();
    // Constructing a new object removes whatever the killed writers left, so only the statistics
    // file remains.
    EXPECT_EQ(tFileInfo::getFileList(dir_.path().c_str(), false), (tStringList{"statistics.stat"}));
}

} // namespace
