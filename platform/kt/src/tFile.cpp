/*
 * Wraps stdio files for plain reads and writes, and adds atomic replacement. writeFileAtomic
 * writes a uniquely named temporary next to the target, syncs it, renames it into place and syncs
 * the directory. removeAtomicLeftovers deletes temporaries that were left behind. A write failure
 * sticks in failed_ until the next open, and close reports it. tFileInfo answers stat-based
 * queries and lists directories through open and fdopendir.
 */
#include "kt/tFile.h"

#include "kt/file_calls.h"
#include "kt/log.h"
#include "kt/sha1.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

bool tFile::open(int mode, const char* path) {
    // Any open file is closed first, even when the mode turns out unknown. APPEND and
    // APPEND_EXISTING both use "ab", which creates a missing file.
    close();
    const char* m = nullptr;
    switch (mode) {
    case READ: m = "rb"; break;
    case CREATE: m = "wb"; break;
    case APPEND:
    case APPEND_EXISTING: m = "ab"; break;
    default: return false;
    }
    f_ = std::fopen(path, m);
    failed_ = false;
    return f_ != nullptr;
}

bool tFile::add(const void* data, size_t length) {
    if (!f_) return false;
    // A short write marks the file failed; later adds keep returning false even when they succeed.
    if (length && std::fwrite(data, 1, length, f_) != length) failed_ = true;
    return !failed_;
}

long tFile::read(void* buffer, size_t size) {
    if (!f_) return -1;
    size_t n = std::fread(buffer, 1, size, f_);
    // fread returns 0 both at end of file and on error; ferror separates them, so 0 means end and
    // -1 an error.
    if (n == 0 && std::ferror(f_)) return -1;
    return static_cast<long>(n);
}

bool tFile::sync() {
    if (!f_) return false;
    // fflush only hands the data to the kernel; fsync then pushes it to the disk.
    if (std::fflush(f_) != 0 || kt::fileCalls().fsync(fileno(f_)) != 0) failed_ = true;
    return !failed_;
}

bool tFile::close() {
    if (!f_) return false;
    // False when fclose fails or when an earlier add or sync failed.
    bool ok = std::fclose(f_) == 0 && !failed_;
    f_ = nullptr;
    return ok;
}

bool tFile::renameFile(const char* from, const char* to) { return kt::fileCalls().rename(from, to) == 0; }

bool tFile::removeFile(const char* path) { return ::unlink(path) == 0; }

namespace {
const char kAtomicSuffix[] = ".tmpXXXXXX";
const size_t kPlaceholders = 6;
} // namespace

int tFile::createAtomicTemporary(const char* path, std::string& tmpPath) {
    // Like mkstemp(), but through open(), so that the descriptor's creation
    // is seen by the tools that follow descriptors between threads.  The
    // placeholders come from the process id, a counter and the clock;
    // O_EXCL makes a taken name a retry, never a shared file.
    static std::atomic<uint64_t> counter{0};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string base = std::string(path) + tString(kAtomicSuffix).strBefor("X");
    // Up to 100 names are tried. Only EEXIST moves on to the next name. Any other error returns -1
    // with that errno, and 100 collisions end with EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t v = (static_cast<uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull) ^
                     static_cast<uint64_t>(now.tv_nsec);
        std::string name = base;
        // kDigits has 62 characters. Each step appends the character at v % 62 and divides v by
        // 62, for kPlaceholders characters.
        for (size_t i = 0; i < kPlaceholders; ++i, v /= 62) name += kDigits[v % 62];
        // Mode 0600 keeps the temporary private until writeFileAtomic applies the final mode with
        // fchmod.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            tmpPath = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

namespace {

// Keeps the trailing slash: "a/b/c" gives "a/b/", "/c" gives "/", and a bare "c" gives ".".
tString directoryOf(const char* path) {
    const tString target(path);
    const size_t slash = target.rfind('/');
    return slash == tString::npos ? tString(".") : tString(target.substr(0, slash + 1));
}

// Opens path with flags and syncs it; what names it in the log line.
bool openAndSync(const char* path, int flags, const char* what) {
    const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && kt::fileCalls().fsync(fd) == 0;
    // Taken before close, which may change errno. When open failed, this is open's error.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) kt::logf("file: syncing %s%s failed: %s", what, path, std::strerror(error));
    return ok;
}

} // namespace

bool tFile::syncDirectoryOf(const char* path) {
    return openAndSync(directoryOf(path).c_str(), O_DIRECTORY, "directory ");
}

bool tFile::syncFile(const char* path) { return openAndSync(path, 0, ""); }

bool tFile::moveIntoPlace(const char* tmpPath, const char* path) {
    // After a failed rename, the temporary is removed and the directory synced so that the removal
    // persists. The target keeps its old content.
    if (kt::fileCalls().rename(tmpPath, path) != 0) {
        kt::logf("file: renaming %s to %s failed: %s", tmpPath, path, std::strerror(errno));
        ::unlink(tmpPath);
        syncDirectoryOf(path);
        return false;
    }
    // Until the directory is synced a power cut may take the rename back.
    return syncDirectoryOf(path);
}

// Data, mode and fsync all complete before the rename, so the target name only ever shows the old
// file or the complete new one. Any failure removes the temporary, logs, and leaves the target
// untouched.
bool tFile::writeFileAtomic(const char* path, const void* data, size_t length, unsigned mode) {
    std::string tmp;
    int fd = createAtomicTemporary(path, tmp);
    if (fd < 0) {
        kt::logf("file: cannot create temporary file for %s: %s", path, std::strerror(errno));
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = length;
    bool ok = true;
    while (left > 0) {
        ssize_t n = kt::fileCalls().write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes counts as a full disk, so the loop cannot spin.
            if (n == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ok = ok && fchmod(fd, static_cast<mode_t>(mode)) == 0 && kt::fileCalls().fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // close can report a delayed write error; only the first error is kept for the log line.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        kt::logf("file: writing %s failed: %s", path, std::strerror(error));
        ::unlink(tmp.c_str());
        syncDirectoryOf(path);
        return false;
    }
    return moveIntoPlace(tmp.c_str(), path);
}

void tFile::removeAtomicLeftovers(const char* path) {
    const tString target(path);
    // The temporary names are the file's name and the suffix with its
    // placeholders filled in.
    const tString prefix = target.fileName() + tString(kAtomicSuffix).strBefor("X");
    // sizeof counts the terminating zero, hence -1. For "data" the length is 4 + 10 = 14
    // characters.
    const size_t length = target.fileName().size() + sizeof kAtomicSuffix - 1;
    removeLeftovers(directoryOf(path).c_str(),
                    [&](const tString& name) { return name.size() == length && name.startsWith(prefix.c_str()); });
}

// Deletes each regular file in directory that isLeftover accepts. It returns the removed full
// paths, and collects those it could not remove in failed when that is given.
tStringList tFile::removeLeftovers(const char* directory, const std::function<bool(const tString&)>& isLeftover,
                                   tStringList* failed) {
    const tString dir = tString(directory).completePath();
    tStringList removed;
    for (const tString& name : tFileInfo::getFileList(dir.c_str(), false)) {
        if (!isLeftover(name)) continue;
        const tString path = dir + name;
        if (removeFile(path.c_str()))
            removed.push_back(path);
        else if (failed)
            failed->push_back(path);
    }
    // One directory sync after the loop makes every removal persist; all removed paths share that
    // directory.
    if (!removed.empty()) syncDirectoryOf(removed.front().c_str());
    return removed;
}

bool tFileInfo::exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

bool tFileInfo::isDirectory(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t tFileInfo::size(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

tString tFileInfo::sha1(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return tString();
    SHA1 s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.Input(buf, n);
    // Any read error returns an empty string, so a hash over part of the file is never returned.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return tString();
    return s.Result();
}

int64_t tFileInfo::changeTime(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    // The modification time in seconds, or -1 when stat fails.
    return static_cast<int64_t>(st.st_mtime);
}

bool tFileInfo::directoryEntries(const char* directory, tStringList& names) {
    // Cleared first, so a failure leaves an empty list along with false.
    names.clear();
    // The directory is opened with open() and handed to fdopendir() so that
    // the descriptor's creation is seen by every tool that follows
    // descriptors between threads (opendir() alone is not).
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(d)) {
        const tString name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    names.sortAlphabetical();
    return true;
}

tStringList tFileInfo::getFileList(const char* directory, bool withPath, const char* ending) {
    tStringList names;
    tStringList list;
    if (!directoryEntries(directory, names)) return list;
    const tString dir = tString(directory).completePath();
    for (const tString& name : names) {
        if (ending && *ending && !name.endsWith(ending)) continue;
        const tString full = dir + name;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is listed. Directories and
        // entries that vanished are skipped.
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        list.push_back(withPath ? full : name);
    }
    return list;
}

// Creates every prefix that ends before a slash, then the whole path: "a/b/c" tries "a", "a/b" and
// "a/b/c". Starting at 1 skips the empty prefix of an absolute path. EEXIST passes at each step,
// so the final isDirectory check catches a plain file in the way.
bool tFileInfo::makeDirectories(const char* path) {
    std::string p(path);
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return isDirectory(path);
}
