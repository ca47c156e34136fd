#pragma once
// Where the base layer's own diagnostics go (malformed XML, failed writes).
// The program installs its log function; by default lines go to stderr.
namespace kt {

using LogSink = void (*)(const char* line);

void setLogSink(LogSink sink);  // nullptr restores stderr
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace kt
