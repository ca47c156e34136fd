/*
 * Swaps the base library's write, fsync and rename entry points for recording versions while a
 * FileCallRecorder lives, and lets a test queue failures against them. Each wrapper builds the
 * call's text and hands it to record. Under the shared lock, record appends the text and consumes
 * the first queued Failure whose kind equals the text's first word and whose part occurs in it. A
 * match sets errno and returns -1 without making the real call. The recorded list and the failure
 * queue are file-level state cleared by the constructor, so every recorder shares them.
 */
#include "testsupport/file_call_recorder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "kt/file_calls.h"

namespace testsupport {
namespace {

// A queued fault: kind must equal the call text's first word, and part may occur anywhere in the
// text.
struct Failure {
    std::string kind;
    std::string part;
    int error;
};

std::mutex lock;
std::vector<std::string> recorded;
std::vector<Failure> failures;

// "<kind> <path>" of a call on fd; a directory's kind gets "-directory".
std::string callOn(const char* kind, int fd) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
    // If readlink fails, the text names the descriptor instead, for example "write fd 7".
    const std::string path = n > 0 ? std::string(buffer, size_t(n)) : "fd " + std::to_string(fd);
    struct stat st {};
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    return std::string(kind) + (directory ? "-directory " : " ") + path;
}

// Records the call; true (errno set) when it is to fail.
bool record(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock);
    recorded.push_back(call);
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        // The kind is compared with the text up to its first space, so "fsync" does not match
        // "fsync-directory /d". Only the first matching failure is consumed, so two failNext calls
        // for one kind fail two calls in turn.
        if (call.substr(0, call.find(' ')) == it->kind && call.find(it->part) != std::string::npos) {
            errno = it->error;
            failures.erase(it);
            return true;
        }
    }
    return false;
}

ssize_t recordWrite(int fd, const void* data, size_t length) {
    if (record(callOn("write", fd))) return -1;
    return ::write(fd, data, length);
}

int recordFsync(int fd) {
    if (record(callOn("fsync", fd))) return -1;
    return ::fsync(fd);
}

int recordRename(const char* from, const char* to) {
    char fromReal[PATH_MAX];
    char toDir[PATH_MAX];
    // The target may not exist yet: its directory is resolved instead.
    const std::string target(to);
    const size_t slash = target.rfind('/');
    // For "/d/a.tmp" this gives dir "/d/" and the name "a.tmp". With no slash, dir is "." and
    // slash + 1 wraps to 0, so substr keeps the whole name.
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string fromText = ::realpath(from, fromReal) ? fromReal : from;
    const std::string toText =
        ::realpath(dir.c_str(), toDir) ? std::string(toDir) + "/" + target.substr(slash + 1) : target;
    if (record("rename " + fromText + " " + toText)) return -1;
    return std::rename(from, to);
}

// A static table handed to kt::setFileCalls, so the pointer outlives every recorder.
const kt::FileCalls kRecording{recordWrite, recordFsync, recordRename};

} // namespace

FileCallRecorder::FileCallRecorder() {
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded.clear();
        failures.clear();
    }
    // Installed only after the lists are cleared, so no call of this recorder's lifetime is lost
    // to the reset.
    kt::setFileCalls(&kRecording);
}

FileCallRecorder::~FileCallRecorder() { kt::setFileCalls(nullptr); }

void FileCallRecorder::failNext(const std::string& kind, const std::string& part, int error) {
    std::lock_guard<std::mutex> guard(lock);
    failures.push_back(Failure{kind, part, error});
}

std::vector<std::string> FileCallRecorder::calls(const std::string& part) const {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> found;
    for (const std::string& call : recorded)
        if (call.find(part) != std::string::npos) found.push_back(call);
    return found;
}

} // namespace testsupport
