#pragma once
// The device program's dealings with the operating system: outside
// programs, process queries, CPU clock and load, the clocks, memory figures,
// syncs and the SD card's identity.  Programs run through the base layer's
// command runner with argument vectors; only command_WaitAndGetResponse and
// commandWithoutResponse run a shell line, because a command line is what
// their callers hand over.  The operations that start programs do nothing
// while no pk_sys instance exists.
#include <cstdint>

#include "core/mmc_info.h"
#include "kt/tString.h"

class pk_sys {
public:
    // Where the kernel's files are; tests point them at a fake tree.
    struct SystemPaths {
        tString proc = "/proc";
        tString sysBlock = "/sys/block";
        tString rtc1 = "/dev/rtc1";
    };
    // Sets the system clock (seconds since 1970); true on success.
    using ClockSetter = bool (*)(unsigned seconds);

    explicit pk_sys(tString tempDir);
    ~pk_sys();
    pk_sys(const pk_sys&) = delete;
    pk_sys& operator=(const pk_sys&) = delete;

    const tString& tempDir() const { return tempDir_; }

    static void setSystemPaths(const SystemPaths& paths);
    static SystemPaths systemPaths();
    // null restores the real clock call.
    static void setClockSetter(ClockSetter setter);

    static tString command_WaitAndGetResponse(const tString& cmd, int timeoutMs, int* status, bool flag);
    static void commandWithoutResponse(const tString& cmd, bool background);

    int ownPid() const;
    static bool processRunning(int pid, const tString& name);
    static tString getTimezoneShortName();
    static tString readLink(const tString& path);
    static int getCpuFrequenzy_Hz();
    static int pidOfProcess(const tString& name);
    static tString getProcesses();
    static void killall(const tString& name);

    static void readRtc1();
    static int setHighSpeed();
    static int setLowSpeed();
    static bool setSysTime(unsigned seconds);

    static unsigned long ram_total();
    static unsigned long ram_free();
    static int sync_directory(const char* path);
    static int sync_(const char* tag);

    static uint8_t readCpuLoad();

    static tString getMmcCid_str(unsigned char n);
    static tString getMmcSize_str(unsigned char n);
    static bool getMmcCid(unsigned char n, tMmcInfo& info);

private:
    tString tempDir_;
};
