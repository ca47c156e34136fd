#include "pk_gpio.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// Lines are the kernel's GPIO numbers under /sys/class/gpio.  A line is
// exported on first use and made an output when first written.
class SysfsGpio : public pk_gpio_backend {
public:
    bool get(unsigned line) override {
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

    bool set(unsigned line, int value) override {
        if (!exported(line)) return false;
        {
            std::lock_guard<std::mutex> l(m_);
            if (!outputs_.count(line)) {
                char path[64];
                snprintf(path, sizeof path, "/sys/class/gpio/gpio%u/direction", line);
                if (!writeText(path, "out")) return false;
                outputs_.insert(line);
            }
        }
        char path[64];
        snprintf(path, sizeof path, "/sys/class/gpio/gpio%u/value", line);
        return writeText(path, value ? "1" : "0");
    }

    bool setEpdcPowerGlobal(bool on) override { return set(pk_gpio::kEpdcPowerLine, on ? 1 : 0); }

private:
    static bool writeText(const char* path, const char* text) {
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

    std::mutex m_;
    std::set<unsigned> outputs_;
};

SysfsGpio sysfsGpio;
std::atomic<pk_gpio_backend*> current{&sysfsGpio};

} // namespace

bool pk_gpio::get(unsigned line) { return current.load()->get(line); }

bool pk_gpio::set(unsigned line, int value) { return current.load()->set(line, value); }

bool pk_gpio::enaEpdcPowerGlobal(bool on) { return current.load()->setEpdcPowerGlobal(on); }

void pk_gpio::setBackend(pk_gpio_backend* backend) { current.store(backend ? backend : &sysfsGpio); }
