// The controller's live state record: the auxiliary controller thread and
// the tick write into it, every reader gets a copy with the figures of the
// components that own them filled in.  The state lock is held only for the
// copy or the update itself, never together with a component lock.
#include <sys/sysinfo.h>

#include <cstdlib>

#include "aux/pk_auxCntrl.h"
#include "core/pk_statistics.h"
#include "core/pk_sys.h"
#include "facade.h"
#include "keys/pk_keyControl.h"
#include "power/pk_powerControl.h"

namespace {

// The reading of largest magnitude wins; at equal magnitude the first one
// seen stays.
void keepPeak(float value, float* peak) {
    // Example: with a peak of -3, a value of 2.5 leaves it unchanged, and a value of -4 replaces
    // it. A value of 0 never replaces any peak.
    const float magnitude = std::abs(*peak);
    if ((value > 0 && value > magnitude) || (value < 0 && value < -magnitude)) *peak = value;
}

} // namespace

// Returns without writing anything when there is no instance or state is null. The copied
// auxPowerFail and linkErrorRate are reset to 0 and -1 before the components are asked, so stored
// values for these fields never reach the reader.
void pk_proxy::getSystemState(tSystemState* state) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy || !state) return;
    {
        tLockGuard guard(proxy->stateLock_, "");
        *state = proxy->state_;
    }
    // Without the auxiliary controller or its link: no power failure
    // reported by it and no link to rate.
    state->auxPowerFail = 0;
    state->linkErrorRate = -1.0;
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) {
        // Only aux state 1 fills these fields. In any other state, the defaults set above stay and
        // illuminationActive keeps the copy from state_.
        if (a.state() != 1) return;
        state->auxPowerFail = a.powerGood() ? 0 : 1;
        state->illuminationActive = a.illuminationOn();
        state->linkErrorRate = a.hdlcErrorRate();
        uint64_t counts[3];
        a.linkCounters(counts);
        // Each 64-bit counter is split into a low half and a high half. For example, counts[1] =
        // 0x100000005 gives linkCounters[2] = 5 and linkCounters[3] = 1. The bound on the loop
        // stops early if kLinkCounters has room for fewer than three pairs.
        for (unsigned i = 0; i < 3 && 2 * i + 1 < tSystemState::kLinkCounters; ++i) {
            state->linkCounters[2 * i] = static_cast<uint32_t>(counts[i]);
            state->linkCounters[2 * i + 1] = static_cast<uint32_t>(counts[i] >> 32);
        }
    });
    state->powerGood =
        reach(&pk_proxy::powerControl_, false, [](pk_powerControl& p) { return p.powerFailState() != PFM_POWER_FAIL; });
    reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) {
        for (unsigned key = 0; key < tSystemState::kKeys; ++key)
            state->keystrokes[key] = s.keystrokeCounter(static_cast<uint8_t>(key));
        state->operatingMinutes = s.operatingMinuteCounter();
        state->imageUpdates = s.imageUpdateCounter();
        // Watt-seconds become watt-hours by dividing by 3600. For example, 7200 Ws gives 2.0 Wh.
        state->energyOwn_Wh = s.energyOwn_Ws() / 3600.0;
        state->energyHeat_kWh = s.energyHeat_kWh();
    });
}

void pk_proxy::updateSystemStateMeasurement(uint8_t humidity, uint16_t voltage1_mV, uint32_t current1,
                                            int16_t caseTemperature, uint16_t voltage2_mV, uint32_t current2,
                                            uint64_t energy_uWs) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    {
        tLockGuard guard(proxy->stateLock_, "");
        tSystemState& s = proxy->state_;
        if (humidity != tSystemState::kNoHumidity) s.humidity_percent = humidity;
        // A reading of 0 V is a failed reading, not a dead supply.
        if (voltage1_mV != 0) s.voltage1_mV = voltage1_mV;
        s.current1_mA = current1;
        s.caseTemperature = caseTemperature;
        s.voltage2_mV = voltage2_mV;
        s.current2_mA = current2;
        // This uses the stored voltage1, so a reading of 0 mV is computed with the previous good
        // voltage. Example: current1 500 at 12000 mV, with current2 0, gives 6000.
        const uint32_t power = current2 * s.voltage2_mV / 1000u + current1 * s.voltage1_mV / 1000u;
        // The first reading seeds the mean. After that, each reading has a weight of 1%. Example:
        // a mean of 6000 and a reading of 7000 give (6000*990 + 7000*10)/1000 = 6010.
        if (s.meanPower == tSystemState::kNoMeanPower) s.meanPower = power;
        // Weighted in 64 bits: a large reading must not wrap the mean.
        s.meanPower = static_cast<uint32_t>((uint64_t(s.meanPower) * 990u + uint64_t(power) * 10u) / 1000u);
    }
    // Runs after stateLock_ is released, so the state lock is not held during the statistics call.
    reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) { s.addToEnergyConsumption(energy_uWs); });
}

void pk_proxy::updateSystemStateAuxExtended(int8_t detectedBaseRevision, bool mainsDetected, bool bit1,
                                            bool rtcSupplyGood) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tLockGuard guard(proxy->stateLock_, "");
    tSystemState& s = proxy->state_;
    s.detectedBaseRevision = detectedBaseRevision;
    s.mainsDetected = mainsDetected;
    s.auxExtendedBit1 = bit1;
    s.rtcSupplyGood = rtcSupplyGood;
}

void pk_proxy::updateGyroData(int32_t ax, int32_t ay, int32_t az, int32_t gx, int32_t gy, int32_t gz) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    const int32_t raw[tSystemState::kAxes] = {ax, ay, az, gx, gy, gz};
    tLockGuard guard(proxy->stateLock_, "");
    tSystemState& s = proxy->state_;
    for (unsigned axis = 0; axis < tSystemState::kAxes; ++axis) {
        // Example: a raw value of 2500000 is stored as 2.5.
        s.motion[axis] = static_cast<float>(raw[axis]) / 1000000.0f;
        keepPeak(s.motion[axis], &s.motionPeak[axis]);
    }
}

void pk_proxy::sysState_resetGyroData() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tLockGuard guard(proxy->stateLock_, "");
    // Once reset to 0, a peak is replaced by the next nonzero reading of either sign.
    for (float& peak : proxy->state_.motionPeak) peak = 0;
}

void pk_proxy::updateFastStateMeasurement(uint8_t sensorType, int32_t range, int32_t rate, int32_t luminance,
                                          uint8_t activity, uint16_t keyBits) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    tLockGuard guard(proxy->stateLock_, "");
    tSystemState& s = proxy->state_;
    s.proximitySensorType = sensorType;
    s.proximityRange_mm = range;
    s.proximityRate = rate;
    s.ambientLight = luminance;
    s.proximityActivity = activity;
    s.keyBits = keyBits;
    if (range == -1) return;
    // -1 marks a minimum or maximum that is still unset, so the first valid range fills both. For
    // example, ranges of 800 and then 300 give a minimum of 300 and a maximum of 800.
    if (s.proximityMinRange_mm == -1 || s.proximityMinRange_mm > range) s.proximityMinRange_mm = range;
    if (s.proximityMaxRange_mm == -1 || s.proximityMaxRange_mm < range) s.proximityMaxRange_mm = range;
}

void pk_proxy::onIlluminationStateChanged(uint8_t active, uint8_t mode) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    {
        tLockGuard guard(proxy->stateLock_, "");
        proxy->state_.illuminationActive = active != 0;
    }
    reachVoid(&pk_proxy::keyControl_, [&](pk_keyControl& k) { k.setIlluminationState(active, mode); });
}

void pk_proxy::sysState_updateLoadAndUpTimes() {
    struct sysinfo info {};
    // If sysinfo fails, the system uptime is 0. A non-positive application uptime is stored as 0.
    // All readings are taken before the lock, so the lock covers only the three stores.
    const int64_t systemUp = sysinfo(&info) == 0 ? static_cast<int64_t>(info.uptime) : 0;
    const uint8_t load = pk_sys::readCpuLoad();
    const int64_t appUp = tim_upTime_sec();
    tLockGuard guard(stateLock_, "");
    state_.upTimeSystem_s = systemUp;
    state_.cpuLoad = load;
    state_.upTimeKt_s = appUp > 0 ? static_cast<uint64_t>(appUp) : 0;
}
