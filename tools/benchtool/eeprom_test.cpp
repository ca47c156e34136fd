// EEPROM test on the bench's own scratch range.  The board record starts
// at offset 0 and may use most of the device, so the test writes only the
// last 256 bytes, saves them first and puts them back afterwards.  The
// device is opened for update, never truncated.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_output.h"
#include "bench_tests.h"

namespace {

constexpr size_t kSize = 4096;
constexpr size_t kScratch = 3840;
constexpr size_t kScratchLength = kSize - kScratch;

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

} // namespace

int eeprom_main(int argc, char** argv) {
    eepromPath = optionValue(argc, argv, "-file=", "/sys/bus/i2c/devices/0-0050/eeprom");
    puts("eeprom read\r");
    uint8_t buffer[kSize];
    if (!readEEPROMAt(buffer, 0, kSize)) {
        puts("Error: EEPROM not readable, nothing written\r");
        return 1;
    }
    uint8_t saved[kScratchLength];
    memcpy(saved, buffer + kScratch, kScratchLength);
    // Proves the device takes writes before anything is changed: the saved
    // bytes written back onto themselves.
    if (!writeEEPROMAt(saved, kScratch, kScratchLength)) {
        puts("Error: EEPROM not writable, nothing changed\r");
        return 1;
    }

    bool ok = true;
    memset(buffer + kScratch, 0xFF, kScratchLength);
    ok &= writeEEPROMAt(buffer + kScratch, kScratch, kScratchLength);
    ok &= timedRead(buffer);

    static const char hello[] = "hello world\r\n";  // 13 bytes and the zero
    memcpy(buffer + kScratch, hello, sizeof hello);
    uint8_t expected[kScratchLength];
    memcpy(expected, buffer + kScratch, kScratchLength);
    const uint32_t start = sysTime_ms();
    ok &= writeEEPROMAtDelta(buffer + kScratch, kScratch, kScratchLength);
    printf("writing delta took %u ms\r\n", time_diff(sysTime_ms(), start));
    ok &= timedRead(buffer) && memcmp(buffer + kScratch, expected, kScratchLength) == 0;

    uint8_t restored[kScratchLength];
    const bool back = writeEEPROMAt(saved, kScratch, kScratchLength) &&
                      readEEPROMAt(restored, kScratch, kScratchLength) && memcmp(restored, saved, kScratchLength) == 0;
    puts(back ? "eeprom scratch range restored\r" : "Error: EEPROM scratch range NOT restored\r");
    if (!ok) puts("Error: EEPROM test failed\r");
    return ok && back ? 0 : 1;
}
