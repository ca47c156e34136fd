#pragma once
// What the configuration page reads and writes on the configuration store
// beyond the controller's methods table.  The controller fills it with its
// facades (each takes the store's lock for its one call); a slot left null
// reads as "not available" and its section shows the neutral value.
#include "core/pk_user.h"
#include "kt/tString.h"

namespace webconfig {

struct tConfigPageCalls {
    // Role 64 or 73.
    bool (*userIsReseller)(int user) = nullptr;
    // Account number index (from 0) and its handle; false past the last.
    bool (*userAt)(unsigned index, pk_user* copy, int* handle) = nullptr;
    // The configured time zone (a TZ text).
    tString (*timeZone)() = nullptr;
};

} // namespace webconfig
