// The memory guard: a program that has grown beyond three quarters of the
// RAM after a display update ends, journalled, and is started afresh by
// the outside supervisor.
#include <atomic>

#include "controller/system_hooks.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_events.h"
#include "facade.h"

namespace {

constexpr unsigned kLimitPercent = 75;

// The system's reading: the program's resident memory in percent of the
// RAM (0 when unknown).
unsigned systemReading() { return pk_proxy::sys_getApplicationRam(); }

std::atomic<pk_proxy::tMemoryReading> reading{&systemReading};

} // namespace

void pk_proxy::setMemoryReading(tMemoryReading replacement) {
    reading.store(replacement ? replacement : &systemReading);
}

void pk_proxy::memoryGuard() {
    const unsigned percent = reading.load()();
    if (percent <= kLimitPercent) return;
    dfi_ovra_log("prxy: too much memory allocated, exit application (%d > %d)", static_cast<int>(percent),
                 static_cast<int>(kLimitPercent));
    events_addEvent_("too much memory allocated, exit application", 1, 0, nullptr, tString());
    saveJournal();
    syncFileSystem();
    ovra::systemHooks().exitProcess(-1);
}
