// The small state texts and the figures of the statistics that the status
// pages, the self-information image and the log collection show.
#include "calamity/pk_calamityMode.h"
#include "core/pk_statistics.h"
#include "facade.h"

tString pk_proxy::calamityMode_state() {
    int32_t mode = 0;
    {
        tLockGuard guard(stateLock_, "");
        mode = state_.calamityModeState;
    }
    // The calamity-mode thread's own state while it exists.
    mode = reach(&pk_proxy::calamityMode_, mode, [](pk_calamityMode& c) { return c.state(); });
    // Any value outside 0 to 2, from either source, is reported as "invalid".
    switch (mode) {
    case 0:
        return "deactivated";
    case 1:
        return "idle";
    case 2:
        return "ACTIVE";
    default:
        return "invalid";
    }
}

double pk_proxy::power_heat_W() {
    // Each figure passes reach a zero of its own return type, so the lambda's result and the
    // fallback share one type.
    return reach(&pk_proxy::statistics_, 0.0, [](pk_statistics& s) { return s.power_heat_W(); });
}

double pk_proxy::energy_own_Wh() {
    // Watt-seconds are divided by 3600 to give watt-hours, for example 7200 Ws gives 2.0 Wh.
    return reach(&pk_proxy::statistics_, 0.0, [](pk_statistics& s) { return s.energyOwn_Ws() / 3600.0; });
}

double pk_proxy::energy_heat_kWh() {
    return reach(&pk_proxy::statistics_, 0.0, [](pk_statistics& s) { return s.energyHeat_kWh(); });
}

uint64_t pk_proxy::statistics_getTrafficRx() {
    return reach(&pk_proxy::statistics_, uint64_t(0), [](pk_statistics& s) { return s.trafficRx(); });
}

uint64_t pk_proxy::statistics_getTrafficTx() {
    return reach(&pk_proxy::statistics_, uint64_t(0), [](pk_statistics& s) { return s.trafficTx(); });
}

int16_t pk_proxy::statistics_getMinCaseTemp() {
    return reach(&pk_proxy::statistics_, int16_t(0), [](pk_statistics& s) { return s.tempCaseMin(); });
}

int64_t pk_proxy::statistics_getMinCaseTempTime() {
    return reach(&pk_proxy::statistics_, int64_t(0), [](pk_statistics& s) { return s.tempCaseMinTime(); });
}

int16_t pk_proxy::statistics_getMaxCaseTemp() {
    return reach(&pk_proxy::statistics_, int16_t(0), [](pk_statistics& s) { return s.tempCaseMax(); });
}

int64_t pk_proxy::statistics_getMaxCaseTempTime() {
    return reach(&pk_proxy::statistics_, int64_t(0), [](pk_statistics& s) { return s.tempCaseMaxTime(); });
}
