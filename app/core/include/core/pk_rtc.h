#pragma once
// Direct access to the processor's real-time clock (the AM335x RTC block)
// for the web interface's clock test: read or set its time, program the
// power-down alarm ("sleep", alarm 2) and the wake-up alarm ("wake",
// alarm 1), or dump the registers.  Every step is a log line.  The
// device's everyday clock handling goes through pk_sys, not here.
#include "kt/tString.h"

class pk_rtc {
public:
    pk_rtc() = default;
    virtual ~pk_rtc() = default;
    // Runs bbbrtc with the three texts; always 0.
    static int run(const tString& command, const tString& newTime, const tString& relativeSeconds);
};

// command: "now", "sleep", "wake" or "dump" (any case); newTime: seconds
// since 1970 (UTC), "never" to disable an alarm, or empty; relativeSeconds,
// when not empty, replaces newTime by the system time plus that many
// seconds.  Always 0; the outcome is in the log.
int bbbrtc(const char* command, const char* newTime, const char* relativeSeconds);

// The clock's BCD fields: 37 is stored as 0x37.
int bcd2n(int bcd);
int n2bcd(int n);
