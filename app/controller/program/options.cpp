/*
 * Turns the argument list into tStartOptions, prints the usage text and builds the warning for a
 * run as the board without a board record. parseOptions walks each argument once and tests the
 * options in a fixed order. When a valued option appears twice, the later one overwrites the
 * earlier, so the last "-path" or "-cnt" is the one kept. main reads only the resulting struct.
 */
#include "options.h"

#include <cstdio>
#include <cstring>

#include "kt/tFile.h"
#include "pk_boardId.h"

namespace ovra {

namespace {
// The text after prefix when arg starts with it.
bool takePrefix(const char* arg, const char* prefix, tString* rest) {
    // Only the first strlen(prefix) characters are compared, so "-debugging" matches "-debug" and
    // "-plain" matches "-pl"; on a mismatch rest is left untouched.
    const size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) return false;
    *rest = arg + n;
    return true;
}
} // namespace

tStartOptions parseOptions(int argc, const char* const* argv) {
    tStartOptions options;
    // The count starts at argv[0], so the program's own name is tested like any option; it only
    // counts when it begins with one of the prefixes.
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // A null entry is skipped before takePrefix could read it.
        if (!arg) continue;
        tString rest;
        if (takePrefix(arg, "-path", &rest)) {
            // A bare "-path" gives an empty rest and so an empty work directory, on which main
            // prints its hint and ends.
            options.workDir = rest.completePath();
        } else if (takePrefix(arg, "-info", &rest)) {
            options.info = rest;
        } else if (takePrefix(arg, "-cnt", &rest)) {
            // A value with no number, as in "-cnt" or "-cntx", yields -2, which keeps it apart
            // from the default -1 of an absent option.
            options.startCount = rest.toIntDef(-2);
        } else if (takePrefix(arg, "-pl", &rest)) {
            options.protocolLibraryLog = true;
        } else if (takePrefix(arg, "-debug", &rest)) {
            options.debug = true;
        } else if (takePrefix(arg, "-test=", &rest)) {
            // Only "epdc" selects a test; any other value after "-test=" leaves the test type as
            // it was.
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
        "without -sim the program runs as the sign's board, on whatever machine it is started: as root it",
        "  serves the web interface on ports 443 and 80 of every address, writes /tmp/ovra.check, drives",
        "  the GPIO lines, calls cpufreq-set and may reboot the machine; on a PC use -sim (and OVRA_ROOT).",
        "environment:",
        "  OVRA_ROOT           directory standing for / of the fixed outside paths (tmp/ is made)",
        "  OVRA_WEB_PORTS      \"https[,http]\" web ports (default 443,80)",
        "  OVRA_WEB_ADDRESS    IPv4 address the web ports listen on (default: every address)",
        "  OVRA_MSG_QUEUE      message queue to read (default /pkMsgIn)",
        "  OVRA_CFG_WAIT_MS    for tests: how long the start waits for a missing cfg.xml (0 to 30000, default 30000)",
        "  OVRA_SIM_BOARD=1    run on the simulated board, as -sim",
        "on the simulated board:",
        "  OVRA_SIM_EPDC       e-paper panels on the SPI port: port:WIDTHxHEIGHT:resetLine, comma separated",
        "                      (e.g. 0:1280x960:32,1:1280x960:33); without it no panel is wired",
        "  OVRA_SIM_EPDC_OUT   directory for panel<port>.png and <image>_panel<port>.png after every update",
        "  OVRA_SIM_EPDC_TEMP  the panels' thermistor reading in degrees Celsius (-20 to 80, default 22)",
        "  OVRA_SIM_AUX=1      attach the auxiliary radio module (needs OVRA_ROOT)",
        "  OVRA_SIM_MODEM=1    attach the USB modem, SIM PIN 1234 (needs OVRA_ROOT)",
        "test builds only:",
        "  OVRA_TEST_CRASH=1   fault after the start",
        "  OVRA_TEST_SHOW_DIR  directory whose *.show files name pictures to show",
        "  OVRA_WEB_FRAME_TEST=1  serve /frametest.html, the page frame alone",
        "the script speech engine's play script:",
        "  ARITTS_DEVICE       ALSA device to play on (default \"default\")",
    };
    for (const char* line : kLines) std::printf("%s\n", line);
    std::fflush(stdout);
}

tString noBoardRecordWarning(bool simulated, const tString& workDir, const tString& heartbeat) {
    // A simulated run never warns, whatever the work directory holds.
    if (simulated) return tString();
    // workDir ends in "/" as parseOptions completes it, so the record's file name is appended
    // directly.
    const tString record = workDir + pk_boardId::FILE_NAME;
    if (tFileInfo::exists(record.c_str())) return tString();
    return "main: WARNING: running as the board (no -sim) but no board record " + record +
           " was found: on a machine that is no sign stop the program and start it with -sim; as the board it "
           "drives the GPIO lines, calls cpufreq-set, serves the web ports (443, 80) on every address and writes " +
           heartbeat;
}

} // namespace ovra
