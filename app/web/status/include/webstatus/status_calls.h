#pragma once
// What the status pages take from the controller besides the methods table:
// its static members for the e-paper controllers' status, the auxiliary
// controller's fuse word and the journal selection.
#include <cstdint>

#include "core/system_state.h"
#include "epdc_common.h"
#include "kt/tString.h"
#include "webstatus/network_calls.h"
#include "webstatus/schedule_calls.h"

struct mg_connection;

namespace webstatus {

struct tStatusCalls {
    // Port 0 to 3; false without a controller on the port.  busy is set
    // while the status register is read.
    bool (*epdcState)(uint8_t port, tstEpdcState* state, bool* busy) = nullptr;
    // Writes the fuse word the auxiliary controller reported; whether it is
    // the expected one.
    bool (*fusesValid)(uint32_t* word) = nullptr;
    bool (*eventLogSelected)(uint16_t type, uint8_t level) = nullptr;
    void (*setEventLogSelected)(uint16_t type, uint8_t level, bool selected) = nullptr;
    // The directory the web front serves as "/log/tmp/".
    tString tmpDir = "/tmp/";
    // The network page's and its actions'.
    tNetworkCalls network;
    // The schedule page's and its actions'.
    tScheduleCalls schedules;
};

// Rights of the request's session user, as the web front decides them.
bool userHasRight(const tstPkGeneralMethods* methods, const mg_connection* conn, uint32_t mask);

// Every bit of the rights mask.
constexpr uint32_t kEveryRight = 0xffffff;

} // namespace webstatus
