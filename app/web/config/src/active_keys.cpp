/*
 * Lists the key numbers the key section offers. Key 0 is always listed, then keys 1 to 5 when the
 * gesture sensor call reports one, then keys 7, 9, 10 and 11 when auxActive finds them in the
 * system state.
 */
#include "webconfig/active_keys.h"

std::vector<uint16_t> getActiveKeys(bool gestureSensor, bool auxActive) {
    std::vector<uint16_t> keys{0};
    if (gestureSensor) keys.insert(keys.end(), {1, 2, 3, 4, 5});
    if (auxActive) keys.insert(keys.end(), {7, 9, 10, 11});
    return keys;
}

namespace webconfig {

std::vector<uint16_t> activeKeys(tstPkGeneralMethods& methods, const tConfigPageCalls& calls) {
    tSystemState state;
    if (methods.getSystemState) methods.getSystemState(&state);
    return getActiveKeys(calls.gestureSensor && calls.gestureSensor(), auxActive(state));
}

} // namespace webconfig
