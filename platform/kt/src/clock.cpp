/*
 * Supplies the clock that kt::clock() hands out: by default the steady and system clocks, or
 * whatever setClock installed, with null restoring the default. ManualClock keeps a millisecond
 * count that only advanceMs and sleepMs move, and derives wall seconds from the last set wall time
 * plus the milliseconds since.
 */
#include "kt/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace kt {
namespace {

class SystemClock : public Clock {
public:
    int64_t monotonicMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    int64_t wallSeconds() override {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
    bool setWallSeconds(int64_t s) override {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(s);
        return clock_settime(CLOCK_REALTIME, &ts) == 0;
    }
    void sleepMs(int64_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

} // namespace

Clock& clock() { return *current.load(); }

void setClock(Clock* c) { current.store(c ? c : &systemClock); }

ManualClock::ManualClock(int64_t startMs, int64_t wallSeconds)
    : ms_(startMs), wallBaseSeconds_(wallSeconds), wallBaseMs_(startMs) {}

int64_t ManualClock::monotonicMs() {
    std::lock_guard<std::mutex> l(m_);
    return ms_;
}

int64_t ManualClock::wallSeconds() {
    std::lock_guard<std::mutex> l(m_);
    // Example: wall set to 1000 at ms 5000, later ms 7500 gives 1000 + 2500/1000 = 1002, whole
    // seconds truncated.
    return wallBaseSeconds_ + (ms_ - wallBaseMs_) / 1000;
}

void ManualClock::sleepMs(int64_t ms) { advanceMs(ms); }

void ManualClock::advanceMs(int64_t ms) {
    // Zero or negative steps are dropped, so the monotonic reading never goes back.
    if (ms <= 0) return;
    std::lock_guard<std::mutex> l(m_);
    ms_ += ms;
}

bool ManualClock::setWallSeconds(int64_t s) {
    std::lock_guard<std::mutex> l(m_);
    wallBaseSeconds_ = s;
    wallBaseMs_ = ms_;
    return true;
}

} // namespace kt
