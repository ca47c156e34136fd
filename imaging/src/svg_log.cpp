// Log module of the SVG renderer: a threshold and an optional sink.
#include <cstdarg>
#include <cstdio>

#include "tSimpleSvg.h"

namespace {

// Set once at start by the program, before any rendering.
int g_svgLogLevel = 0;
void (*g_svgLogSink)(const char*) = nullptr;

} // namespace

void svg_registerLogCallback(int level, void (*sink)(const char*)) {
    g_svgLogLevel = level;
    g_svgLogSink = sink;
}

void svg_log(int level, const char* format, ...) {
    if (level > g_svgLogLevel || !format) return;
    char line[1024];
    const char* prefix = g_svgLogSink ? "svg : " : "svg log: ";
    int n = std::snprintf(line, sizeof(line), "%s", prefix);
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line + n, sizeof(line) - size_t(n), format, ap);
    va_end(ap);
    if (g_svgLogSink)
        g_svgLogSink(line);
    else
        std::printf("%s\r\n", line);
}
