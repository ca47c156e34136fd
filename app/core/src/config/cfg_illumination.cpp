// Illumination: the lamp's mode, its proximity sensor and supply voltages.
#include "config/cfg_section.h"

namespace {

// Each row binds one attribute of the illumination element to a field under aux. The CFG_CLAMPED
// rows carry two numbers more than the CFG_ROW rows, a lower and an upper bound. The three CFG_ROW
// rows, opMode, considerProxyRate and fromDuskTillDawn, carry no bounds.
const tCfgAttr kIllumination[] = {
    CFG_ROW("illumination", "opMode", aux.opMode, 2),
    CFG_CLAMPED("illumination", "onTime_s", aux.onTime_s, 20, 1, 254),
    CFG_CLAMPED("illumination", "rangeOffset", aux.rangeOffset, 1500, 1, 9000),
    CFG_CLAMPED("illumination", "minRange", aux.minRange, 255, 1, 9000),
    CFG_CLAMPED("illumination", "proxyRate", aux.proxyRate, 1500, 1, 100),
    CFG_ROW("illumination", "considerProxyRate", aux.considerProxyRate, 0),
    CFG_CLAMPED("illumination", "offVoltage", aux.offVoltage, 11000, 10500, 12500),
    CFG_CLAMPED("illumination", "onVoltage", aux.onVoltage, 12500, 11000, 13000),
    CFG_ROW("illumination", "fromDuskTillDawn", aux.fromDuskTillDawn, 0),
    CFG_CLAMPED("illumination", "pwmRatio", aux.pwmRatio, 100, 0, 100),
};

} // namespace

// The row count is taken from the table's size, so adding or removing a row needs no change here.
extern const tCfgSection cfgSectionIllumination = {
    "illumination", 9, kIllumination, sizeof kIllumination / sizeof kIllumination[0], nullptr, nullptr};
