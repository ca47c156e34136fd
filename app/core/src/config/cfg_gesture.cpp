// The proximity sensor's approach threshold, taken as found: only its
// setter keeps it within bounds.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kGesture[] = {
    CFG_ROW("gesture", "proxyApproachTriggerValue", gestureApproach, 800),
};

} // namespace

extern const tCfgSection cfgSectionGesture = {"gesture", 10, kGesture, 1, nullptr, nullptr};
