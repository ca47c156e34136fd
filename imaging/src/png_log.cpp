// Log of the PNG module: a level and a sink the program registers.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "tImagePng.h"

namespace {
std::atomic<int> s_level{0};
std::atomic<tPngLogSink> s_sink{nullptr};
} // namespace

void png_registerLogCallback(int level, tPngLogSink sink) {
    s_level = level;
    s_sink = sink;
}

void png_log(int level, const char* format, ...) {
    if (level > s_level) return;
    char line[1024];
    static const char prefix[] = "png : ";
    size_t used = sizeof(prefix) - 1;
    std::snprintf(line, sizeof(line), "%s", prefix);
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message to fit the buffer.
    std::vsnprintf(line + used, sizeof(line) - used, format, args);
    va_end(args);
    tPngLogSink sink = s_sink;
    if (sink) {
        sink(line);
    } else {
        std::printf("png log: %s\r\n", line + used);
        std::fflush(stdout);
    }
}
