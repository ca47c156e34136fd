#pragma once
// Copies of what the customer system sent, while the web page asks for
// them: the raw received text appended to one log, and every received file.
// They live in a directory of the program's own (mode 0700), never under
// fixed names in /tmp where another user could put links first, and the
// copies are named by a counter only, never by the request's text.
#include <cstddef>
#include <mutex>

#include "kt/tString.h"

class tBlob;

class tPcdiIncomingLog {
public:
    static constexpr const char* kDirectory = "pcdi_incoming";
    static constexpr const char* kLogName = "in.log";
    static constexpr int64_t kLogLimit = 10000000;
    static constexpr unsigned kCopies = 10;

    // directory: the work directory (ending in a separator).
    explicit tPcdiIncomingLog(const tString& workDir);

    // Appends received bytes; the log is removed once it passes the limit.
    void appendReceived(const char* data, size_t length);
    // Keeps a copy of a received file, the oldest of the copies replaced.
    void keepFile(const tBlob& content);

    tString directory() const { return directory_; }

private:
    bool ensureDirectory();

    const tString directory_;
    std::mutex lock_;
    unsigned next_ = 0;  // guarded by lock_
};
