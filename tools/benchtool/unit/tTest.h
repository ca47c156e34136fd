#pragma once
// The bench's small unit-test framework: each check logs one line,
//   "<name>: " + "   [SUCCESS]    " or " ! [ ERROR ] !  " + check text + "\r\n",
// to the sink the test was given (none: silent) and reports its result.  A
// check that cannot run here says "   [SKIPPED]    " and why, and counts as
// no failure: it never claims a success it did not see.
#include <cstdarg>

#include "kt/tString.h"

class tTest {
public:
    using Sink = void (*)(const char* line);

    // name: padded to 12 characters by the caller, so the columns line up.
    tTest(Sink sink, const char* name) : sink_(sink), name_(name) {}

    tString logIntro() const { return name_ + ": "; }
    // The formatted text (at most 4095 characters, longer texts are cut)
    // and "\r\n"; empty without a sink, as nobody would read it.
    tString logLst(const char* format, va_list args) const;
    bool logSuccess(bool ok, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Check text and result in one call; the text is never a format.
    bool check(bool ok, const char* text) { return logSuccess(ok, "%s", text); }
    // The line of a check that did not run, with the reason; true.
    bool skip(const char* text, const char* reason);

private:
    Sink sink_;
    tString name_;
};
