// The OpenVPN tunnels.
#include "config/cfg_section.h"

namespace {

// Both hooks pass straight through to pk_config's own OpenVPN reader and writer.
void readOpenVpn(pk_config& c, tXML& xml, const tCfgSection&) { c.readOpenVpn_ts(&xml); }
void writeOpenVpn(pk_config& c, const tXMLNode& root, const tCfgSection&) { c.writeOpenVpn_ts(root); }

} // namespace

// There is no attribute table, so the hooks do all the work.
extern const tCfgSection cfgSectionOpenVpn = {"openVpn", 9, nullptr, 0, readOpenVpn, writeOpenVpn};
