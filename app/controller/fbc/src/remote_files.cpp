// The remote-file step of the cache's pass: the configured links are
// fetched again every few seconds; the first run of the program removes the
// local copies before, so that nothing stale from before the start is shown.
#include <atomic>

#include "core/dfi_ovra_log.h"
#include "core/tRemoteFileList.h"
#include "fbc/pk_imgBuffer.h"
#include "fbc/remote_file_name.h"

namespace {

constexpr int64_t kFirstDelay_s = 10;
constexpr int64_t kInterval_s = 5;

// One per process: a cache created again (after a configuration change)
// does not remove the copies once more.
std::atomic<bool> s_firstRemoteRun{true};

} // namespace

void pk_imgBuffer::checkRemoteFiles() {
    if (!remoteTimer_.initialized()) {
        remoteTimer_.setTimeout(kFirstDelay_s);
        return;
    }
    if (!remoteTimer_.timeoutOccured()) return;
    remoteTimer_.setTimeout(kInterval_s);
    if (!methods_ || !methods_->getRemoteImageList) return;

    tRemoteFileList list;
    methods_->getRemoteImageList(&list);
    const bool firstRun = s_firstRemoteRun.load();
    for (unsigned i = 0; i < list.count(); ++i) {
        const tRemoteFile* remote = list.get(i);
        if (remote->link.empty()) continue;
        if (firstRun) {
            dfi_ovra_log("iBuf: first remote file run, remove file for link: '%s'", remote->link.c_str());
            const tString name = ovra::remoteFileName(remote->link);
            if (name.empty())
                dfi_ovra_log("iBuf: link names no picture of its own, nothing removed: '%s'", remote->link.c_str());
            else if (methods_->fileRemove)
                methods_->fileRemove(name, false, "remote file");
        }
        if (methods_->retrieveFile) methods_->retrieveFile(remote->link, remote->update, remote->frame);
    }
    if (list.count() > 0) s_firstRemoteRun.store(false);
}
