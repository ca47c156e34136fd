/*
 * Wraps host-system services for the application: running programs and shell lines, looking up and
 * killing processes, setting the system and hardware clocks, switching CPU speed, sampling CPU
 * load, reading RAM figures, syncing disks and reading MMC card data from sysfs. Calls that run
 * programs work only while a pk_sys instance is registered in the global pointer, which the
 * constructor sets and the destructor clears. Without an instance they return empty output and
 * status -1. File locations come from a SystemPaths value guarded by its own mutex. The system
 * clock is set through an exchangeable function pointer that defaults to the real clock.
 */
#include "core/pk_sys.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "core/cpu_load.h"
#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "kt/tTime.h"

namespace {

// The registered instance; while it is null, the calls that run programs do nothing.
std::atomic<pk_sys*> instance{nullptr};

std::mutex pathsMutex;
// Guarded by pathsMutex; readers take a copy through systemPaths(), so no lock is held while the
// paths are in use.
pk_sys::SystemPaths paths;

bool setRealClock(unsigned seconds) { return tTime::setSystemTime(seconds); }
// Atomic so that a setter installed from one thread is seen by setSysTime on another.
std::atomic<pk_sys::ClockSetter> clockSetter{&setRealClock};

// Read by the controller's once-a-second poll only.
std::mutex cpuMutex;
tCpuLoad cpuLoad;

// Runs a fixed program when an instance exists; status -1 without one.
kt::CommandResult runProgram(const std::vector<std::string>& argv, int timeoutMs) {
    if (!instance.load()) return kt::CommandResult();
    return kt::commandRunner().run(argv, timeoutMs);
}

// The first line of a program's output as a whole number, -1 otherwise.
int firstLineNumber(const tString& output) {
    return tString(output.strBefor("\n")).toIntDef(-1);
}

// Kernel files report no size (or a page): read them to their end, within a limit.
tString readSmallText(const tString& path) {
    tString text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    // Reads in 4 KiB chunks and stops appending once 256 KiB are held; a file that cannot be
    // opened gives an empty string.
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 256 * 1024) text.append(buffer, n);
    std::fclose(f);
    return text;
}

} // namespace

// Uses /tmp when it exists as a directory, otherwise the given directory, and completes the path
// in either case; then registers itself as the instance, replacing any earlier one.
pk_sys::pk_sys(tString tempDir)
    : tempDir_((tFileInfo::isDirectory("/tmp") ? tString("/tmp") : tempDir).completePath()) {
    instance.store(this);
}

pk_sys::~pk_sys() {
    pk_sys* self = this;
    // Clears the registration only while it still points at this object, so destroying an older
    // instance leaves a newer one registered.
    instance.compare_exchange_strong(self, nullptr);
}

void pk_sys::setSystemPaths(const SystemPaths& p) {
    std::lock_guard<std::mutex> l(pathsMutex);
    paths = p;
}

pk_sys::SystemPaths pk_sys::systemPaths() {
    std::lock_guard<std::mutex> l(pathsMutex);
    return paths;
}

// A null setter restores the real system clock.
void pk_sys::setClockSetter(ClockSetter setter) { clockSetter.store(setter ? setter : &setRealClock); }

tString pk_sys::command_WaitAndGetResponse(const tString& cmd, int timeoutMs, int* status, bool) {
    if (!instance.load()) {
        if (status) *status = -1;
        return tString();
    }
    // The status is stored only when a status pointer is given; the output is returned whatever
    // the status.
    const kt::CommandResult r = kt::runShellLine(cmd, timeoutMs);
    if (status) *status = r.status;
    return r.output;
}

void pk_sys::commandWithoutResponse(const tString& cmd, bool background) {
    if (!instance.load()) return;
    tProcess::commandWithoutResponse((background ? tString(cmd + " &") : cmd).c_str());
}

int pk_sys::ownPid() const { return static_cast<int>(::getpid()); }

bool pk_sys::processRunning(int pid, const tString& name) {
    // Zero and negative pids never name a /proc directory, so they are refused before any lookup.
    if (pid <= 0) return false;
    const tString dir = systemPaths().proc + "/" + tString::fromInt(pid);
    if (!tFileInfo::isDirectory(dir.c_str())) return false;
    if (name.empty()) return true;
    // Example: a cmdline of "app", NUL, "-v", NUL becomes "app -v " and matches the name "app -v";
    // the name may match anywhere in it, not only the program part.
    tString cmdline = readSmallText(dir + "/cmdline");
    // The arguments are separated by NUL characters.
    for (char& c : cmdline)
        if (c == '\0') c = ' ';
    return cmdline.contains(name.c_str());
}

tString pk_sys::getTimezoneShortName() { return tString(runProgram({"date", "+%Z"}, 500).output).trim(); }

tString pk_sys::readLink(const tString& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    // readlink does not terminate its text, and a length equal to the buffer size may be a cut-off
    // target, so that case returns empty like an error.
    if (n <= 0 || size_t(n) >= sizeof target) return tString();
    return tString(target, size_t(n));
}

int pk_sys::getCpuFrequenzy_Hz() { return firstLineNumber(runProgram({"cpufreq-info", "-f"}, 1000).output); }

int pk_sys::pidOfProcess(const tString& name) {
    if (name.empty()) return -1;
    // "--": a name is never taken for an option.
    return firstLineNumber(runProgram({"pgrep", "--", name}, 1000).output);
}

tString pk_sys::getProcesses() { return runProgram({"ps", "ax", "-e", "-o", "pid,command"}, 5000).output; }

void pk_sys::killall(const tString& name) {
    // A name starting with '-' would be read by killall as an option, so it is logged and not run.
    if (name.empty() || name[0] == '-') {
        dfi_ovra_log("sys : killall refused for the name '%s'", name.c_str());
        return;
    }
    // -q keeps killall quiet when nothing matches; the signal is KILL, so the processes cannot
    // catch it.
    runProgram({"killall", "-q", "-s", "KILL", name}, 5000);
}

void pk_sys::readRtc1() {
    const tString rtc1 = systemPaths().rtc1;
    // Without that clock device nothing is read and the system time stays as it is.
    if (!tFileInfo::exists(rtc1.c_str())) return;
    // The system time from that clock as UTC, then into the default hardware clock.
    if (runProgram({"hwclock", "-u", "-s", "-f", rtc1}, 5000).status == 0) runProgram({"hwclock", "-w"}, 5000);
}

int pk_sys::setHighSpeed() { return runProgram({"cpufreq-set", "-f", "1000MHz"}, 5000).status; }

int pk_sys::setLowSpeed() { return runProgram({"cpufreq-set", "-f", "300MHz"}, 5000).status; }

bool pk_sys::setSysTime(unsigned seconds) {
    // A false result from the setter means the time was not applied, and then the hardware clock
    // is left untouched.
    if (!clockSetter.load()(seconds)) {
        std::printf("pk_sys::setSysTime: desired system time is invalid (%u)\r\n", seconds);
        std::fflush(stdout);
        return false;
    }
    const tString rtc1 = systemPaths().rtc1;
    // Stores the new system time in that clock as UTC, the same way readRtc1 reads it back.
    if (tFileInfo::exists(rtc1.c_str())) runProgram({"hwclock", "-u", "-w", "-f", rtc1}, 5000);
    return true;
}

unsigned long pk_sys::ram_total() {
    struct sysinfo info;
    // 0 when sysinfo fails.
    return ::sysinfo(&info) == 0 ? info.totalram : 0;
}

unsigned long pk_sys::ram_free() {
    struct sysinfo info;
    return ::sysinfo(&info) == 0 ? info.freeram : 0;
}

int pk_sys::sync_directory(const char* path) {
    if (!path) return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    // 0 on success and the errno of a failed fsync otherwise; a null path or a failed open gives
    // -1.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int pk_sys::sync_(const char* tag) {
    std::printf("start: sync (%s)\r\n", tag ? tag : "");
    std::fflush(stdout);
    const int status = runProgram({"sync"}, -1).status;
    std::printf("stop: sync\r\n");
    std::fflush(stdout);
    return status;
}

uint8_t pk_sys::readCpuLoad() {
    uint64_t counters[tCpuLoad::COUNTERS];
    // An unreadable or unparsable /proc/stat gives 0 without touching the shared sampler.
    if (!tCpuLoad::parseStat(readSmallText(systemPaths().proc + "/stat"), counters)) return 0;
    // cpuLoad is one object shared by all callers, so samples are taken one at a time under
    // cpuMutex.
    std::lock_guard<std::mutex> l(cpuMutex);
    return cpuLoad.sample(counters);
}

tString pk_sys::getMmcCid_str(unsigned char n) {
    return readSmallText(systemPaths().sysBlock + "/mmcblk" + tString::fromUInt(n) + "/device/cid");
}

tString pk_sys::getMmcSize_str(unsigned char n) {
    return readSmallText(systemPaths().sysBlock + "/mmcblk" + tString::fromUInt(n) + "/size");
}

bool pk_sys::getMmcCid(unsigned char n, tMmcInfo& info) {
    // Works on a copy so that info stays as it was when the CID cannot be parsed; only the CID
    // decides the result.
    tMmcInfo read = info;
    if (!read.parseCid(getMmcCid_str(n))) return false;
    read.parseSize(getMmcSize_str(n).trim());
    info = read;
    return true;
}
