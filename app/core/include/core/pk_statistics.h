#pragma once
// The sign's long-term operating figures: operating time, display updates
// and the image on each logical display, energy of the electronics and of
// the heating, high-power time, heating and wake-up times, case temperature
// extremes, key presses and network traffic.  They survive restarts in
// statistics.stat.  No thread of its own: the controller calls it once a
// second and whenever something countable happens, holding its own lock
// for it; only the traffic list has a lock here.
#include <cstdint>
#include <vector>

#include "core/power_supply.h"
#include "core/statistics_file.h"
#include "core/system_state.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class pk_statistics {
public:
    // The heating circuits as the controller found them: whether heating
    // runs, and which of the two circuits are switched on.
    struct Heating {
        bool on = false;
        bool first = false;
        bool second = false;
    };

    // Cleared by the controller after its last save before the program
    // ends; save() writes only while it is set.
    bool savingAllowed = true;

    pk_statistics(const tString& workDirectory, uint16_t heaterResistance_mOhm, tePkPowerSupplyType supplyType);
    // Saves the figures: an orderly shutdown keeps what was counted since
    // the last save.
    ~pk_statistics();
    pk_statistics(const pk_statistics&) = delete;
    pk_statistics& operator=(const pk_statistics&) = delete;

    // The second's figures.  The caller gathers the system state and the
    // heating before it takes the statistics' lock: asking other parts of
    // the controller from inside it would take their locks in the opposite
    // order to theirs.
    void poll_1s(short caseTemperature, long long highPowerTime_ms, const tSystemState& state,
                 const Heating& heating);
    // Whether the heating power is counted: a 230 V heating, or a 12 V one
    // with a known heater resistance.  Only then does the second's figure
    // need the heating state.
    bool countsHeating() const;
    void addToEnergyConsumption(uint64_t energy_uWs);
    void incrementTraffic(const tString& interface, uint64_t txBytes, uint64_t rxBytes);
    uint64_t trafficRx();
    uint64_t trafficTx();
    static bool ifaceValid(const tString& interface);
    bool ifaceActive(const tString& interface);
    void clearTraffic();

    void notifyImageUpdate(const tString& image, uint16_t logicalDisplay, int chainId);
    void setCurrentImage(const tString& image, uint16_t logicalDisplay);
    void setCurrentImageChainId(int chainId, uint16_t logicalDisplay);
    tString getCurrentImageForLogDisp(uint16_t logicalDisplay) const;
    int getCurrentImageChainForLogDisp(uint16_t logicalDisplay) const;
    tString getCurrentImage() const { return getCurrentImageForLogDisp(0); }
    uint32_t getLastImgUpdateTime() const { return r_.lastImgUpdate_time; }
    uint32_t imageUpdateCounter() const { return r_.updateCounter; }
    uint32_t operatingMinuteCounter() const { return r_.operatingMinuteCounter; }
    uint64_t operatingSecondsCounter() const { return r_.operatingSecondsCounter; }
    uint32_t getLastHeating() const { return r_.lastHeating_time; }

    void incrementKeystrokeCounter(uint8_t key);
    uint32_t keystrokeCounter(uint8_t key) const;
    void incrementOperatingMinuteCounter();
    void setWakeUpValues(uint32_t diff_sec);
    uint32_t wakeupDiff_sec() const { return r_.wakeupDiff_sec; }
    uint64_t wakeupPowerDownTime_sec() const { return r_.wakeupPowerDownTime_sec; }
    void setLastHeating(uint32_t time);
    double highPowerActiveRatio_percent() const;

    double energyOwn_Ws() const { return r_.energyOwn_Ws; }
    double energyHeat_kWh() const { return r_.energyHeat_kWh; }
    double power_own_W() const { return ownPower_W_; }
    double power_heat_W() const { return heatingPower_W_; }
    int16_t tempCaseMin() const { return r_.tempCaseMin; }
    int64_t tempCaseMinTime() const { return r_.tempCaseMinTime; }
    int16_t tempCaseMax() const { return r_.tempCaseMax; }
    int64_t tempCaseMaxTime() const { return r_.tempCaseMaxTime; }

    void resetStatistics();
    // Writes statistics.stat whole through a temporary file; false when
    // saving is not allowed or the write failed.
    bool save();
    void load();
    const tString& filePath() const { return filePath_; }

private:
    struct tInterfaceTraffic {
        tString interface;
        uint64_t rxTotal = 0, rxLast = 0;
        bool rxChanged = false;
        uint64_t txTotal = 0, txLast = 0;
        bool txChanged = false;
    };
    double heatingPower(const tSystemState& state, const Heating& heating) const;

    tString filePath_;
    bool ownEnergyEstimate_ = true;
    double ownPower_W_ = 0;
    double heatingPower_W_ = 0;
    double heaterResistance_Ohm_;
    tePkPowerSupplyType supplyType_;
    tStatisticsRecord r_;           // traffic is kept in traffic_, not here
    tCriticalSection trafficLock_{"_trf"};
    std::vector<tInterfaceTraffic> traffic_;
};
