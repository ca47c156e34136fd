#pragma once
// The library's own log lines go to the hook the program installed
// (pk_message::setLogHook), else to the base layer's log.
void pk_logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
