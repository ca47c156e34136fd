#pragma once
// The keys this sign has: key 0 always, the gesture keys 1 to 5 with a
// gesture sensor, keys 7, 9, 10 and 11 while the auxiliary controller
// reports activity.  Keys 6 (approach) and 8 never take a dedicated row.
#include <cstdint>
#include <vector>

#include "core/system_state.h"
#include "webconfig/config_page_calls.h"

std::vector<uint16_t> getActiveKeys(bool gestureSensor, bool auxActive);

namespace webconfig {

// The latest fast-state sample of the auxiliary controller shows activity
// when either of its two low activity bits is set.
inline bool auxActive(const tSystemState& state) { return (state.proximityActivity & 0x03) != 0; }

// The keys the page shows now, from the controller's state.
std::vector<uint16_t> activeKeys(tstPkGeneralMethods& methods, const tConfigPageCalls& calls);

} // namespace webconfig
