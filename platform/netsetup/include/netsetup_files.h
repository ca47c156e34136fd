#pragma once
// Where the library's files are: the interfaces file and the access-point
// settings, below a root that is "/" unless the program or a test moves it.
// Set the root at start, before other threads use the library.
#include "kt/tString.h"

namespace netsetup {

// prefix: a directory standing for "/", or empty for the real root.
void setRootPrefix(const tString& prefix);
tString rootPrefix();

// The default files under the root.
tString interfacesFile();  // /etc/network/interfaces
tString hostApdFile();     // /etc/hostapd.conf

} // namespace netsetup
