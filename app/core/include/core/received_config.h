#pragma once
// What a configuration file from the server must hold before the sign
// takes it: the sign restarts on it, and one without its way back to the
// server (only "<ovra/>", say) would leave it on defaults, unreachable.
#include "kt/tString.h"
#include "kt/tXML.h"

namespace ovra {

// True when the parsed document names an enabled server connection with a
// host and a valid port; otherwise false with the reason in why.
bool cfg_keepsServerReachable(tXML& document, tString* why);

} // namespace ovra
