/*
 * Carries out each system hook on the simulated board by logging the action and recording its text
 * on the board, without touching the host. The hooks that return a value always report success.
 */
#include "board_system_hooks.h"

#include <unistd.h>

#include "core/dfi_ovra_log.h"

namespace ovra {

void tBoardSystemHooks::record(const std::string& action) {
    // Logged first: whoever sees the board's record finds the line too.
    dfi_ovra_log("main: simulated board: %s", action.c_str());
    board_.recordSystemAction(action);
}

void tBoardSystemHooks::reboot() { record("reboot"); }

void tBoardSystemHooks::shutdown() { record("shutdown"); }

bool tBoardSystemHooks::setClock(int64_t seconds) {
    record("clock " + std::to_string(seconds));
    return true;
}

bool tBoardSystemHooks::setCpuSpeed(bool high) {
    record(high ? "cpu high speed" : "cpu low speed");
    return true;
}

bool tBoardSystemHooks::setEthernet(bool up) {
    record(up ? "eth0 up" : "eth0 down");
    return true;
}

void tBoardSystemHooks::restartNetworking() { record("networking restart"); }

// The recorded text carries this process's own pid, so the record tells which run asked to
// restart.
void tBoardSystemHooks::restartOwnProcess() { record("restart " + std::to_string(::getpid())); }

void tBoardSystemHooks::exitProcess(int status) { record("exit " + std::to_string(status)); }

} // namespace ovra
