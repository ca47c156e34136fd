// The log collection: one ZIP archive of logs, configuration and journal
// in the work directory, written by 7za on a thread of its own so that the
// controller thread goes on.  The archive is built in a private folder and
// moved into the work directory only when complete, readable by the owner
// alone: it holds the device's logs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "controller/pk_proxy.h"
#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_sys.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "log_collection_files.h"

namespace {

const char* const kArchive = "log_collection.zip";
constexpr int kArchiverLimit_ms = 10 * 60 * 1000;

tString stagingDir() { return tString(pk_proxy::workDir() + "logcollection.tmp").completePath(); }

} // namespace

void pk_proxy::createLogCollection() {
    if (logCollectionPid_.load() != -1) {
        dfi_ovra_log("prxy: log collection is running already");
        return;
    }
    if (logCollector_.joinable()) logCollector_.join();
    dfi_ovra_log("prxy: start collecting log files");
    tFile::removeFile((workDir() + kArchive).c_str());
    const tString staging = stagingDir();
    tFile::removeFile((staging + kArchive).c_str());
    if (!tFileInfo::makeDirectories(staging.c_str()) || ::chmod(staging.c_str(), 0700) != 0) {
        dfi_ovra_log("prxy: log collection: cannot prepare %s", staging.c_str());
        return;
    }

    const ovra::tLogCollectionFiles files{workDir(), staging, ovra::systemPath("/tmp/ovra.version.txt"),
                                          ovra::systemPath("/tmp/boardId")};
    const tString version = ovra::logCollectionVersionText(versionInformation(false));
    tFileInfo::makeDirectories(files.versionFile.cutFilePath().c_str());
    tFile::writeFileAtomic(files.versionFile.c_str(), version.data(), version.size());

    tString cfg;
    tString redacted;
    if (cfg.loadFromFile((workDir() + "cfg.xml").c_str())) redacted = ovra::redactedConfig(cfg);
    tFile::removeFile((staging + "cfg.xml").c_str());
    if (!redacted.empty())
        tFile::writeFileAtomic((staging + "cfg.xml").c_str(), redacted.data(), redacted.size(), 0600);
    else
        dfi_ovra_log("prxy: log collection without cfg.xml (unreadable)");

    pk_sys::sync_("get log files");
    if (methods_.enterHighPowerMode) methods_.enterHighPowerMode(HIGH_POWER_LOG_COLLECTION);
    // The collection counts as running (footer, tick) until its thread ends.
    onEv_logCollectionStarted(tString::fromInt(::getpid()));
    logCollector_ = std::thread([this, argv = ovra::logCollectionCommand(files)] {
        const kt::CommandResult result = kt::commandRunner().run(argv, kArchiverLimit_ms);
        if (result.status != 0) dfi_ovra_log("prxy: 7za ended with status %d", result.status);
        finishLogCollection();
        logCollectionPid_.store(-1);
    });
}

void pk_proxy::finishLogCollection() {
    const tString staging = stagingDir();
    const tString built = staging + kArchive;
    tFile::removeFile((staging + "cfg.xml").c_str());
    if (!tFileInfo::exists(built.c_str())) {
        dfi_ovra_log("prxy: log collection ended without archive");
        return;
    }
    if (::chmod(built.c_str(), 0600) != 0 || !tFile::moveIntoPlace(built.c_str(), (workDir() + kArchive).c_str())) {
        dfi_ovra_log("prxy: log collection: cannot move the archive into the work directory");
        tFile::removeFile(built.c_str());
        return;
    }
    dfi_ovra_log("prxy: log collection finished: %s", kArchive);
}
