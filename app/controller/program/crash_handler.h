#pragma once
// Signal handling of ovra.  SIGINT and SIGTERM only note the signal; the
// main loop turns it into a soft exit.  A fatal signal (SIGSEGV, SIGILL,
// SIGABRT, SIGFPE, SIGBUS) writes a backtrace and the crashing thread's name
// to standard error and ends the process at once with status 128 + signal:
// a crash is never reported as success.  Address resolution is left to
// whoever reads the output (addr2line against the program file).
//
// The handlers use only async-signal-safe calls (write, backtrace_symbols_fd,
// prctl, _exit); backtrace() is warmed up at installation so that its first
// call inside a handler loads nothing.
#include <csignal>

namespace ovra {

void installSignalHandlers();

// The last SIGINT or SIGTERM received and not yet taken (0 = none); taking
// it clears it.
int takeAbortSignal();

// Whether a controller exists, for the crash output.
void setControllerPresent(bool present);

} // namespace ovra
