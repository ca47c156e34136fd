#pragma once
// The operating figures that survive a restart and their text form,
// statistics.stat: one "key=value" line each, ended by "\r\n", in a fixed
// key order.
#include <cstdint>
#include <vector>

#include "kt/tString.h"

struct tTrafficTotals {
    tString interface;
    uint64_t rx = 0;
    uint64_t tx = 0;
};

struct tStatisticsRecord {
    static constexpr unsigned kKeys = 12;
    // Logical displays are 16-bit numbers; an index beyond is no display.
    static constexpr unsigned kMaxLogicalDisplays = 65536;

    uint32_t operatingMinuteCounter = 0;
    uint32_t updateCounter = 0;
    double energyOwn_Ws = 0;
    double energyHeat_kWh = 0;
    uint32_t wakeupDiff_sec = 0;
    uint64_t wakeupPowerDownTime_sec = 0;
    uint64_t operatingSecondsCounter = 0;
    uint64_t highPowerActiveCounter_ms = 0;
    uint32_t lastHeating_time = 0;
    std::vector<tString> currentImages;  // per logical display
    std::vector<int> currentChains;      // per logical display, -1 none
    uint32_t lastImgUpdate_time = 0;
    std::vector<tTrafficTotals> traffic; // in file order
    int16_t tempCaseMin = 1000;
    int64_t tempCaseMinTime = 0;
    int16_t tempCaseMax = -1000;
    int64_t tempCaseMaxTime = 0;
    uint32_t keystrokes[kKeys] = {};
};

tString statisticsToText(const tStatisticsRecord& record);
// Takes every line it knows into record; unknown lines are skipped and an
// unreadable value reads as its default.  Traffic lines are collected per
// interface in order of first appearance.
void readStatisticsText(const tString& text, tStatisticsRecord& record);
