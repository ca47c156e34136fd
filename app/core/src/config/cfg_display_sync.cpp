// Display synchronisation: the role of this sign among signs showing the
// same content, the source sign's address and the link's TCP port.
#include "config/cfg_section.h"

namespace {

const tCfgAttr kDisplaySync[] = {
    CFG_ROW("dispSync", "role", syncRole, PK_SYNC_ROLE_NONE),
    CFG_ROW("dispSync", "port", syncPort, PK_SYNC_DEFAULT_PORT),
    CFG_TEXT("dispSync", "server", syncSourceIp, "", false),
};

} // namespace

extern const tCfgSection cfgSectionDisplaySync = {"dispSync", 10, kDisplaySync,
                                                  sizeof kDisplaySync / sizeof kDisplaySync[0], nullptr, nullptr};
