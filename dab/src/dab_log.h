#pragma once
// The receiver library's one log: a level filter, a fixed prefix per level
// and a callback into the device program.  The newest dab_log is the current
// one; print() goes nowhere while none exists.  Any thread may log; the
// callback runs on the thread that logs.
#include <atomic>
#include <cstdarg>

#include "kt/tString.h"
#include "return_code.h"

class dab_log {
public:
    enum teLogLevel {
        LOG_ALWAYS = 0,
        LOG_ERR = 1,
        LOG_WARN = 2,
        LOG_INFO = 3,
        LOG_TEST = 4,
        LOG_DBG0 = 5,
        LOG_DBG1 = 6,
        LOG_MAX = 7
    };
    using Callback = void (*)(tString);

    explicit dab_log(Callback callback);
    ~dab_log();
    dab_log(const dab_log&) = delete;
    dab_log& operator=(const dab_log&) = delete;

    static void print(teLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    void log(teLogLevel level, const char* format, va_list args);
    static const char* logName(teLogLevel level);

    // Clamped to 0..7.
    void setLevel(int level);
    int level() const { return level_; }

private:
    static std::atomic<dab_log*> pThis;
    Callback callback_;
    std::atomic<int> level_{LOG_WARN};
};

// The error report after a failed chip operation: the text directly followed
// by the code's name (its decimal number when it has none), at level 1.
void PrintRETURN_CODE(RETURN_CODE code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The code's name, "unknown" for other values.
const char* cpcRetCodeDescription(RETURN_CODE code);

// Hex dump to standard output, for debugging.
void hexDump(const char* title, const void* data, int length);
void hexDump__(const char* title, const void* data, int length);
