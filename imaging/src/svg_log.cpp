// Log module of the SVG renderer: a threshold and an optional sink.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "tSimpleSvg.h"

namespace {

// Registered by the program, usually once at start; renderings on other
// threads may log while it changes.
std::atomic<int> g_svgLogLevel{0};
std::atomic<void (*)(const char*)> g_svgLogSink{nullptr};

} // namespace

void svg_registerLogCallback(int level, void (*sink)(const char*)) {
    g_svgLogLevel = level;
    g_svgLogSink = sink;
}

void svg_log(int level, const char* format, ...) {
    if (level > g_svgLogLevel || !format) return;
    char line[1024];
    void (*sink)(const char*) = g_svgLogSink;
    const char* prefix = sink ? "svg : " : "svg log: ";
    int n = std::snprintf(line, sizeof(line), "%s", prefix);
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line + n, sizeof(line) - size_t(n), format, ap);
    va_end(ap);
    if (sink)
        sink(line);
    else
        std::printf("%s\r\n", line);
}
