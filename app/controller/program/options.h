#pragma once
// The command line of ovra.  Options are matched by prefix, the value
// joined to its name ("-path/mnt/work/"); the first match wins and
// anything unrecognised is ignored, so an outside supervisor's extra
// arguments never stop the sign.
#include "core/controller_types.h"
#include "kt/tString.h"

namespace ovra {

struct tStartOptions {
    tString workDir = "/mnt/luvorn/work/";  // completed with "/"; empty after a bare "-path"
    tString info = "invalid";               // why the supervisor started us
    int startCount = -1;                    // -2 when "-cnt" is followed by no number
    bool protocolLibraryLog = false;        // "-pl"
    bool debug = false;                     // "-debug"
    tePkTestType testType = PK_TEST_NONE;   // "-test=epdc"
    bool usage = false;                     // "-h", "-?" or "--help": print the usage and end
    bool simulatedBoard = false;            // "-sim": run on the simulated board
};

tStartOptions parseOptions(int argc, const char* const* argv);

// The usage text: every option and the environment settings of a run by hand.
void printUsage();

// Without -sim the program is the sign's own: on a machine without the
// sign's board record in the work directory it is most likely a
// workstation started by mistake, where it would do to the host what it
// does to the board.  The warning to log then; empty otherwise.
tString noBoardRecordWarning(bool simulated, const tString& workDir, const tString& heartbeat);

} // namespace ovra
