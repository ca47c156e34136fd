// DAB reception: the switches, the service to tune and where received
// data goes.
#include "config/cfg_section.h"

namespace {

// Each row binds an attribute of the "dab" element to a field of the DAB settings; interval
// defaults to 60 and timeout to 30.
const tCfgAttr kDab[] = {
    CFG_ROW("dab", "userEnabled", dab.userEnabled, 0),
    CFG_ROW("dab", "timeSync", dab.timeSync, 0),
    CFG_ROW("dab", "recvMot", dab.recvMot, 0),
    CFG_ROW("dab", "recvJournaline", dab.recvJournaline, 0),
    CFG_ROW("dab", "recvDLS", dab.recvDLS, 0),
    CFG_ROW("dab", "sid", dab.sid, 0),
    CFG_ROW("dab", "cid", dab.cid, 0),
    CFG_ROW("dab", "freq", dab.freq, 0),
    CFG_TEXT("dab", "script", dab.script, "", false),
    CFG_TEXT("dab", "directory", dab.directory, "", false),
    CFG_ROW("dab", "interval", dab.interval, 60),
    CFG_ROW("dab", "timeout", dab.timeout, 30),
    CFG_TEXT("dab", "outFile", dab.outFile, "", false),
    CFG_TEXT("dab", "test", dab.test, "", false),
};

} // namespace

// Both hooks are null, so this section is read and written only through its table, and its row
// count comes from the table's size.
extern const tCfgSection cfgSectionDab = {"dab", 8, kDab, sizeof kDab / sizeof kDab[0], nullptr, nullptr};
