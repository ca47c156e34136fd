// Memory test: word k of each block is written k + n, read back after a
// pause, and n grows with every block, so every pass writes other values.
// It runs until the program is stopped (a number of passes for tests) and
// tells the error rate after 10 s and then every 20 s.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "bench_output.h"
#include "bench_tests.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

constexpr uint64_t kDefaultSize = 0x4000000;  // 64 MiB
constexpr uint32_t kBlockWords = 65536;
tString logPath;

void testRamLog(const char* text) {
    fputs(text, stdout);
    tFile log(tFile::APPEND, logPath.c_str());
    if (log.isOpen()) log.add(text, strlen(text));
}

void testRamLogError(unsigned index, unsigned desired, unsigned current) {
    const time_t now = time(nullptr);
    char stamp[32];
    if (!ctime_r(&now, stamp)) snprintf(stamp, sizeof stamp, "?\n");
    char line[260];
    snprintf(line, sizeof line, "%s ram error at idx %u (desired %u, current %u)\r\n", stamp, index, desired, current);
    testRamLog(line);
}

void logRate(uint64_t errors, uint64_t checked) {
    char line[128];
    snprintf(line, sizeof line, "RamTest: error rate : %" PRIu64 " / %" PRIu64 "\r\n", errors, checked);
    testRamLog(line);
}

} // namespace

int testRam(int argc, char** argv) {
    puts("benchtool 1.3 - ram test\r");
    uint64_t size = 0, passes = 0;
    if (!numberOption(argc, argv, "-size=", kDefaultSize, size) || !numberOption(argc, argv, "-passes=", 0, passes)) return 1;
    if (size < 4 || size % 4 != 0 || size > UINT32_MAX) {
        printf("RamTest: error: size %" PRIu64 " is no whole number of 32-bit words below 4 GiB\r\n", size);
        return 1;
    }
    logPath = optionValue(argc, argv, "-log=", "/mnt/luvorn/ramErr.log");
    const uint32_t words = static_cast<uint32_t>(size / 4);
    const uint32_t blockWords = words < kBlockWords ? words : kBlockWords;

    puts("RamTest: allocate ram\r");
    std::unique_ptr<uint32_t[]> ram(new (std::nothrow) uint32_t[words]);
    if (!ram) {
        printf("RamTest: error: allocate ram (%u bytes) failed\r\n", static_cast<unsigned>(size));
        return 1;
    }
    printf("RamTest: allocated ram (%u bytes, blk size %u)\r\n", static_cast<unsigned>(size), blockWords);
    tTimeout report(tTimeout::SECONDS);
    report.setTimeout(10);
    testRamLog("RamTest: start\r\n");

    uint32_t n = 0;
    uint64_t errors = 0, checked = 0;
    for (uint64_t pass = 0; passes == 0 || pass < passes; ++pass) {
        for (uint32_t start = 0; start < words; start += blockWords) {
            const uint32_t end = words - start < blockWords ? words : start + blockWords;
            // volatile: the compiler must really store and load each word.
            volatile uint32_t* w = ram.get();
            for (uint32_t k = start; k < end; ++k) w[k] = k + n;
            tTime::sleep(20);
            for (uint32_t k = start; k < end; ++k) {
                const uint32_t value = w[k];
                if (value != k + n) {
                    testRamLogError(k, k + n, value);
                    ++errors;
                }
            }
            ++n;
            checked += end - start;
            if (report.timeoutOccured()) {
                report.setTimeout(20);
                logRate(errors, checked);
            }
        }
    }
    logRate(errors, checked);
    return errors == 0 ? 0 : 1;
}
