#pragma once
// The program-wide log line.  Every component writes its diagnostics through
// dfi_ovra_log; the log component installs the sink that stamps, stores and
// shows them.  Until a sink is installed a line goes to standard output
// behind "log uninitialized: ".
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*dfi_ovra_log_hook)(const char* format, va_list args);

void dfi_ovra_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Installs the sink; null returns to the uninitialised path.
void dfi_ovra_log_init(dfi_ovra_log_hook hook);

#ifdef __cplusplus
}
#endif
