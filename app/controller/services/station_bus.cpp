// What the controller offers a slave on the station bus.
#include "core/pk_config.h"
#include "facade.h"
#include "refresh/pk_platform.h"

// The fallback 0 is the address reported when reach does not run the lambda.
uint8_t pk_proxy::kelos_getAddr() {
    return reach(&pk_proxy::config_, uint8_t(0), [](pk_config& c) { return c.kelos_getAddress(); });
}

void pk_proxy::kelos_setAddress(uint8_t address) {
    // The lambda returns true only when it runs, so configured keeps the fallback false when the
    // config can't be reached, and then nothing is saved.
    const bool configured = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.kelos_setAddress(address);
        return true;
    });
    if (configured) saveConfig("set kelos address");
}

tString pk_proxy::kelos_lastContact() {
    const int seconds = reach(&pk_proxy::platform_, 0, [](pk_platform& p) { return p.lastStationControllerContact(); });
    // A count of 0 seconds is reported as "no contact"; any other value is returned as its decimal
    // text.
    return seconds == 0 ? tString("no contact") : tString::fromInt(seconds);
}

void pk_proxy::kelos_getTemeratures(double* display1, double* display2, short* caseTemperature) {
    tSystemState state;
    getSystemState(&state);
    // Each out-pointer may be null and is then skipped; only panel temperatures 0 and 1 are passed
    // on.
    if (display1) *display1 = state.panelTemperature[0];
    if (display2) *display2 = state.panelTemperature[1];
    if (caseTemperature) *caseTemperature = state.caseTemperature;
}

void pk_proxy::bypassKelosData(const uint8_t*, uint16_t) {}

void pk_proxy::sendKelosData(const uint8_t* buffer, uint16_t length) {
    reachVoid(&pk_proxy::platform_, [&](pk_platform& p) { p.sendKelosData(buffer, length); });
}
