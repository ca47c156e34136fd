#pragma once
// Fuzz input for a loader that takes a path: the bytes are put into one
// anonymous in-memory file per process, so no fuzz run writes to the disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// The path of a file holding exactly data; empty when that failed.
inline std::string memfdInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return std::string();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) return std::string();
        done += size_t(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}
