/*
 * Serves each spidev call either from a sim::DeviceFile, when sim::openDevice claims the path, or
 * from the real system call. A routed open returns a real descriptor of /dev/null as its number.
 * The map from that number to the device file is what later ioctl, read, write and close consult.
 */
#include "spidev_io.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "sim/routes.h"

namespace spidevio {
namespace {

struct Simulated {
    std::mutex m;
    // Simulated devices by the descriptor that stands for them.  The number
    // is a real descriptor of /dev/null, so it never collides with another
    // open file of the process.
    std::map<int, std::shared_ptr<sim::DeviceFile>> files;
};

Simulated& simulated() {
    static Simulated s;
    return s;
}

std::shared_ptr<sim::DeviceFile> simulatedFile(int fd) {
    Simulated& s = simulated();
    std::lock_guard<std::mutex> l(s.m);
    auto it = s.files.find(fd);
    return it == s.files.end() ? nullptr : it->second;
}

} // namespace

int open(const char* path, int flags) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    bool routed = false;
    std::shared_ptr<sim::DeviceFile> file = sim::openDevice(path, flags, &routed);
    if (!routed) return ::open(path, flags | O_CLOEXEC);
    if (!file) return -1;
    // Opened only once the device file exists, so a failed simulated open leaves no descriptor
    // behind.
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    Simulated& s = simulated();
    std::lock_guard<std::mutex> l(s.m);
    s.files[fd] = std::move(file);
    return fd;
}

int close(int fd) {
    {
        Simulated& s = simulated();
        std::lock_guard<std::mutex> l(s.m);
        // The entry is erased before ::close, because after closing, the kernel may give the same
        // number to another open, which must not reach the old device.
        s.files.erase(fd);
    }
    return ::close(fd);
}

int ioctl(int fd, unsigned long request, void* arg) {
    // simulatedFile hands back a shared_ptr copied under the lock. The call then runs unlocked,
    // yet the device stays alive if another thread closes fd meanwhile.
    if (auto file = simulatedFile(fd)) return file->ioctl(request, arg);
    return ::ioctl(fd, request, arg);
}

ssize_t write(int fd, const void* data, size_t length) {
    if (auto file = simulatedFile(fd)) return file->write(data, length);
    return ::write(fd, data, length);
}

ssize_t read(int fd, void* data, size_t length) {
    if (auto file = simulatedFile(fd)) return file->read(data, length);
    return ::read(fd, data, length);
}

} // namespace spidevio
