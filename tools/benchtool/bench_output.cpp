/*
 * Shared helpers of the bench tests: printed lines ending in "\r\n", a millisecond clock, and
 * options read from argv starting after index 0.
 */
#include "bench_output.h"

#include <cstdio>
#include <cstring>
#include <ctime>

void logTest_nl(const char* text) {
    if (text) printf("benchtool: %s\r\n", text);
}

void printBin(const uint8_t* data, size_t length, size_t lineLength) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = data[i];
        putchar(c < 0x20 || c >= 0x80 ? '.' : c);
        if (lineLength && (i + 1) % lineLength == 0) fputs("\r\n", stdout);
    }
}

uint32_t sysTime_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The count wraps every 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Unsigned subtraction stays right across one wrap: a = 5 read after b = 0xFFFFFFFE gives 7.
uint32_t time_diff(uint32_t a, uint32_t b) { return a - b; }

tString optionValue(int argc, char** argv, const char* prefix, const tString& def) {
    tString value = def;
    const size_t n = strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        // Every match overwrites value, so the last matching argument wins.
        if (strncmp(argv[i], prefix, n) == 0) value = argv[i] + n;
    }
    return value;
}

bool hasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

bool numberOption(int argc, char** argv, const char* prefix, uint64_t def, uint64_t& out) {
    const tString text = optionValue(argc, argv, prefix, "");
    if (text.empty()) {
        out = def;
        return true;
    }
    // toUInt64Def cannot tell "0" from a bad text, so ask twice.
    const uint64_t a = text.toUInt64Def(0), b = text.toUInt64Def(1);
    // A number gives the same value with both defaults ("12" gives 12 twice), while "x" gives 0
    // and then 1; a leading minus is refused on its own.
    if (a != b || text.trim()[0] == '-') {
        printf("benchtool: error: %s needs a whole number, not '%s'\r\n", prefix, text.c_str());
        return false;
    }
    out = a;
    return true;
}
