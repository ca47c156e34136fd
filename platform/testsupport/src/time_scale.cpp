/*
 * Reads the time-out factor once from the environment and multiplies waits by it. waitUntil polls
 * a predicate until a deadline set by the scaled time-out.
 */
#include "testsupport/time_scale.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

int timeScale() {
    static const int scale = [] {
        const char* text = std::getenv("OVRA_TEST_TIME_SCALE");
        const long n = text ? std::strtol(text, nullptr, 10) : 1;
        // Clamped to 1..20: text strtol cannot parse gives 0 and so 1, and "35" gives 20.
        return n < 1 ? 1 : n > 20 ? 20 : int(n);
    }();
    return scale;
}

int scaledMs(int ms) { return ms * timeScale(); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(timeoutMs));
    while (!done()) {
        // Asked once more at the deadline, so a state reached during the last sleep still counts.
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

} // namespace testsupport
