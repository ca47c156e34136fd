/*
 * Routes signals into two paths: SIGINT and SIGTERM write a note with the thread id to standard
 * output and store their number for takeAbortSignal, while every other handled signal writes to
 * standard error and ends in backtraceAndExit. Text goes out through fixed buffers and plain write
 * calls, with no allocation or stdio, so the file needs its own decimal and hex formatters. The
 * static frame array and the two sig_atomic_t flags are the only state shared between the handlers
 * and normal code. installSignalHandlers has to run before the signals can arrive, and
 * setControllerPresent decides which thread line a crash report ends with.
 */
#include "crash_handler.h"

#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace ovra {

namespace {

// Holds 2, 15, 4, 6 or 8. Only the SIGINT and SIGTERM cases return from their handler, so 2 and 15
// are the only values the main loop can ever take.
volatile sig_atomic_t sigAbortSignal = 0;
volatile sig_atomic_t controllerPresent = 0;

// Kept outside the failing thread's stack.
constexpr int kMaxFrames = 100;
// Shared by the warm-up in installSignalHandlers and every handler; a second fatal signal on
// another thread at the same moment would write into the same array.
void* frames[kMaxFrames];

// write may take fewer bytes than asked, so the loop advances by what was written. It gives up on
// an error or a zero return instead of spinning.
void writeText(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

// A single write whose result is dropped: the notes on standard output are best effort.
void writeOut(const char* text) {
    const ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Decimal text of value into buf (at least 24 bytes).
const char* decimal(long long value, char* buf) {
    // Digits are written backwards from the NUL at buf[23], so the returned pointer lies somewhere
    // inside buf. For -305 the loop writes '5', '0', '3', then '-' goes in front, giving "-305".
    char* p = buf + 23;
    *p = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the most negative long long, whose positive
    // value does not fit in a signed type.
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) *--p = '-';
    return p;
}

// Same backward fill as decimal. For 0x1f it writes 'f', '1', then "0x"; zero still gives "0x0"
// because the loop runs at least once.
const char* hex(uintptr_t value, char* buf) {
    char* p = buf + 23;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value);
    *--p = 'x';
    *--p = '0';
    return p;
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    case SIGFPE: return "Floating point exception";
    default: return "Signal";
    }
}

// The exit status is 128 plus the signal, so SIGSEGV (11) ends with 139.
[[noreturn]] void backtraceAndExit(int sig) {
    char buf[24];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    writeText("pk crash: Obtained ");
    writeText(decimal(count, buf));
    writeText(" stack frames.\n");
    if (controllerPresent) {
        // PR_GET_NAME fills in at most 16 bytes including the NUL. The zeroed 17th byte keeps the
        // name terminated either way, and an empty name counts as not found.
        char name[17] = {};
        if (prctl(PR_GET_NAME, name, 0, 0, 0) == 0 && name[0]) {
            writeText("pk crash: thread name is: ");
            writeText(name);
            writeText("\r\n");
        } else {
            writeText("pk crash: did not find crashing thread\r\n");
        }
    } else {
        writeText("pk crash: no proxy\r\n");
    }
    // _exit skips atexit handlers and stream flushing, none of which may run inside a signal
    // handler.
    _exit(128 + sig);
}

void writeReceived(const char* text) {
    char buf[24];
    writeOut(text);
    writeOut("\r\npk: tid: ");
    writeOut(decimal(static_cast<long long>(syscall(SYS_gettid)), buf));
    writeOut("\r\n\n");
}

// SIGINT and SIGTERM return after noting the signal, so the process carries on. SIGILL, SIGABRT
// and SIGFPE break out of the switch and fall through to the backtrace and exit.
void sigfunc(int sig) {
    switch (sig) {
    case SIGINT:
        writeReceived("\r\npk: RECEIVED SIGINT \r\n");
        sigAbortSignal = 2;
        return;
    case SIGTERM:
        writeReceived("\r\npk: RECEIVED SIGTERM \r\n");
        sigAbortSignal = 15;
        return;
    case SIGILL:
        writeReceived("\r\npk: RECEIVED SIGILL \r\n");
        sigAbortSignal = 4;
        break;
    case SIGABRT:
        writeReceived("\r\npk: RECEIVED SIGABRT\r\n");
        sigAbortSignal = 6;
        break;
    case SIGFPE:
        writeReceived("\r\npk: RECEIVED SIGFPE \r\n");
        sigAbortSignal = 8;
        break;
    default:
        break;
    }
    backtraceAndExit(sig);
}

void segfault_sigaction(int sig, siginfo_t* info, void*) {
    char buf[24];
    writeText("pk: caught (");
    writeText(decimal(sig, buf));
    writeText(" - ");
    writeText(signalName(sig));
    writeText(") at address ");
    // si_addr is the faulting address for SIGSEGV and SIGBUS; a null info prints as 0x0.
    writeText(hex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), buf));
    writeText(", try backtrace\n");
    backtraceAndExit(sig);
}

} // namespace

void installSignalHandlers() {
    // The first backtrace() loads the unwinder; do it now, not in a handler.
    backtrace(frames, kMaxFrames);

    struct sigaction fault {};
    fault.sa_sigaction = &segfault_sigaction;
    // SA_SIGINFO selects the three-argument handler, which receives the siginfo_t with the
    // address.
    fault.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, nullptr);
    sigaction(SIGBUS, &fault, nullptr);

    struct sigaction plain {};
    plain.sa_handler = &sigfunc;
    plain.sa_flags = SA_RESTART;
    sigemptyset(&plain.sa_mask);
    // The same plain handler serves both the soft-exit signals and the fatal ones; sigfunc tells
    // them apart.
    for (int sig : {SIGABRT, SIGTERM, SIGINT, SIGFPE, SIGILL}) sigaction(sig, &plain, nullptr);
}

// Reading the value and then clearing it hands each noted signal to one caller; a later call
// returns 0 until a new SIGINT or SIGTERM arrives.
int takeAbortSignal() {
    const int sig = sigAbortSignal;
    if (sig) sigAbortSignal = 0;
    return sig;
}

void setControllerPresent(bool present) { controllerPresent = present ? 1 : 0; }

} // namespace ovra
