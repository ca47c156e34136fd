/*
 * Formats log lines and passes each to the installed sink, stderr by default; setLogSink(nullptr)
 * restores that.
 */
#include "kt/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace kt {
namespace {
void toStderr(const char* line) { std::fprintf(stderr, "%s\n", line); }
std::atomic<LogSink> sink{&toStderr};
} // namespace

void setLogSink(LogSink s) { sink.store(s ? s : &toStderr); }

void logf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf cuts longer lines to 1023 characters and still terminates them; vlogTo cuts at
    // 255.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    sink.load()(buf);
}

void vlogTo(LogSink hook, const char* fmt, va_list args) {
    if (!hook) return;
    char line[256];
    std::vsnprintf(line, sizeof line, fmt, args);
    hook(line);
}

} // namespace kt
