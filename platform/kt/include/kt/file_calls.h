#pragma once
// The system calls by which tFile makes a saved file durable: writing the
// temporary file, syncing it and its directory, renaming it into place.
// Production uses the system's own; a test installs a table of its own to
// record their order or to make one of them fail.
#include <cstddef>
#include <sys/types.h>

namespace kt {

struct FileCalls {
    ssize_t (*write)(int fd, const void* data, size_t length);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};

const FileCalls& fileCalls();
// Installs calls (kept by the caller while installed); nullptr restores the
// system's.  Installed before the threads that save files start.
void setFileCalls(const FileCalls* calls);

class ScopedFileCalls {
public:
    explicit ScopedFileCalls(const FileCalls& calls) { setFileCalls(&calls); }
    ~ScopedFileCalls() { setFileCalls(nullptr); }
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;
};

} // namespace kt
