/*
 * Routes log messages to a hook installed by dfi_ovra_log_init. Until one is set, messages go to
 * stdout, cut to 1023 characters.
 */
#include "core/dfi_ovra_log.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<dfi_ovra_log_hook> hook{nullptr};
}

extern "C" void dfi_ovra_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (dfi_ovra_log_hook h = hook.load()) {
        // The hook gets the va_list, which is valid only during this call.
        h(format, args);
    } else {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        std::printf("log uninitialized: %s\r\n", text);
        std::fflush(stdout);
    }
    va_end(args);
}

extern "C" void dfi_ovra_log_init(dfi_ovra_log_hook h) { hook.store(h); }
