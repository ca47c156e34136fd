// The sign's own address on the station bus.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kKelos[] = {
    CFG_ROW("kelos", "addr", kelosAddress, 1),
};

} // namespace

extern const tCfgSection cfgSectionKelos = {"kelos", 8, kKelos, 1, nullptr, nullptr};
