/*
 * Reads, sets or programs the alarms of an on-chip real-time clock by mapping its register block
 * through /dev/mem. bbbrtc parses the command and the time, maps the block, stops the clock, hands
 * the work to runOnStoppedClock, then restarts the clock and unmaps it. The clock time and the two
 * alarms use the same layout of six BCD registers at different offsets, so gettime and settime
 * serve all three, picked by clock_choice_off. Every step is logged through bbbrtc_printf, and the
 * return value is 0 in every case.
 */
#include "core/pk_rtc.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/dfi_ovra_log.h"
#include "core/physical_memory.h"
#include "kt/tTime.h"

namespace {

// Physical base and size of the mapped block, and the value REG_REVISION should hold; a different
// revision only produces a warning.
constexpr uint64_t RTC_ADDRESS = 0x44E3E000;
constexpr size_t RTC_LENGTH = 4096;
constexpr uint32_t RTC_REVISION = 0x4EB01106;

constexpr size_t REG_CONTROL = 0x40;
constexpr size_t REG_STATUS = 0x44;
constexpr size_t REG_INTERRUPTS = 0x48;
constexpr size_t REG_REVISION = 0x74;
constexpr size_t REG_WAKE_ENABLE = 0x7C;
constexpr size_t REG_PMIC = 0x98;
constexpr size_t REG_LAST = 0x98;

constexpr uint32_t STATUS_RUN = 0x2;
constexpr uint32_t INT_ALARM = 0x8;
constexpr uint32_t INT_ALARM2 = 0x10;
constexpr uint32_t WAKE_ALARM = 0x2;
constexpr uint32_t PMIC_PWR_ENABLE_EN = 0x10000;

// The status bit follows within one cycle of the 32 kHz clock; a block
// that does not answer within this many reads is not running as it should.
constexpr unsigned STATUS_WAIT_TRIES = 100000;

// NONE is left in place for dump and for rejected commands.
enum clock_choice_t { NONE = 0, NOW = 1, SLEEP = 2, WAKE = 3 };

const char* clock_choice_name(clock_choice_t c) {
    switch (c) {
    case NONE: return "NONE";
    case NOW: return "NOW";
    case SLEEP: return "SLEEP";
    case WAKE: return "WAKE";
    }
    return "invalid";
}

// Base offset of the six time registers: 0x00 for the clock itself (NOW and NONE), 0x20 for alarm
// 1 used by wake, 0x80 for alarm 2 used by sleep.
size_t clock_choice_off(clock_choice_t c) {
    switch (c) {
    case SLEEP: return 0x80;
    case WAKE: return 0x20;
    default: return 0x00;
    }
}

void bbbrtc_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 4096-byte buffer, so longer text is cut off, and logs it as one line prefixed
// "rtc : ".
void bbbrtc_printf(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    dfi_ovra_log("rtc : %s", text);
}

void showhelp() {
    static const char* const lines[] = {
        "Usage:",
        "   bbbrtc dump",
        "   bbbrtc now <new_time>",
        "   bbbrtc (sleep|wake) (<new_time>|never)",
        "",
        "Where:",
        "   dump       logs the registers of the clock",
        "   now        reads the clock, or sets it to <new_time>",
        "   sleep      programs alarm 2, which switches the power-enable output off",
        "   wake       programs alarm 1, which switches it on again and wakes the processor",
        "   <new_time> seconds since 1 January 1970, UTC",
        "   never      disables the alarm",
        "Notes:",
        "   The clock is stopped while a command runs and restarted after it.",
        "   A relative time in seconds, when given, replaces <new_time>.",
        "Examples:",
        "   bbbrtc now",
        "   bbbrtc wake 1767225600",
        "   bbbrtc sleep never",
    };
    for (const char* line : lines) bbbrtc_printf("%s", line);
}

// Each register keeps two BCD digits in its low byte. Years below 70 count from 2000, so register
// 0x25 gives tm_year 125, which is 2025. The month stays tm's 0-based value, as settime writes it.
uint32_t gettime(tPhysicalMemory& map, size_t offset) {
    std::tm tm{};
    tm.tm_sec = bcd2n(int(map.get32(offset + 0x00) & 0xFF));
    tm.tm_min = bcd2n(int(map.get32(offset + 0x04) & 0xFF));
    tm.tm_hour = bcd2n(int(map.get32(offset + 0x08) & 0xFF));
    tm.tm_mday = bcd2n(int(map.get32(offset + 0x0C) & 0xFF));
    tm.tm_mon = bcd2n(int(map.get32(offset + 0x10) & 0xFF));
    tm.tm_year = bcd2n(int(map.get32(offset + 0x14) & 0xFF));
    if (tm.tm_year < 70) tm.tm_year += 100;
    // The registers hold UTC, as settime writes them.
    return static_cast<uint32_t>(timegm(&tm));
}

// Writes the UTC fields of seconds as BCD, with only the last two digits of the year: tm_year 125
// (2025) is written as 25, that is 0x25.
void settime(tPhysicalMemory& map, size_t offset, uint32_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    map.set32(offset + 0x00, uint32_t(n2bcd(tm.tm_sec)));
    map.set32(offset + 0x04, uint32_t(n2bcd(tm.tm_min)));
    map.set32(offset + 0x08, uint32_t(n2bcd(tm.tm_hour)));
    map.set32(offset + 0x0C, uint32_t(n2bcd(tm.tm_mday)));
    map.set32(offset + 0x10, uint32_t(n2bcd(tm.tm_mon)));
    map.set32(offset + 0x14, uint32_t(n2bcd(tm.tm_year % 100)));
}

void dump(tPhysicalMemory& map) {
    bbbrtc_printf("Dumping RTC:");
    // Logs every word from offset 0 up to REG_LAST in steps of 4, which is 39 registers.
    for (size_t offset = 0; offset <= REG_LAST; offset += 4)
        bbbrtc_printf("%02x %08x", unsigned(offset), unsigned(map.get32(offset)));
}

// Reads the status until its run bit is as wanted; false after the bound.
bool waitForRun(tPhysicalMemory& map, bool running, unsigned& tries) {
    // On success tries holds the number of reads made before the bit matched; on failure it equals
    // STATUS_WAIT_TRIES.
    for (tries = 0; tries < STATUS_WAIT_TRIES; ++tries)
        if (bool(map.get32(REG_STATUS) & STATUS_RUN) == running) return true;
    return false;
}

void clearBits(tPhysicalMemory& map, size_t offset, uint32_t bits) { map.set32(offset, map.get32(offset) & ~bits); }
void setBits(tPhysicalMemory& map, size_t offset, uint32_t bits) { map.set32(offset, map.get32(offset) | bits); }

// For NOW or NONE nothing is changed.
void disableAlarm(tPhysicalMemory& map, clock_choice_t choice) {
    if (choice == SLEEP) {
        bbbrtc_printf("Disable ALARM2 interrupt bit... ");
        clearBits(map, REG_INTERRUPTS, INT_ALARM2);
        bbbrtc_printf("disabled.");
    } else if (choice == WAKE) {
        bbbrtc_printf("Disable ALARM interrupt bit... ");
        clearBits(map, REG_INTERRUPTS, INT_ALARM);
        bbbrtc_printf("disabled.");
        bbbrtc_printf("Disable IRQ WAKE ENABLE bit... ");
        clearBits(map, REG_WAKE_ENABLE, WAKE_ALARM);
        bbbrtc_printf("disabled.");
    }
}

void setClock(tPhysicalMemory& map, clock_choice_t choice, uint32_t seconds) {
    bbbrtc_printf("Setting %s to %u...", clock_choice_name(choice), unsigned(seconds));
    settime(map, clock_choice_off(choice), seconds);
    bbbrtc_printf("set.");
    if (choice == SLEEP) {
        bbbrtc_printf("Enable PWR_ENABLE_EN to be controlled ON->OFF by ALARM2...");
        // The whole register is written, so the enable bit ends up as its only set bit.
        map.set32(REG_PMIC, PMIC_PWR_ENABLE_EN);
        bbbrtc_printf("enabled.");
        bbbrtc_printf("Enable ALARM2 interrupt bit... ");
        setBits(map, REG_INTERRUPTS, INT_ALARM2);
        bbbrtc_printf("enabled.");
    } else if (choice == WAKE) {
        bbbrtc_printf("Enable PWR_ENABLE_EN to be controlled OFF->ON by ALARM...");
        map.set32(REG_PMIC, PMIC_PWR_ENABLE_EN);
        bbbrtc_printf("enabled.");
        bbbrtc_printf("Enable ALARM interrupt bit... ");
        setBits(map, REG_INTERRUPTS, INT_ALARM);
        bbbrtc_printf("enabled.");
        bbbrtc_printf("Enable IRQ WAKE ENABLE bit... ");
        map.set32(REG_WAKE_ENABLE, WAKE_ALARM);
        bbbrtc_printf("enabled.");
    }
}

// The work on the mapped, stopped block.
void runOnStoppedClock(tPhysicalMemory& map, clock_choice_t choice, bool dumpOnly, const tString& newTime) {
    bbbrtc_printf("Checking RTC chip rev...");
    const uint32_t revision = map.get32(REG_REVISION);
    // A different revision only triggers a warning, and the command goes on.
    if (revision == RTC_REVISION) {
        bbbrtc_printf("checks good.");
    } else {
        bbbrtc_printf("WARNING: The revision on the RTC is %x, should be %x", unsigned(revision),
                      unsigned(RTC_REVISION));
        bbbrtc_printf("This program is only expected to work on an AM355x processor!");
    }
    if (dumpOnly) {
        dump(map);
        return;
    }
    // "never" disables the chosen alarm, any other non-empty time is written (isSeconds has
    // checked it already), and an empty time only reads. For "now never" nothing changes.
    if (newTime == "never")
        disableAlarm(map, choice);
    else if (!newTime.empty())
        setClock(map, choice, static_cast<uint32_t>(newTime.toUInt64Def(0)));
    // The chosen register set is read back after any change, so the log shows what the clock now
    // holds.
    bbbrtc_printf("Reading %s and printing to stdout...", clock_choice_name(choice));
    bbbrtc_printf("%u", unsigned(gettime(map, clock_choice_off(choice))));
    bbbrtc_printf("done.");
}

// Text that is not a number yields UINT64_MAX and fails, as does any value above 4294967295.
bool isSeconds(const tString& text) { return text.toUInt64Def(UINT64_MAX) <= UINT32_MAX; }

} // namespace

// For example 0x59 (89) gives 9 + 10*5 = 59, and n2bcd(59) gives 9 + 16*5 = 89, which is 0x59
// again.
int bcd2n(int bcd) { return (bcd & 0x0F) + 10 * (bcd / 16); }
int n2bcd(int n) { return (n % 10) + 16 * (n / 10); }

int bbbrtc(const char* command, const char* newTimeArg, const char* relativeSeconds) {
    if (!command) {
        showhelp();
        return 0;
    }
    // Commands are matched case-insensitively, and anything unknown counts as an error.
    const tString cc = tString(command).toLower();
    clock_choice_t choice = NONE;
    bool dumpOnly = false;
    bool error = false;
    if (cc == "now")
        choice = NOW;
    else if (cc == "sleep")
        choice = SLEEP;
    else if (cc == "wake")
        choice = WAKE;
    else if (cc == "dump")
        dumpOnly = true;
    else
        error = true;

    tString newTime = newTimeArg ? newTimeArg : "";
    // A non-empty relative time replaces newTimeArg. With now at 1700000000 and "3600", the time
    // becomes 1700003600. A non-number (INT64_MIN) or a result outside 0..UINT32_MAX rejects the
    // command.
    if (relativeSeconds && *relativeSeconds) {
        const int64_t delta = tString(relativeSeconds).toInt64Def(INT64_MIN);
        const int64_t at = tTime::nowUncritical() + delta;
        if (delta == INT64_MIN || at < 0 || at > int64_t(UINT32_MAX))
            error = true;
        else
            newTime = tString::fromInt(at);
    }
    bbbrtc_printf("cc: %s, new time %s", command, newTime.empty() ? "'none'" : newTime.c_str());
    if (!error && !dumpOnly && !newTime.empty() && newTime != "never" && !isSeconds(newTime)) {
        bbbrtc_printf("the new time must be seconds since 1970 or never");
        error = true;
    }
    // Errors show the help and return 0, just as success does.
    if (error) {
        showhelp();
        return 0;
    }

    tPhysicalMemory map;
    tString why;
    bbbrtc_printf("Opening /dev/mem...");
    if (!map.open(why)) {
        bbbrtc_printf("Error opening /dev/mem:%s", why.c_str());
        return 0;
    }
    bbbrtc_printf("opened.");
    bbbrtc_printf("Mappng in %p...", reinterpret_cast<void*>(uintptr_t(RTC_ADDRESS)));
    if (!map.map(RTC_ADDRESS, RTC_LENGTH, why)) {
        bbbrtc_printf("Error mmapping /dev/mem:%s", why.c_str());
    } else {
        bbbrtc_printf("mapped at address %p.", map.address());
        bbbrtc_printf("Stopping RTC...");
        // Writing 0 to the control register stops the clock. The work runs only after the run bit
        // has cleared, so the time registers are not changed while the clock runs.
        map.set32(REG_CONTROL, 0);
        bbbrtc_printf("waiting for stop...");
        unsigned tries = 0;
        if (waitForRun(map, false, tries)) {
            bbbrtc_printf("took %u tries.", tries);
            runOnStoppedClock(map, choice, dumpOnly, newTime);
        } else {
            bbbrtc_printf("RTC did not stop after %u tries; nothing changed.", tries);
        }
        // The restart is attempted even when the stop failed, so the clock is never left stopped
        // by a failed wait.
        bbbrtc_printf("Restarting RTC...");
        map.set32(REG_CONTROL, 1);
        bbbrtc_printf("waiting for it to start...");
        if (waitForRun(map, true, tries))
            bbbrtc_printf("took %u tries.", tries);
        else
            bbbrtc_printf("RTC did not start after %u tries.", tries);
        // The block is unmapped only if mapping succeeded; the descriptor is closed in both cases
        // once open has succeeded.
        bbbrtc_printf("Unmaping memory block...");
        map.unmap();
        bbbrtc_printf("unmaped.");
    }
    bbbrtc_printf("Closing fd...");
    map.close();
    bbbrtc_printf("closed.");
    return 0;
}

// Passes the three texts on as C strings; an empty relativeSeconds leaves newTime in force because
// bbbrtc checks its first character.
int pk_rtc::run(const tString& command, const tString& newTime, const tString& relativeSeconds) {
    return bbbrtc(command.c_str(), newTime.c_str(), relativeSeconds.c_str());
}
