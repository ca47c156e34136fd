// EEPROM test on the upper half of the device (bytes 2048 to 4095): it is
// erased, "hello world" is written at its start, and it is shown after each
// step.  The board record may use that half too, so the half is saved
// first and written back afterwards: after a failed step as well, and when
// SIGINT or SIGTERM arrive, which wait while the test runs and are taken
// between its steps.  The device is opened for update, never truncated.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_output.h"
#include "bench_tests.h"

namespace {

constexpr size_t kSize = 4096;
constexpr size_t kRange = 2048;
constexpr size_t kRangeLength = kSize - kRange;

tString eepromPath;

bool readEEPROMAt(uint8_t* buffer, size_t offset, size_t length) {
    FILE* f = fopen(eepromPath.c_str(), "rb");
    if (!f) {
        printf("Error: Cannot open EEPROM\r\n");
        return false;
    }
    bool ok = false;
    if (fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        printf("Error: Could not index EEPROM, no data read.\r\n");
    } else if (fread(buffer, 1, length, f) != length) {
        printf("Error: Cannot read EEPROM\r\n");
    } else {
        ok = true;
    }
    fclose(f);
    return ok;
}

// For update, so the bytes outside the range stay as they are.
FILE* openForWriting() {
    FILE* f = fopen(eepromPath.c_str(), "r+b");
    if (!f) printf("Error: Cannot open EEPROM\r\n");
    return f;
}

// Closing flushes: a write the device refused shows up here.
bool closeWritten(FILE* f) {
    if (fclose(f) == 0) return true;
    printf("Error: Cannot write EEPROM\r\n");
    return false;
}

bool writeEEPROMAt(const uint8_t* data, size_t offset, size_t length) {
    FILE* f = openForWriting();
    if (!f) return false;
    bool ok = false;
    if (fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        printf("Error: Could not index EEPROM at %zu, no data written.\r\n", offset);
    } else if (fwrite(data, 1, length, f) != length) {
        printf("Error: Cannot write %zu bytes to EEPROM at %zu\r\n", length, offset);
    } else {
        ok = true;
    }
    return closeWritten(f) && ok;
}

// Writes only the bytes that differ from what the device holds; true when
// every one of them was written (also when none differed).
bool writeEEPROMAtDelta(const uint8_t* data, size_t offset, size_t size) {
    if (!data || size == 0) return false;
    std::vector<uint8_t> current(size);
    if (!readEEPROMAt(current.data(), offset, size)) return false;
    FILE* f = openForWriting();
    if (!f) return false;
    bool ok = true;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == current[i]) continue;
        if (fseek(f, static_cast<long>(offset + i), SEEK_SET) != 0 || fwrite(&data[i], 1, 1, f) != 1) {
            printf("Error: Cannot write EEPROM byte at %zu\r\n", offset + i);
            ok = false;
        }
    }
    return closeWritten(f) && ok;
}

bool timedRead(uint8_t* buffer) {
    const uint32_t start = sysTime_ms();
    const bool ok = readEEPROMAt(buffer, 0, kSize);
    printf("reading took %u ms\r\n", time_diff(sysTime_ms(), start));
    if (ok) printBin(buffer, kSize, 128);
    return ok;
}

// SIGINT and SIGTERM held back for the life of the object; taken one at a
// time by stopRequested.
class tHeldStop {
public:
    tHeldStop() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        sigprocmask(SIG_BLOCK, &set_, &before_);
    }
    ~tHeldStop() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    tHeldStop(const tHeldStop&) = delete;
    tHeldStop& operator=(const tHeldStop&) = delete;

    // The signal that arrived (waiting up to waitMs for one), 0 for none.
    int stopRequested(int waitMs = 0) {
        const timespec wait{waitMs / 1000, (waitMs % 1000) * 1000000L};
        const int sig = sigtimedwait(&set_, nullptr, &wait);
        return sig > 0 ? sig : 0;
    }

private:
    sigset_t set_;
    sigset_t before_;
};

// The test's steps on the range; false at the first failure, *stopped set
// when a signal asked to end.
bool changeRange(uint8_t* buffer, int holdMs, tHeldStop& stop, int* stopped) {
    memset(buffer + kRange, 0xFF, kRangeLength);
    if (!writeEEPROMAt(buffer + kRange, kRange, kRangeLength) || !timedRead(buffer)) return false;
    if ((*stopped = stop.stopRequested(holdMs)) != 0) return false;

    static const char hello[] = "hello world\r\n";  // 13 bytes and the zero
    memcpy(buffer + kRange, hello, sizeof hello);
    std::vector<uint8_t> expected(buffer + kRange, buffer + kSize);
    const uint32_t start = sysTime_ms();
    const bool written = writeEEPROMAtDelta(buffer + kRange, kRange, kRangeLength);
    printf("writing delta took %u ms\r\n", time_diff(sysTime_ms(), start));
    if (!written || !timedRead(buffer)) return false;
    if ((*stopped = stop.stopRequested()) != 0) return false;
    return memcmp(buffer + kRange, expected.data(), kRangeLength) == 0;
}

} // namespace

int eeprom_main(int argc, char** argv) {
    eepromPath = optionValue(argc, argv, "-file=", "/sys/bus/i2c/devices/0-0050/eeprom");
    uint64_t holdSeconds = 0;
    if (!numberOption(argc, argv, "-hold=", 0, holdSeconds) || holdSeconds > 3600) {
        puts("Error: -hold= takes 0 to 3600 seconds\r");
        return 1;
    }
    tHeldStop stop;
    puts("eeprom read\r");
    uint8_t buffer[kSize];
    if (!readEEPROMAt(buffer, 0, kSize)) {
        puts("Error: EEPROM not readable, nothing written\r");
        return 1;
    }
    const std::vector<uint8_t> saved(buffer + kRange, buffer + kSize);
    // Proves the device takes writes before anything is changed: the saved
    // bytes written back onto themselves.
    if (!writeEEPROMAt(saved.data(), kRange, kRangeLength)) {
        puts("Error: EEPROM not writable, nothing changed\r");
        return 1;
    }

    int stopped = 0;
    const bool ok = changeRange(buffer, static_cast<int>(holdSeconds * 1000), stop, &stopped);
    if (stopped) printf("eeprom test interrupted (signal %d)\r\n", stopped);

    std::vector<uint8_t> restored(kRangeLength);
    const bool back = writeEEPROMAt(saved.data(), kRange, kRangeLength) &&
                      readEEPROMAt(restored.data(), kRange, kRangeLength) && restored == saved;
    puts(back ? "eeprom test range restored\r" : "Error: EEPROM test range NOT restored\r");
    if (stopped) return 128 + stopped;
    if (!ok) puts("Error: EEPROM test failed\r");
    return ok && back ? 0 : 1;
}
