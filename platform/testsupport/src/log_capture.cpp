/*
 * Routes kt log lines into a file-level vector while one LogCapture is live; the flag, the vector
 * and the mutex are shared by the static sink and the instance methods. The constructor refuses a
 * second live capture, then installs sink. The destructor hands the log back first and then clears
 * the flag and the lines, so a line given to sink afterwards goes to stderr.
 */
#include "testsupport/log_capture.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "kt/log.h"

namespace testsupport {
namespace {

// Log callbacks are plain function pointers: the lines live here.
std::mutex mutex;
bool live = false;
std::vector<std::string> collected;

} // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Checked under the lock, so two captures made on different threads cannot both become
        // live.
        if (live) throw std::logic_error("a LogCapture is already live");
        live = true;
        collected.clear();
    }
    kt::setLogSink(&LogCapture::sink);
}

LogCapture::~LogCapture() {
    kt::setLogSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    live = false;
    collected.clear();
}

void LogCapture::sink(const char* line) {
    std::lock_guard<std::mutex> lock(mutex);
    // A null line is kept as an empty one.
    if (live)
        collected.emplace_back(line ? line : "");
    else
        std::fprintf(stderr, "%s\n", line ? line : "");
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex);
    return collected;
}

size_t LogCapture::count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (const std::string& l : collected)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    collected.clear();
}

} // namespace testsupport
