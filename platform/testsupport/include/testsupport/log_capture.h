#pragma once
// The lines logged while one LogCapture lives, for a test to look at.  It
// takes the base layer's log (kt::setLogSink) and gives it back to stderr
// when it goes, also when an assertion ended the test early.  Libraries
// with log callbacks of their own (PNG, SVG, the e-paper hook) are given
// `sink`.  Lines may come from any thread.  One capture at a time.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A log callback that collects into the live capture (stderr without one).
    static void sink(const char* line);

    std::vector<std::string> lines() const;
    // Lines containing part.
    size_t count(const std::string& part) const;
    bool contains(const std::string& part) const { return count(part) > 0; }
    void clear();
};

} // namespace testsupport
