// The memory guard: a program that has grown beyond three quarters of the
// RAM after a display update ends, journalled, and is started afresh by
// the outside supervisor.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "controller/system_hooks.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_events.h"
#include "facade.h"

namespace {

// The limit is a percentage of total RAM. A reading of exactly 75 still passes; only more ends the
// program.
constexpr unsigned kLimitPercent = 75;

// Resident pages (the second field of /proc/self/statm) times the page size, divided by one
// hundredth of total RAM. With 1073741824 bytes of RAM the unit is 10737418, so 900000000 bytes
// resident gives 83. Any failure returns 0, which never trips the guard, and the check for fewer
// than 100 bytes keeps the unit from being 0.
unsigned systemReading() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    const unsigned long long total = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    if (total < 100) return 0;
    unsigned long long size = 0, residentPages = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> size >> residentPages)) return 0;
    const unsigned long long resident = residentPages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    return static_cast<unsigned>(resident / (total / 100));
}

// An atomic function pointer, so that tests can replace the reading while other threads call it.
// Passing null restores the system reading.
std::atomic<pk_proxy::tMemoryReading> reading{&systemReading};

} // namespace

void pk_proxy::setMemoryReading(tMemoryReading replacement) {
    reading.store(replacement ? replacement : &systemReading);
}

unsigned pk_proxy::sys_getApplicationRam() { return reading.load()(); }

// The journal is saved and the file system synced before the exit, so that the event survives the
// restart.
void pk_proxy::memoryGuard() {
    const unsigned percent = sys_getApplicationRam();
    if (percent <= kLimitPercent) return;
    dfi_ovra_log("prxy: too much memory allocated, exit application (%d > %d)", static_cast<int>(percent),
                 static_cast<int>(kLimitPercent));
    events_addEvent_("too much memory allocated, exit application", 1, 0, nullptr, tString());
    saveJournal();
    syncFileSystem();
    ovra::systemHooks().exitProcess(-1);
}
