#pragma once
// The one clock of the process.  Production reads the system clocks; tests
// install a ManualClock so that waits of seconds in drivers pass in
// microseconds and time-outs can be stepped exactly.
#include <cstdint>
#include <mutex>

namespace kt {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t monotonicMs() = 0;      // never jumps, starts anywhere
    virtual int64_t wallSeconds() = 0;      // seconds since 1970 (UTC)
    // Sets the wall clock; false when it cannot be set (the system clock
    // needs the right to set the time; a clock of a test may keep its own).
    virtual bool setWallSeconds(int64_t) { return false; }
    virtual void sleepMs(int64_t ms) = 0;
};

// The clock in force.  Never null.
Clock& clock();

// Installs a clock (nullptr restores the system clock).  The caller keeps
// ownership and must restore before destroying it.
void setClock(Clock* c);

// A clock that moves only when told to; sleeping advances it at once.
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t startMs = 1000000, int64_t wallSeconds = 1767225600);
    int64_t monotonicMs() override;
    int64_t wallSeconds() override;
    void sleepMs(int64_t ms) override;
    void advanceMs(int64_t ms);
    bool setWallSeconds(int64_t s) override;
private:
    std::mutex m_;
    int64_t ms_;
    int64_t wallBaseSeconds_;
    int64_t wallBaseMs_;
};

// Installs a ManualClock for the lifetime of the object (for tests).
class ScopedManualClock {
public:
    ScopedManualClock() { setClock(&clock_); }
    ~ScopedManualClock() { setClock(nullptr); }
    ManualClock& operator*() { return clock_; }
    ManualClock* operator->() { return &clock_; }
private:
    ManualClock clock_;
};

} // namespace kt
