// Calamity mode: the user's switch, the warning template and the keywords
// that start and end a warning.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kCalamity[] = {
    CFG_ROW("calamityMode", "userEna", calamity.userEna, 0),
    CFG_TEXT("calamityMode", "refSvgFile", calamity.refSvgFile, "", false),
    tCfgAttr{"calamityMode", "ewfStartTag", tCfgType::Text, CFG_REF(calamity.ewfStartTag), 0, "ewf_alarm", false, 0, 0,
             false, true},
    tCfgAttr{"calamityMode", "ewfEndTag", tCfgType::Text, CFG_REF(calamity.ewfEndTag), 0, "kein Alarm aktiv", false, 0,
             0, false, true},
};

} // namespace

extern const tCfgSection cfgSectionCalamity = {"calamityMode", 3, kCalamity, sizeof kCalamity / sizeof kCalamity[0],
                                               nullptr, nullptr};
