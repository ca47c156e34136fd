// Wi-Fi: the passphrase as the user entered it.  Kept as it is for the
// network setup; never logged.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kWifi[] = {
    CFG_TEXT("wifi", "passphasePlain", wifiPassphrase, "", false),
};

} // namespace

extern const tCfgSection cfgSectionWifi = {"wifi", 3, kWifi, 1, nullptr, nullptr};
