#include "pk_gpio.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

#include "sim/routes.h"

namespace {

// Lines are the kernel's GPIO numbers under /sys/class/gpio.  A line is
// exported on first use and made an output when first written.
bool writeText(const char* path, const char* text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t len = 0;
    while (text[len]) ++len;
    bool ok = ::write(fd, text, len) == static_cast<ssize_t>(len);
    ::close(fd);
    return ok;
}

bool exported(unsigned line) {
    char path[64];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%u", line);
    if (access(path, F_OK) == 0) return true;
    char number[16];
    snprintf(number, sizeof number, "%u", line);
    writeText("/sys/class/gpio/export", number);
    return access(path, F_OK) == 0;
}

std::mutex outputsMutex;
std::set<unsigned> outputs;

bool sysfsGet(unsigned line) {
    if (!exported(line)) return false;
    char path[64];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%u/value", line);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char c = '0';
    ssize_t n = ::read(fd, &c, 1);
    ::close(fd);
    return n == 1 && c == '1';
}

bool sysfsSet(unsigned line, bool level) {
    if (!exported(line)) return false;
    {
        std::lock_guard<std::mutex> l(outputsMutex);
        if (!outputs.count(line)) {
            char path[64];
            snprintf(path, sizeof path, "/sys/class/gpio/gpio%u/direction", line);
            if (!writeText(path, "out")) return false;
            outputs.insert(line);
        }
    }
    char path[64];
    snprintf(path, sizeof path, "/sys/class/gpio/gpio%u/value", line);
    return writeText(path, level ? "1" : "0");
}

} // namespace

bool pk_gpio::get(unsigned line) {
    bool level = false;
    if (sim::readLine(line, &level)) return level;
    return sysfsGet(line);
}

bool pk_gpio::set(unsigned line, int value) {
    if (sim::driveLine(line, value != 0)) return true;
    return sysfsSet(line, value != 0);
}

bool pk_gpio::enaEpdcPowerGlobal(bool on) { return set(kEpdcPowerLine, on ? 1 : 0); }
