// The controller's tick, once a second on the main thread.
#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"

bool pk_proxy::poll() {
    if (softOff_.load()) {
        dfi_ovra_log("prxy: soft off requested");
        return false;
    }
    tTime::checkForTimeChange();
    updateDisplayTemperature();
    heating_check();
    return true;
}
