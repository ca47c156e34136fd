// Entry of the device program ovra: signal handlers, command line, the one
// controller, and the main loop that writes the heartbeat once a second
// and ticks the controller until it asks to end.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <memory>

#include "board_system_hooks.h"
#include "controller/pk_proxy.h"
#include "controller/sound_factory.h"
#include "controller/system_hooks.h"
#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "crash_handler.h"
#include "kt/tFile.h"
#include "options.h"
#include "refresh/pk_platform.h"
#include "sim/board.h"
#include "sim_aux.h"
#include "sim_dab.h"
#include "sim_modem.h"
#include "sim_panels.h"
#include "sim_supplies.h"
#include "sound/pk_sound.h"
#include "tImage.h"

namespace {

constexpr const char* kVersion = "2.39.0.1933 - REL 94";

// The outside watchdog reads the pass counter from this file.
void writeHeartbeat(const tString& path, unsigned pass) {
    const tString text = tString::fromUInt(pass) + "\n";
    tFile::writeFileAtomic(path.c_str(), text.data(), text.size());
}

void touch(const tString& path) {
    if (utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0 || errno != ENOENT) return;
    tFile::writeFileAtomic(path.c_str(), "", 0);
}

#ifdef OVRA_TEST_HOOKS
// Test builds only: OVRA_TEST_CRASH=1 makes the main thread fault after
// start-up, so that the crash output can be checked.
void crashWhenAsked() {
    const char* crash = std::getenv("OVRA_TEST_CRASH");
    if (crash && tString(crash) == "1") raise(SIGSEGV);
}

// Test builds only: every "*.show" file that appears in OVRA_TEST_SHOW_DIR
// names a picture of the work directory, shown through the display road on
// the default logical display.
void showWhenAsked() {
    const char* dir = std::getenv("OVRA_TEST_SHOW_DIR");
    if (!dir || !*dir) return;
    tStringList requests = tFileInfo::getFileList(dir, true, ".show");
    requests.sortAlphabetical();
    for (const tString& request : requests) {
        tString name;
        name.loadFromFile(request.c_str(), 256);
        tFile::removeFile(request.c_str());
        pk_proxy::showImageToDisplay(name.trim(), 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE, "e2e");
    }
}
#else
void crashWhenAsked() {}
void showWhenAsked() {}
#endif

} // namespace

// Allocations from this size up are mapped on their own.
constexpr int kOwnPagesFrom = 256 * 1024;
// The work pictures of one rendering (the decoded picture, the panels'
// parts) for a logical display of two 1280 x 960 panels: 18.75 MiB.
constexpr size_t kKeptPixelBytes = 24u << 20;

int main(int argc, char** argv) {
    // Decoded pictures, rendered pages and received files (megabytes each,
    // made and dropped on several threads) get pages of their own that go
    // back to the system when freed.  Otherwise the allocator raises this
    // threshold after the first such buffer and keeps the freed memory of
    // every later one in its per-thread pools: after nine pictures shown the
    // resident set was 112 MiB instead of 45, the difference holding no data.
    // The price is a fault for each page of the next such buffer, cheap on
    // the board; where faults are dear (a virtual machine) an operator may
    // trade memory for speed through the C library's own malloc settings
    // (GLIBC_TUNABLES glibc.malloc.mmap_threshold, ...), which then hold.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!tunables || !std::strstr(tunables, "glibc.malloc.mmap_threshold")) mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    // The exception: the next picture's work pictures reuse the last one's
    // pixel arrays (same sizes), held for good within a bounded budget,
    // instead of faulting in some 20 MB afresh for every picture shown.
    tImageMin::keepFreedPixels(kKeptPixelBytes);
    ovra::installSignalHandlers();

    const ovra::tStartOptions options = ovra::parseOptions(argc, argv);
    if (options.usage) {
        ovra::printUsage();
        return 0;
    }
    // Below a root of its own the program keeps its journals and the
    // heartbeat in the root's tmp/, which a fresh directory lacks.
    const tString tmp = ovra::systemPath("/tmp");
    if (!tFileInfo::isDirectory(tmp.c_str()) && !tFileInfo::makeDirectories(tmp.c_str()))
        std::fprintf(stderr, "ovra: cannot create %s\n", tmp.c_str());
    const tString heartbeat = ovra::systemPath("/tmp/ovra.check");
    touch(heartbeat);

    if (options.workDir.empty()) {
        std::puts("no default path specified, use -path<default path> to specify a path\r");
        return 0;
    }

    // The simulated board, when asked for, outlives the controller.
    std::unique_ptr<sim::Board> board =
        options.simulatedBoard ? std::make_unique<sim::Board>() : sim::Board::fromEnvironment();
    // On the simulated board the reboot, power-down, clock and restart are
    // the board's, so a run on a workstation leaves the host alone.
    std::unique_ptr<ovra::tBoardSystemHooks> boardHooks;
    if (board) {
        boardHooks = std::make_unique<ovra::tBoardSystemHooks>(*board);
        ovra::setSystemHooks(boardHooks.get());
    }
    std::unique_ptr<ovra::SimulatedPanels> panels = board ? ovra::SimulatedPanels::fromEnvironment(*board) : nullptr;
    std::unique_ptr<ovra::SimulatedDab> dab = board ? ovra::SimulatedDab::fromEnvironment(*board) : nullptr;
    std::unique_ptr<ovra::SimulatedAuxModule> aux = board ? ovra::SimulatedAuxModule::fromEnvironment() : nullptr;
    if (board) {
        ovra::attachSimulatedModem(*board);
        ovra::logSimulatedSupplies(*board);
    }

    // The controller asks for its sound thread when audio is enabled.
    ovra::setSoundFactory([](tstPkGeneralMethods* methods, const tString& workDirectory,
                             ovra::tTtsParameterCallback parameters) -> std::unique_ptr<tSoundJobs> {
        return std::make_unique<pk_sound>(methods, workDirectory, parameters);
    });

    // The simulated panels keep each update's pictures under the name of
    // the image it showed, taken before the next update can start.
    if (panels)
        pk_platform::setUpdateListener([&panels](const tString& file, bool ok) {
            panels->saveUpdated(ok ? std::string(file.fileName().c_str()) : std::string());
        });

    const tString boardWarning = ovra::noBoardRecordWarning(board != nullptr, options.workDir, heartbeat);
    if (!boardWarning.empty()) dfi_ovra_log("%s", boardWarning.c_str());
    dfi_ovra_log("main: app.starting");
    bool shutdown = false;
    {
        pk_proxy proxy(options.workDir, options.protocolLibraryLog, options.info, options.startCount,
                       options.testType);
        ovra::setControllerPresent(true);
        dfi_ovra_log("main: app.inited(dir:%s,ver:%s)", options.workDir.c_str(), kVersion);
        // Again, now that the log files take it.
        if (!boardWarning.empty()) dfi_ovra_log("%s", boardWarning.c_str());
        pk_proxy::events_addEvent_("application initialized", 1, 2, nullptr, tString());

        const tString updateNote = options.workDir + "info/fw_update.txt";
        if (tFileInfo::exists(updateNote.c_str())) {
            tFile::removeFile(updateNote.c_str());
            pk_proxy::addDeviceEvent(PK_EVENT_FIRST_START_AFTER_UPDATE, tStringList());
        }

        bool debug = options.debug;
        for (unsigned pass = 0;; ++pass) {
            writeHeartbeat(heartbeat, pass);
            tTime::sleep(1000);
            if (const int sig = ovra::takeAbortSignal()) {
                dfi_ovra_log("main: break main loop (due to sig %u)", static_cast<unsigned>(sig));
                pk_proxy::addDeviceEvent(PK_EVENT_SOFT_EXIT, tStringList());
            }
            crashWhenAsked();
            showWhenAsked();
            if (!proxy.poll()) break;
            if (panels) panels->saveUpdated();
            const unsigned passes = pass + 1;
            if (passes % 60 == 0) {
                dfi_ovra_log("main: hb%s", pk_proxy::simpleState().c_str());
            } else if (passes % 15 == 0 && debug) {
                // Once, 15 s after the start.
                pk_proxy::auxCntrl_debugMode(true);
                dfi_ovra_log("activate debug mode");
                debug = false;
            }
        }

        shutdown = proxy.shutdownRequested();
        dfi_ovra_log("main: soft off requested (shutdown: %s)", shutdown ? "true" : "false");
        pk_proxy::events_addEvent_("application stopped", 1, 2, nullptr, tString());
        ovra::setControllerPresent(false);
        dfi_ovra_log("main: stopping ovra");
    }
    pk_platform::setUpdateListener(nullptr);
    ovra::setSoundFactory(nullptr);
    if (shutdown) ovra::systemHooks().shutdown();
    ovra::setSystemHooks(nullptr);
    return 0;
}
