// The mode for visually handicapped users: its settings and image relations.
#include "config/cfg_section.h"

namespace {

void readVhcm(pk_config& c, tXML& xml, const tCfgSection&) { c.readVhcmSettings_ts(&xml, c.workDirectory()); }
void writeVhcm(pk_config& c, const tXMLNode& root, const tCfgSection&) { c.writeVhcmSettings_ts(root); }

} // namespace

extern const tCfgSection cfgSectionVhcm = {"vhcm", 7, nullptr, 0, readVhcm, writeVhcm};
