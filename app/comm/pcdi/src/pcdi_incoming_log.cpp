/*
 * Keeps a raw record of what the customer system sends, in a private directory under the work
 * directory: received bytes are appended to one log, which is removed once it grows past
 * kLogLimit, and whole files go into kCopies rotating slots. Both writers hold lock_ and check the
 * directory first.
 */
#include "pcdi/pcdi_incoming_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kt/tBlob.h"
#include "kt/tFile.h"

tPcdiIncomingLog::tPcdiIncomingLog(const tString& workDir) : directory_(workDir.completePath() + kDirectory + "/") {}

bool tPcdiIncomingLog::ensureDirectory() {
    // Only ours: a directory we did not make (or a link in its place) is not used.
    ::mkdir(directory_.c_str(), 0700);
    struct stat st {};
    // lstat does not follow links, so a link in the directory's place fails S_ISDIR.
    return ::lstat(directory_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

void tPcdiIncomingLog::appendReceived(const char* data, size_t length) {
    std::lock_guard<std::mutex> l(lock_);
    if (!length || !ensureDirectory()) return;
    const tString path = directory_ + kLogName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // The whole log goes at once; the next append starts a fresh one.
    if (tFileInfo::size(path.c_str()) > kLogLimit) tFile::removeFile(path.c_str());
}

void tPcdiIncomingLog::keepFile(const tBlob& content) {
    std::lock_guard<std::mutex> l(lock_);
    if (!ensureDirectory()) return;
    const tString path = directory_ + tString::sprintfmt("file_%u.bin", next_);
    // Slots are reused round-robin, so the oldest copy is overwritten.
    next_ = (next_ + 1) % kCopies;
    tFile::writeFileAtomic(path.c_str(), content.getBuf(), content.size(), 0600);
}
