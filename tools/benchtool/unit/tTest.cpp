/*
 * Formats and sends the framework's log lines. Each public call stops at once without a sink;
 * otherwise it builds one line from the test's name, an optional tag and the formatted text, and
 * passes it to the sink in one call.
 */
#include "tTest.h"

#include <cstdio>

tString tTest::logLst(const char* format, va_list args) const {
    if (!sink_) return tString();
    char text[4096];
    // vsnprintf cuts longer text to fit the buffer with its terminator.
    vsnprintf(text, sizeof text, format, args);
    return tString(text) + "\r\n";
}

bool tTest::logSuccess(bool ok, const char* format, ...) {
    // The result still comes back without a sink, so checks count the same when silent.
    if (!sink_) return ok;
    va_list args;
    va_start(args, format);
    const tString line = logIntro() + (ok ? "   [SUCCESS]    " : " ! [ ERROR ] !  ") + logLst(format, args);
    va_end(args);
    sink_(line.c_str());
    return ok;
}

void tTest::log(const char* format, ...) {
    if (!sink_) return;
    va_list args;
    va_start(args, format);
    const tString line = logIntro() + logLst(format, args);
    va_end(args);
    sink_(line.c_str());
}

bool tTest::skip(const char* text, const char* reason) {
    if (sink_) sink_((logIntro() + "   [SKIPPED]    " + text + " (" + reason + ")\r\n").c_str());
    return true;
}
