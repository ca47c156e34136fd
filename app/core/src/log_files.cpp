/*
 * Manages numbered, rotating log file families in directory_; a family name is a prefix, a number
 * from 1 to fileCount, then ".log". getLogFile picks the file the next line goes to and rotates
 * once the current file reaches fileSize. On every call it also deletes family files whose number
 * is malformed or above the count.
 */
#include "core/log_files.h"

#include <cstring>

#include "kt/tFile.h"

namespace {

bool isFamilyName(const char* prefix, const tString& bare) {
    return bare.startsWith(prefix) && bare.endsWith(".log");
}

} // namespace

// Accepts one to three digits without a leading zero. For prefix "log_", "log_12.log" gives 12,
// while "log_012.log" and "log_.log" give -1.
int tLogFiles::getLogFileNumber(const char* prefix, const tString& name) {
    if (!prefix) return -1;
    const tString bare = name.fileName();
    if (!isFamilyName(prefix, bare)) return -1;
    const size_t from = std::strlen(prefix);
    const size_t length = bare.size() - from - 4;
    if (length == 0 || length > 3 || bare[from] == '0') return -1;
    int n = 0;
    for (size_t i = from; i < from + length; ++i) {
        if (bare[i] < '0' || bare[i] > '9') return -1;
        n = n * 10 + (bare[i] - '0');
    }
    return n;
}

tString tLogFiles::getLogFileName(const char* prefix, unsigned n) const {
    return directory_ + prefix + tString::fromUInt(n) + ".log";
}

tStringList tLogFiles::getPresentLogFilesAndRemoveInvalidLogFiles(const char* prefix, int maxCount) const {
    tStringList present;
    for (const tString& bare : tFileInfo::getFileList(directory_.c_str(), false, ".log")) {
        if (!isFamilyName(prefix, bare)) continue;
        const int n = getLogFileNumber(prefix, bare);
        // Number 0, malformed names and numbers above maxCount are all deleted; for example,
        // log_4.log goes once fileCount drops to 3.
        if (n < 1 || n > maxCount)
            tFile::removeFile((directory_ + bare).c_str());
        else
            present.push_back(bare);
    }
    return present;
}

tString tLogFiles::getLogFile(const char* prefix, const tString& current, uint32_t fileSize,
                              uint8_t fileCount) const {
    if (!prefix) return tString();
    // A count of 0 would delete every file as soon as it is written.
    const unsigned count = fileCount ? fileCount : 1;
    const tString bare = current.fileName();
    const tStringList present = getPresentLogFilesAndRemoveInvalidLogFiles(prefix, int(count));
    if (bare.empty()) {
        // After a start the family goes on in its newest file.
        tString newest;
        int64_t newestTime = -1;
        for (const tString& name : present) {
            const int64_t t = tFileInfo::changeTime((directory_ + name).c_str());
            if (t > newestTime) {
                newestTime = t;
                newest = name;
            }
        }
        if (newest.empty()) return getLogFileName(prefix, 1);
        return directory_ + newest;
    }
    const tString path = directory_ + bare;
    const int64_t size = tFileInfo::size(path.c_str());
    // A current file that no longer exists restarts the family at number 1.
    if (size < 0) return getLogFileName(prefix, 1);
    // An empty file takes the line like any file below the limit.
    if (static_cast<uint64_t>(size) < fileSize) return path;
    const int number = getLogFileNumber(prefix, bare);
    // With fileCount 3 and log_3.log full, next becomes 4 and wraps to 1, and log_1.log is deleted
    // so writing starts empty. A current name outside the family continues at 2.
    unsigned next = number < 0 ? 2 : unsigned(number) + 1;
    if (next > count) next = 1;
    const tString nextPath = getLogFileName(prefix, next);
    if (tFileInfo::exists(nextPath.c_str())) tFile::removeFile(nextPath.c_str());
    return nextPath;
}
