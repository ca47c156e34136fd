#pragma once
#include <cstdarg>

// Where the base layer's own diagnostics go (malformed XML, failed writes).
// The program installs its log function; by default lines go to stderr.
namespace kt {

using LogSink = void (*)(const char* line);

void setLogSink(LogSink sink);  // nullptr restores stderr
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Formats one line (at most 255 bytes) for a component's own log hook;
// nothing happens without a hook.
void vlogTo(LogSink hook, const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));

} // namespace kt
