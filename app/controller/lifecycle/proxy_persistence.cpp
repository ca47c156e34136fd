// Saving what the sign keeps: the configuration save of any thread, and the
// last save before the program ends, after which nothing is written.
#include <cerrno>
#include <cstring>

#include "controller/system_root.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "core/pk_statistics.h"
#include "core/pk_sys.h"
#include "facade.h"

// Any thread can call this through pProxy_save. It returns false when there is no proxy, no
// configuration, saving is prohibited, or the write fails.
bool pk_proxy::saveConfig(const char* reason) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    bool wrote = false;
    {
        // Only the write runs under config_.lock. The sync and the 3500 ms wait come after the
        // lock is released.
        tLockGuard guard(proxy->config_.lock, "");
        if (!proxy->config_.object || proxy->savingProhibited_.load()) return false;
        wrote = proxy->config_.object->saveConfig_();
    }
    if (!wrote) return false;
    syncFileSystem();
    // Lets the flash settle before anything else is written.
    tTime::sleep(3500);
    dfi_ovra_log("prxy: config saved (src: %s)", reason ? reason : "none");
    return true;
}

// The flag is read under the lock, and the lock is released before saveConfig takes it again.
void pk_proxy::saveConfigWhenRequired() {
    bool required = false;
    {
        tLockGuard guard(config_.lock, "");
        required = config_.object && config_.object->savingConfigRequired();
    }
    if (required) saveConfig("new schedule");
}

// savingProhibited_ is set first, which stops doBidSave in loop, saveConfig and the statistics
// reset. Each component that exists then does its last save and has savingAllowed cleared.
void pk_proxy::saveFilesBevoreAppExit() {
    dfi_ovra_log("prxy: save files before exit");
    savingProhibited_.store(true);
    {
        tLockGuard guard(journal_.lock, "");
        if (pk_events* journal = journal_.get()) {
            journal->save();
            journal->savingAllowed = false;
        }
    }
    {
        tLockGuard guard(fileList_.lock, "");
        if (pk_fileList* files = fileList_.get()) {
            files->saveImageInfoList(true, true, true);
            files->savingAllowed = false;
        }
    }
    {
        tLockGuard guard(statistics_.lock, "");
        if (pk_statistics* statistics = statistics_.get()) {
            statistics->save();
            statistics->savingAllowed = false;
        }
    }
    dfi_ovra_log("prxy: prepared app exit, sync now");
    syncFileSystem();
    dfi_ovra_log("prxy: sync finished");
}

// Undoes the prohibition for the same three components and also sets the configuration's saving
// allowed.
void pk_proxy::releaseSavingProhibition() {
    savingProhibited_.store(false);
    {
        tLockGuard guard(journal_.lock, "");
        if (pk_events* journal = journal_.get()) journal->savingAllowed = true;
    }
    {
        tLockGuard guard(fileList_.lock, "");
        if (pk_fileList* files = fileList_.get()) files->savingAllowed = true;
    }
    {
        tLockGuard guard(statistics_.lock, "");
        if (pk_statistics* statistics = statistics_.get()) statistics->savingAllowed = true;
    }
    {
        tLockGuard guard(config_.lock, "");
        if (pk_config* config = config_.get()) config->setSavingAllowed(true);
    }
    dfi_ovra_log("prxy: saving files prohibition released");
}

void pk_proxy::syncFileSystem() {
    // Failures are only logged, and the remaining syncs still run.
    if (pk_sys::sync_("prxy") != 0) dfi_ovra_log("prxy: sync failed");
    if (pk_sys::sync_directory(s_sWorkDirectory.c_str()) != 0) dfi_ovra_log("prxy: sync work dir failed");
    // The time zone and the network files live there (below OVRA_ROOT
    // when it is set, which may lack it).
    const tString etc = ovra::systemPath("/etc");
    const int etcResult = pk_sys::sync_directory(etc.c_str());
    // A positive result is taken as the error number itself; otherwise errno is reported.
    if (etcResult != 0)
        dfi_ovra_log("prxy: etc failed: cannot flush the directory %s (%s)", etc.c_str(),
                     std::strerror(etcResult > 0 ? etcResult : errno));
}
