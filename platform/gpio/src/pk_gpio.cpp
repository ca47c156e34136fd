/*
 * Drives and reads numbered board lines for pk_gpio. Each get and set first offers the line to the
 * simulated board through sim::readLine and sim::driveLine, and falls back to the kernel's sysfs
 * GPIO files only when that call returns false. On sysfs a line is exported on first use and made
 * an output on its first write by writing its direction. The set of such output lines and the
 * tree's root are shared by every pk_gpio object under one mutex. The named switches write through
 * switchLine, which can log, and then answer the level read back; each object picks one of two
 * revision tables once, at construction.
 */
#include "pk_gpio.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

#include "kt/log.h"
#include "sim/routes.h"

namespace {

// Fields follow the order of Lines: USB hub, modem supply, modem wake, heating 12 V and 230 V,
// amplifier, unmute, four user LEDs, heartbeat LED, key 0. Both tables share the supply lines and
// differ only in the LEDs and key 0.
const pk_gpio::Lines kEarlyBoard = {44, 45, 46, 60, 61, 62, 63, {64, 65, 66, 67}, 68, 47};
const pk_gpio::Lines kCurrentBoard = {44, 45, 46, 60, 61, 62, 63, {86, 87, 88, 89}, 90, 48};
// Revisions 0, 1 and 2 get the early table; 3 and above, and any negative revision, get the
// current one.
constexpr int kFirstCurrentRevision = 3;

// Lines are the kernel's GPIO numbers under the sysfs GPIO tree.  A line is
// exported on first use and made an output when first written.
std::mutex sysfsMutex;
std::string sysfsRoot = "/sys/class/gpio";
// Lines whose direction has already been written; later writes to them go to the value file
// instead.
std::set<unsigned> outputs;

// Copies the root under the lock, so a concurrent setSysfsRoot cannot change the string while it
// is being read.
std::string rootPath() {
    std::lock_guard<std::mutex> l(sysfsMutex);
    return sysfsRoot;
}

bool writeText(const std::string& path, const char* text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    size_t len = 0;
    while (text[len]) ++len;
    // Success needs the whole text in one write call; a short write counts as failure.
    bool ok = ::write(fd, text, len) == static_cast<ssize_t>(len);
    ::close(fd);
    return ok;
}

std::string linePath(const std::string& root, unsigned line, const char* entry) {
    char name[48];
    // An empty entry gives the line's directory, e.g. "/gpio44"; "value" gives "/gpio44/value".
    snprintf(name, sizeof name, "/gpio%u%s%s", line, entry[0] ? "/" : "", entry);
    return root + name;
}

// The gpioN directory is what decides. When it is missing, the number is written to the export
// file with that result ignored, and the directory is looked for once more.
bool exported(const std::string& root, unsigned line) {
    if (access(linePath(root, line, "").c_str(), F_OK) == 0) return true;
    char number[16];
    snprintf(number, sizeof number, "%u", line);
    writeText(root + "/export", number);
    return access(linePath(root, line, "").c_str(), F_OK) == 0;
}

bool sysfsGet(unsigned line, bool* level) {
    const std::string root = rootPath();
    if (!exported(root, line)) return false;
    int fd = ::open(linePath(root, line, "value").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    ::close(fd);
    // Only the first byte is read: "1\n" reads high, "0\n" low, and "x" or an empty file is
    // unreadable.
    if (n != 1 || (c != '0' && c != '1')) return false;
    *level = c == '1';
    return true;
}

// The level of a line, false when it cannot be read.
bool readLevel(unsigned line, bool* level) {
    // sysfs is consulted only for lines the simulated board does not read.
    if (sim::readLine(line, level)) return true;
    return sysfsGet(line, level);
}

bool sysfsSet(unsigned line, bool level) {
    const std::string root = rootPath();
    if (!exported(root, line)) return false;
    {
        std::lock_guard<std::mutex> l(sysfsMutex);
        // The lock stays held across the direction write, so two threads cannot both take a line
        // as new and both write its direction.
        if (!outputs.count(line)) {
            // "high"/"low" make the line an output at that level without a
            // glitch through the other level.
            if (!writeText(linePath(root, line, "direction"), level ? "high" : "low")) return false;
            outputs.insert(line);
            // Writing "high" or "low" to direction has already set the level, so no value write
            // follows.
            return true;
        }
    }
    return writeText(linePath(root, line, "value"), level ? "1" : "0");
}

bool sysfsInput(unsigned line) {
    const std::string root = rootPath();
    if (!exported(root, line)) return false;
    std::lock_guard<std::mutex> l(sysfsMutex);
    // Forgetting the line means its next set writes the direction again and turns it back into an
    // output.
    outputs.erase(line);
    return writeText(linePath(root, line, "direction"), "in");
}

} // namespace

const pk_gpio::Lines& pk_gpio::linesOfRevision(int baseRevision) {
    return baseRevision >= 0 && baseRevision < kFirstCurrentRevision ? kEarlyBoard : kCurrentBoard;
}

pk_gpio::pk_gpio() : lines_(&kCurrentBoard) {}

pk_gpio::pk_gpio(bool trace, int baseRevision) : trace_(trace), lines_(&linesOfRevision(baseRevision)) {}

// The outputs are cleared because no direction has been written in the new tree yet.
void pk_gpio::setSysfsRoot(const std::string& root) {
    std::lock_guard<std::mutex> l(sysfsMutex);
    sysfsRoot = root;
    outputs.clear();
}

bool pk_gpio::init() {
    const Lines& n = *lines_;
    // Twelve lines in all, every named output; key 0 and the e-paper supply line are not among
    // them.
    const unsigned outputsOff[] = {n.usbHub,         n.miniPciExpress,       n.mobileWakeup, n.heating12V,
                                   n.heating230V,    n.audioAmplifier,       n.audioAmplifierUnmute,
                                   n.userLed[0],     n.userLed[1],           n.userLed[2],   n.userLed[3],
                                   n.heartbeatLed};
    bool ok = true;
    // Goes on past a failure, so every unpreparable line gets its own log line and init answers
    // false.
    for (unsigned line : outputsOff) {
        if (!set(line, 0)) {
            kt::logf("gpio: line %u cannot be made an output", line);
            ok = false;
        }
    }
    bool level = false;
    // sysfsInput runs only when the simulated board cannot read key 0; on the board, nothing is
    // written to it.
    if (!sim::readLine(n.key0, &level) && !sysfsInput(n.key0)) {
        kt::logf("gpio: key line %u cannot be made an input", n.key0);
        ok = false;
    }
    // Resets the heartbeat count, so the next triggerHeartbeat drives the LED high.
    heartbeat_ = 0;
    return ok;
}

bool pk_gpio::get(unsigned line) {
    bool level = false;
    // An unreadable line answers false, the same as a low one.
    return readLevel(line, &level) && level;
}

bool pk_gpio::set(unsigned line, int value) {
    // Any non-zero value drives high, e.g. 7.
    if (sim::driveLine(line, value != 0)) return true;
    return sysfsSet(line, value != 0);
}

bool pk_gpio::enaEpdcPowerGlobal(bool on) { return set(kEpdcPowerLine, on ? 1 : 0); }

bool pk_gpio::switchLine(unsigned line, bool on, const char* what) {
    const bool written = set(line, on ? 1 : 0);
    if (trace_) kt::logf("gpio: %s %s (line %u%s)", what, on ? "on" : "off", line, written ? "" : ", failed");
    return written;
}

// Answers the read-back level, not the write result; a failed write on a line already at the asked
// level still answers that level.
bool pk_gpio::usbHubEna(bool on) {
    switchLine(lines_->usbHub, on, "usb hub");
    return get(lines_->usbHub);
}
bool pk_gpio::get_usbHubEna() { return get(lines_->usbHub); }

bool pk_gpio::miniPciExpressEnable(bool on) {
    switchLine(lines_->miniPciExpress, on, "modem supply");
    return get(lines_->miniPciExpress);
}
bool pk_gpio::get_miniPciExpressEnable() { return get(lines_->miniPciExpress); }

bool pk_gpio::mobileWakeupEna(bool on) {
    switchLine(lines_->mobileWakeup, on, "modem wake");
    return get(lines_->mobileWakeup);
}
bool pk_gpio::get_mobileWakeupEna() { return get(lines_->mobileWakeup); }

bool pk_gpio::audioAmplifierEna(bool on) {
    switchLine(lines_->audioAmplifier, on, "audio amplifier");
    return get(lines_->audioAmplifier);
}
bool pk_gpio::get_audioAmplifierEna() { return get(lines_->audioAmplifier); }

bool pk_gpio::audioAmplifierUnmuteEna(bool on) {
    switchLine(lines_->audioAmplifierUnmute, on, "audio unmute");
    return get(lines_->audioAmplifierUnmute);
}
bool pk_gpio::get_audioAmplifierUnmuteEna() { return get(lines_->audioAmplifierUnmute); }

bool pk_gpio::heating_enable(bool on12V, bool on230V) {
    // Both lines are switched even when the first fails, because both calls run before the && is
    // evaluated.
    const bool low = switchLine(lines_->heating12V, on12V, "heating 12 V");
    const bool mains = switchLine(lines_->heating230V, on230V, "heating 230 V");
    return low && mains;
}

bool pk_gpio::setUserLed(unsigned led, bool on) {
    if (led >= kUserLeds) return false;
    return switchLine(lines_->userLed[led], on, "user led");
}

bool pk_gpio::triggerHeartbeat() {
    // fetch_add returns the count before the increment: 0 turns the LED on, 1 off, 2 on.
    // Concurrent callers each get their own count.
    const bool on = (heartbeat_.fetch_add(1) & 1u) == 0;
    // Not traced: once a second would drown the log.
    return set(lines_->heartbeatLed, on ? 1 : 0);
}

bool pk_gpio::key0Pressed(unsigned samples) {
    // A sample count of zero counts as one reading.
    if (samples == 0) samples = 1;
    for (unsigned i = 0; i < samples; ++i) {
        // The loop returns false at the first reading that is high or unreadable; only an all-low
        // run of readings counts as pressed.
        bool level = true;
        // An unreadable line is no key press.
        if (!readLevel(lines_->key0, &level) || level) return false;
    }
    return true;
}
