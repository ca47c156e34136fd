// benchtool: the production bench's test program for a new board.
#include <cstdio>
#include <cstring>

#include "bench_tests.h"
#include "kt/tTime.h"
#include "unit/unit_tests.h"

namespace {

void printHelp() {
    puts("help for: benchtool:\r");
    puts("  ram  test     : benchtool -ram\r");
    puts("  unit test     : benchtool -unit\r");
    puts("  uart test     : benchtool -uart -dev=<device> [-br=3M]\r");
    puts("  eeprom test   : benchtool -eeprom\r");
    puts("  barcode test  : benchtool -bar\r");
    puts("  png load test : benchtool -loadPng=<png file>\r");
}

bool startsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

} // namespace

int main(int argc, char** argv) {
    // Lines from both the program and the libraries it calls, in order,
    // also when the bench reads them through a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    puts("benchtool 1.3\r");
    tim_init();
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!*arg) continue;
        // The test that ends the scan reads the arguments after its own.
        const int restCount = argc - i;
        char** rest = argv + i;
        if (startsWith(arg, "-loadPng=")) {
            failed += loadPng(arg + strlen("-loadPng="));
        } else if (startsWith(arg, "-unit")) {
            return failed + testAll(restCount, rest);
        } else if (startsWith(arg, "-uart")) {
            return failed + testUart(restCount, rest);
        } else if (startsWith(arg, "-eeprom")) {
            return failed + eeprom_main(restCount, rest);
        } else if (startsWith(arg, "-ram")) {
            return failed + testRam(restCount, rest);
        } else if (startsWith(arg, "-bar")) {
            return failed + testBarCode(restCount, rest);
        } else {
            printHelp();
        }
    }
    return failed;
}
