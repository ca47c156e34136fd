#pragma once
// The tick's watch over the network state: a long run of failed refreshes
// means the network stack is stuck, and only a reboot mends that.  A sign
// whose network never comes back must not reboot every half minute, so such
// a reboot happens at most once an hour, also across restarts: its time is
// kept in a file of the work directory.
#include <cstdint>

#include "kt/tString.h"

class tNetworkSupervision {
public:
    static constexpr unsigned kFailuresBeforeReboot = 30;  // a reboot on the next failure
    static constexpr int64_t kRebootSpacing_s = 3600;

    enum Action {
        NONE,
        REBOOT,     // the time is kept; reboot now
        HELD_BACK,  // a reboot is due, but the last one was less than an hour ago (once per run of failures)
    };

    explicit tNetworkSupervision(tString stampFile) : stampFile_(std::move(stampFile)) {}

    // One refresh's result at wall time now (seconds since 1970).
    Action onRefresh(bool succeeded, int64_t now);
    // Consecutive failed refreshes.
    unsigned failures() const { return failures_; }
    // Seconds since the last network reboot; negative when none is known.
    int64_t sinceLastReboot(int64_t now) const;

private:
    tString stampFile_;
    unsigned failures_ = 0;
    bool heldBackNoted_ = false;
};
