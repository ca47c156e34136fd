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
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-?") == 0 || std::strcmp(arg, "--help") == 0) {
            options.usage = true;
        } else if (std::strcmp(arg, "-sim") == 0) {
            options.simulatedBoard = true;
        }
    }
    return options;
}

void printUsage() {
    static const char* const kLines[] = {
        "usage: ovra [options]   (each value joined to its option)",
        "  -path<dir>    work directory (default /mnt/luvorn/work/)",
        "  -sim          run on the simulated board (also OVRA_SIM_BOARD=1)",
        "  -info<text>   why the program was started",
        "  -cnt<n>       start count",
        "  -pl           log lines of the protocol library",
        "  -debug        debug mode",
        "  -test=epdc    production test of the e-paper controller boards",
        "  -h, -?, --help  this text",
        "environment:",
        "  OVRA_ROOT         directory standing for / of the fixed outside paths (tmp/ is made)",
        "  OVRA_WEB_PORTS    \"https[,http]\" web ports (default 443,80)",
        "  OVRA_WEB_ADDRESS  IPv4 address the web ports listen on (default: every address)",
        "  OVRA_MSG_QUEUE    message queue to read (default /pkMsgIn)",
    };
    for (const char* line : kLines) std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace ovra
