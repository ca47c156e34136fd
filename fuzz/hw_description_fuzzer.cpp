// libFuzzer entry: hardware description files (hw/pkHw.xml) through
// tHwDescription::read, which reads a path: the bytes go into an anonymous
// in-memory file, so no run leaves or shares a file on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dfi_ovra_log.h"
#include "core/hw_description.h"

namespace {
void quiet(const char*, va_list) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("pkhw-fuzz", 0);
    dfi_ovra_log_init(&quiet);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) return 0;
        done += size_t(n);
    }
    tHwDescription description;
    description.read("/proc/self/fd/" + std::to_string(fd));
    return 0;
}
