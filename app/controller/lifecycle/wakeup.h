#pragma once
// Wake-up orders of the sleep road.
#include <cstdint>

namespace ovra {

// The first argument of a power-related sleep (2^24 - 1): the second is
// the voltage to wake at.
constexpr int64_t kPowerRelatedWakeup = 16777215;
// A low-power sleep wakes when the supply has risen this far above the
// voltage it went to sleep at.
constexpr int64_t kWakeVoltageMargin_mV = 1500;

// The wake-up order is given shortened to 97.46 %, the correction of the
// auxiliary controller's timer against real seconds.
inline uint32_t correctedWakeupSeconds(uint32_t seconds) {
    return static_cast<uint32_t>(uint64_t(seconds) * 9746u / 10000u);
}

} // namespace ovra
