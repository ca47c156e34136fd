// The web accounts: "users" and the built-in accounts' changed passwords.
#include "config/cfg_section.h"

namespace {

void readUsers(pk_config& c, tXML& xml, const tCfgSection&) { c.readUserSettings(&xml); }
void writeUsers(pk_config& c, const tXMLNode& root, const tCfgSection&) { c.writeUserSettings(root); }

} // namespace

extern const tCfgSection cfgSectionUsers = {"users", 7, nullptr, 0, readUsers, writeUsers};
