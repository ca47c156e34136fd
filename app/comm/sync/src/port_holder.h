#pragma once
// Which program listens on a TCP port of this machine, for the log line of
// a source that finds its port taken.
#include <cstdint>

#include "kt/tString.h"

namespace sync_port {

// "<name> (pid <n>)" of the process holding a listening TCP socket on
// port, from the kernel's socket tables under procRoot; "an unknown
// program" when none can be told (another user's process, no /proc).
tString holderOf(uint16_t port, const tString& procRoot = "/proc");

} // namespace sync_port
