/*
 * Keeps a record r_ of operating time, energy, case temperature extremes, key presses and image
 * updates, plus per-interface traffic totals, and persists them as text in statistics.stat. The
 * constructor resets, then loads the file. poll_1s adds one second of power, energy and runtime
 * per call. Traffic counters pass through account, so a kernel counter restart loses no bytes.
 * Saves happen on destruction, every fifth operating minute and after several events; only
 * traffic_ is guarded by trafficLock_.
 */
#include "core/pk_statistics.h"

#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

// Assumed draw of each of the two heater circuits on a 230 V supply, counted whole while a circuit
// is on.
const double kHeaterCircuit230V_W = 200.0;

// A raw kernel counter into a running total; a counter below the last one
// means the kernel started counting again.
void account(uint64_t counter, uint64_t& total, uint64_t& last, bool& changed) {
    // A zero reading is ignored and leaves last unchanged, so it is not taken as a restart.
    if (counter == 0) return;
    if (counter >= last) {
        total += counter - last;
        if (counter != last) changed = true;
    } else {
        // With last at 1000, a counter of 1500 adds 500; a following counter of 200 adds the whole
        // 200 and becomes the new last.
        total += counter;
        changed = true;
    }
    last = counter;
}

} // namespace

pk_statistics::pk_statistics(const tString& workDirectory, uint16_t heaterResistance_mOhm,
                             tePkPowerSupplyType supplyType)
    : filePath_(workDirectory.completePath() + "statistics.stat"),
      heaterResistance_Ohm_(heaterResistance_mOhm / 1000.0),
      supplyType_(supplyType) {
    // Reset values stand when the file is missing or unreadable.
    resetStatistics();
    load();
}

pk_statistics::~pk_statistics() { save(); }

void pk_statistics::poll_1s(short caseTemperature, long long highPowerTime_ms, const tSystemState& state,
                            const Heating& heating) {
    if (highPowerTime_ms > 0) r_.highPowerActiveCounter_ms += uint64_t(highPowerTime_ms);
    ++r_.operatingSecondsCounter;

    // mV times mA over 1000 gives mW per input; the sum over 1000 gives W. For example, 12000 mV
    // at 500 mA gives 6000 mW, which is 6 W.
    const uint32_t p1 = uint32_t(state.voltage1_mV * state.current1_mA) / 1000u;
    const uint32_t p2 = uint32_t(state.voltage2_mV * state.current2_mA) / 1000u;
    ownPower_W_ = (p1 + p2) / 1000.0;

    // Before the first measurement the record holds its no-value marker,
    // which is no temperature the case had.
    if (caseTemperature != tSystemState::kNoCaseTemperature) {
        if (caseTemperature < r_.tempCaseMin) {
            r_.tempCaseMin = caseTemperature;
            r_.tempCaseMinTime = tTime::nowUncritical();
        }
        if (caseTemperature > r_.tempCaseMax) {
            r_.tempCaseMax = caseTemperature;
            r_.tempCaseMaxTime = tTime::nowUncritical();
        }
    }
    heatingPower_W_ = heatingPower(state, heating);
    // One second at ownPower_W_ adds that many Ws, but only until a measured value arrives.
    // Heating gains W/3,600,000 kWh per second, so 400 W for an hour adds 0.4 kWh.
    if (ownEnergyEstimate_) r_.energyOwn_Ws += ownPower_W_;
    r_.energyHeat_kWh += heatingPower_W_ / 3600000.0;
}

// Always on 230 V, on 12 V only with a known resistance, false for any other supply type.
bool pk_statistics::countsHeating() const {
    switch (supplyType_) {
    case PK_POWER_SUPPLY_230V_AC:
        return true;
    case PK_POWER_SUPPLY_12V_DC_BATTERY:
    case PK_POWER_SUPPLY_12V_DC_MAINS_ADAPTER:
        return heaterResistance_Ohm_ != 0;
    }
    return false;
}

double pk_statistics::heatingPower(const tSystemState& state, const Heating& heating) const {
    switch (supplyType_) {
    case PK_POWER_SUPPLY_230V_AC:
        if (!heating.on) return 0;
        return (heating.first ? kHeaterCircuit230V_W : 0) + (heating.second ? kHeaterCircuit230V_W : 0);
    case PK_POWER_SUPPLY_12V_DC_BATTERY:
    case PK_POWER_SUPPLY_12V_DC_MAINS_ADAPTER: {
        if (heaterResistance_Ohm_ == 0 || !heating.on) return 0;
        // On 12 V each circuit draws U squared over R from input-1 voltage: 12 V on 4.7 ohms gives
        // about 30.6 W.
        const double volts = state.voltage1_mV / 1000.0;
        const double circuit = volts * volts / heaterResistance_Ohm_;
        return (heating.first ? circuit : 0) + (heating.second ? circuit : 0);
    }
    }
    return heatingPower_W_;
}

// The first nonzero measured value ends the per-second estimate for good; energy already estimated
// stays in the total. 2,500,000 uWs adds 2.5 Ws.
void pk_statistics::addToEnergyConsumption(uint64_t energy_uWs) {
    if (energy_uWs == 0) return;
    if (ownEnergyEstimate_) {
        ownEnergyEstimate_ = false;
        dfi_ovra_log("stat: use energy calculation by axc (%llu uWs)", (unsigned long long)energy_uWs);
    }
    r_.energyOwn_Ws += double(energy_uWs) / 1000000.0;
}

bool pk_statistics::ifaceValid(const tString& interface) { return interface == "eth0" || interface == "ppp0"; }

void pk_statistics::incrementTraffic(const tString& interface, uint64_t txBytes, uint64_t rxBytes) {
    if (!ifaceValid(interface)) return;
    tLockGuard guard(trafficLock_, "pk_statistics::incrementTraffic");
    for (tInterfaceTraffic& t : traffic_) {
        if (t.interface != interface) continue;
        account(rxBytes, t.rxTotal, t.rxLast, t.rxChanged);
        account(txBytes, t.txTotal, t.txLast, t.txChanged);
        return;
    }
    // A new interface takes the reported counters as both total and baseline.
    tInterfaceTraffic t;
    t.interface = interface;
    t.rxTotal = t.rxLast = rxBytes;
    t.txTotal = t.txLast = txBytes;
    traffic_.push_back(t);
    dfi_ovra_log("stat: increment traffic for new iface '%s' (tx: %llu; rx: %llu)", interface.c_str(),
                 (unsigned long long)txBytes, (unsigned long long)rxBytes);
}

uint64_t pk_statistics::trafficRx() {
    tLockGuard guard(trafficLock_, "pk_statistics::trafficRx");
    uint64_t sum = 0;
    for (const tInterfaceTraffic& t : traffic_) sum += t.rxTotal;
    return sum;
}

uint64_t pk_statistics::trafficTx() {
    tLockGuard guard(trafficLock_, "pk_statistics::trafficTx");
    uint64_t sum = 0;
    for (const tInterfaceTraffic& t : traffic_) sum += t.txTotal;
    return sum;
}

// Gives the rx change flag that account sets; an unknown interface gives false.
bool pk_statistics::ifaceActive(const tString& interface) {
    tLockGuard guard(trafficLock_, "pk_statistics::ifaceActive");
    for (const tInterfaceTraffic& t : traffic_)
        if (t.interface == interface) return t.rxChanged;
    return false;
}

void pk_statistics::clearTraffic() {
    tLockGuard guard(trafficLock_, "pk_statistics::clearTraffic");
    traffic_.clear();
}

// Each update is counted, timed in 32-bit seconds, recorded for its display and saved at once.
void pk_statistics::notifyImageUpdate(const tString& image, uint16_t logicalDisplay, int chainId) {
    ++r_.updateCounter;
    r_.lastImgUpdate_time = uint32_t(tTime::nowUncritical());
    setCurrentImage(image, logicalDisplay);
    setCurrentImageChainId(chainId, logicalDisplay);
    save();
}

void pk_statistics::setCurrentImage(const tString& image, uint16_t logicalDisplay) {
    // The lists grow to reach the display index; new chain slots hold -1, the same value returned
    // for unknown displays.
    if (r_.currentImages.size() <= logicalDisplay) r_.currentImages.resize(size_t(logicalDisplay) + 1);
    r_.currentImages[logicalDisplay] = image;
}

void pk_statistics::setCurrentImageChainId(int chainId, uint16_t logicalDisplay) {
    if (r_.currentChains.size() <= logicalDisplay) r_.currentChains.resize(size_t(logicalDisplay) + 1, -1);
    r_.currentChains[logicalDisplay] = chainId;
}

tString pk_statistics::getCurrentImageForLogDisp(uint16_t logicalDisplay) const {
    return logicalDisplay < r_.currentImages.size() ? r_.currentImages[logicalDisplay] : tString();
}

int pk_statistics::getCurrentImageChainForLogDisp(uint16_t logicalDisplay) const {
    return logicalDisplay < r_.currentChains.size() ? r_.currentChains[logicalDisplay] : -1;
}

void pk_statistics::incrementKeystrokeCounter(uint8_t key) {
    // A key outside the array is ignored.
    if (key < tStatisticsRecord::kKeys) ++r_.keystrokes[key];
}

uint32_t pk_statistics::keystrokeCounter(uint8_t key) const {
    return key < tStatisticsRecord::kKeys ? r_.keystrokes[key] : 0;
}

void pk_statistics::incrementOperatingMinuteCounter() {
    ++r_.operatingMinuteCounter;
    // Saving every fifth minute limits what a power cut can lose.
    if (r_.operatingMinuteCounter % 5 == 0) save();
}

void pk_statistics::setWakeUpValues(uint32_t diff_sec) {
    r_.wakeupDiff_sec = diff_sec;
    // A zero difference stores a power-down time of 0.
    r_.wakeupPowerDownTime_sec = diff_sec ? uint64_t(tTime::now().seconds()) : 0;
    save();
}

void pk_statistics::setLastHeating(uint32_t time) {
    if (time == r_.lastHeating_time) return;
    r_.lastHeating_time = time;
    save();
}

double pk_statistics::highPowerActiveRatio_percent() const {
    if (r_.operatingSecondsCounter == 0) return 0;
    // ms over seconds over 10 gives percent: 30,000 ms in 600 s gives 5.
    return double(r_.highPowerActiveCounter_ms) / double(r_.operatingSecondsCounter) / 10.0;
}

// Temperature extremes, current images and wake-up values are kept.
void pk_statistics::resetStatistics() {
    ownPower_W_ = 0;
    heatingPower_W_ = 0;
    r_.energyOwn_Ws = 0;
    r_.energyHeat_kWh = 0;
    r_.operatingMinuteCounter = 0;
    r_.operatingSecondsCounter = 0;
    r_.highPowerActiveCounter_ms = 0;
    r_.updateCounter = 0;
    r_.lastImgUpdate_time = 0;
    for (uint32_t& k : r_.keystrokes) k = 0;
    clearTraffic();
}

bool pk_statistics::save() {
    if (!savingAllowed) return false;
    // Traffic totals are appended to a copy under trafficLock_, and the text is written
    // atomically.
    tStatisticsRecord record = r_;
    {
        tLockGuard guard(trafficLock_, "pk_statistics::save");
        for (const tInterfaceTraffic& t : traffic_) record.traffic.push_back({t.interface, t.rxTotal, t.txTotal});
    }
    const tString text = statisticsToText(record);
    if (!tFile::writeFileAtomic(filePath_.c_str(), text.data(), text.size())) {
        dfi_ovra_log("stat: saving %s failed", filePath_.c_str());
        return false;
    }
    return true;
}

void pk_statistics::load() {
    tFile::removeAtomicLeftovers(filePath_.c_str());
    if (!tFileInfo::exists(filePath_.c_str())) return;
    tString text;
    if (!text.loadFromFile(filePath_.c_str(), 8u << 20)) {
        dfi_ovra_log("stat: %s unreadable", filePath_.c_str());
        return;
    }
    tStatisticsRecord loaded;
    readStatisticsText(text, loaded);
    const std::vector<tTrafficTotals> traffic = std::move(loaded.traffic);
    loaded.traffic.clear();
    // r_ is replaced by the parsed record as a whole; traffic is replayed below.
    r_ = loaded;
    clearTraffic();
    for (const tTrafficTotals& t : traffic) {
        // The first call creates the entry with the saved rx total and tx at 0; the second adds tx
        // through account from a baseline of 0. The saved totals then serve as baselines for the
        // next kernel counters.
        incrementTraffic(t.interface, 0, t.rx);
        incrementTraffic(t.interface, t.tx, 0);
    }
    dfi_ovra_log("stat: loaded");
}
