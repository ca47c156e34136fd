#include "options.h"

#include <cstdio>
#include <cstring>

namespace ovra {

namespace {
// The text after prefix when arg starts with it.
bool takePrefix(const char* arg, const char* prefix, tString* rest) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    *rest = arg + n;
    return true;
}
} // namespace

tStartOptions parseOptions(int argc, const char* const* argv) {
    tStartOptions options;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg) continue;
        tString rest;
        if (takePrefix(arg, "-path", &rest)) {
            options.workDir = rest.completePath();
        } else if (takePrefix(arg, "-info", &rest)) {
            options.info = rest;
        } else if (takePrefix(arg, "-cnt", &rest)) {
            options.startCount = rest.toIntDef(-2);
        } else if (takePrefix(arg, "-pl", &rest)) {
            options.protocolLibraryLog = true;
        } else if (takePrefix(arg, "-debug", &rest)) {
            options.debug = true;
        } else if (takePrefix(arg, "-test=", &rest)) {
            if (rest == "epdc") options.testType = PK_TEST_EPDC;
        } else if (std::strcmp(arg, "-?") == 0 || std::strcmp(arg, "--help") == 0) {
            options.usage = true;
        } else if (std::strcmp(arg, "-sim") == 0) {
            options.simulatedBoard = true;
        }
    }
    return options;
}

void printUsage() {
    std::puts("ovra [options]\r");
    std::puts("  -path<path>       : path to work directory\r");
    std::puts("  -baseRev<baseRev> : luvorn base revision [0,1,2]\r");
    std::fflush(stdout);
}

} // namespace ovra
