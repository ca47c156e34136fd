// libFuzzer entry: PGM bytes through tImage::loadPgm, which reads a file: the
// bytes go into an anonymous in-memory file, so no run leaves or shares a
// file on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("pgm-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) return 0;
        done += size_t(n);
    }
    tImage image;
    image.loadPgm("/proc/self/fd/" + std::to_string(fd));
    return 0;
}
