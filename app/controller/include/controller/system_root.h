#pragma once
// Fixed paths outside the work directory (the heartbeat file, the time
// zone link, device nodes) are taken below one root prefix, so that a test
// or a demo run can point them into a directory of its own.  The prefix is
// the environment variable OVRA_ROOT; unset or empty means "/", the board.
// The kernel's view of the process itself (/proc) is not redirected.
#include "kt/tString.h"

namespace ovra {

constexpr const char* kRootVariable = "OVRA_ROOT";

// path (absolute) below the root prefix.
tString systemPath(const char* path);

// How long start-up waits for cfg.xml, in milliseconds: 30000, or the value
// of OVRA_CFG_WAIT_MS (0 to 30000), which tests use to start quickly.
int64_t configWaitBudgetMs();

} // namespace ovra
