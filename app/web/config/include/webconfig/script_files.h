#pragma once
// The browser scripts of the configuration page, written into the web
// directory's "js" folder at start: "password.js" (the password rules,
// the same as password_rules.h) and "cfgTs.js" (the time-slot overview).
#include "kt/tString.h"

namespace webconfig {

// webDir: the directory served as "/web/".  False when a file could not be
// written.
bool writeScriptFiles(const tString& webDir);

} // namespace webconfig
