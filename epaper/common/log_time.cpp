// Log hook, time and byte-order helpers of the e-paper library.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "kt/tTime.h"
#include "log_time.h"

namespace {
// Atomic, so a hook set by `epdc_log_init` on one thread is seen whole by `epdc_log` on any other.
std::atomic<epdc_log_callback> logHook{nullptr};
constexpr size_t kLogLine = 1024;
} // namespace

extern "C" {

// Only the first callback is kept; the second parameter is ignored.
void epdc_log_init(epdc_log_callback log, epdc_log_callback /*unused*/) { logHook.store(log); }

void epdc_log(const char* format, ...) {
    epdc_log_callback hook = logHook.load();
    if (!hook || !format) return;
    char line[kLogLine];
    va_list ap;
    va_start(ap, format);
    // A longer line is cut to 1023 characters and still passed on; only a negative result, a
    // formatting failure, drops it.
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0) return;
    hook(line);
}

uint64_t systime_ms(void) { return static_cast<uint64_t>(tTime::sysTime_ms()); }

uint16_t swap16(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

char* swap32(char* p) {
    if (!p) return p;
    char t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
    return p;
}

void udelay(unsigned n) {
    // Only the low 16 bits count, so 70000 acts as 4464.
    n &= 0xFFFF;
    if (n == 0) return;
    // The process clock counts milliseconds; shorter delays round up.
    tTime::sleep((n + 999) / 1000);
}

void mdelay(unsigned n) {
    n &= 0xFFFF;
    if (n) tTime::sleep(n);
}

void epdc_sleep_ms(int ms) {
    if (ms > 0) tTime::sleep(ms);
}

} // extern "C"
