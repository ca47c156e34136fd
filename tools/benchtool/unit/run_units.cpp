/*
 * Runs the unit tests from the command line. Each runner builds its test with a printing sink,
 * runs it and turns the result into an exit code; testAll adds those codes up.
 */
#include <cstdio>

#include "../bench_output.h"
#include "unit_tests.h"

namespace {

void logStringTest(const char* text) {
    // No newline is added: each line from tTest already ends in "\r\n".
    if (text) printf("benchtool: %s", text);
}

int report(bool ok) {
    if (!ok) puts("something went wrong\r");
    return ok ? 0 : 1;
}

// Used by the tests that write files. "/var/tmp" applies when "-dir=" is not given.
tString directory(int argc, char** argv) { return optionValue(argc, argv, "-dir=", "/var/tmp"); }

} // namespace

int testProtocol(int, char**) { return report(tProtocolTest(logStringTest).runTest()); }
int testString(int, char**) { return report(tStringTest(logStringTest).runTest()); }
int testStringList(int, char**) { return report(tStringListTest(logStringTest).runTest()); }
int testStringMap(int, char**) { return report(tStringMapTest(logStringTest).runTest()); }
int testBlob(int, char**) { return report(tBlobTest(logStringTest).runTest()); }
int testThread(int, char**) { return report(tThreadTest(logStringTest).runTest()); }
int testJSON(int argc, char** argv) { return report(tJsonTest(logStringTest, directory(argc, argv)).runTest()); }
int testTime(int argc, char** argv) { return report(tTimeTest(logStringTest, hasOption(argc, argv, "-keepClock")).runTest()); }
int testQr(int argc, char** argv) { return report(tQrTest(logStringTest, directory(argc, argv)).runTest()); }

int testAll(int argc, char** argv) {
    int failed = 0;
    // Every runner runs even after a failure. Each returns 1 on failure, so failed counts the
    // failed tests; with 2 failures, 2 is returned.
    for (auto run : {testProtocol, testString, testStringList, testStringMap, testBlob, testThread, testJSON, testTime, testQr}) {
        failed += run(argc, argv);
    }
    puts(failed == 0 ? "all successful\r" : "ERRORs occured\r");
    return failed;
}
