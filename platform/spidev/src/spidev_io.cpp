#include "spidev_io.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace spidevio {
namespace {

struct Registry {
    std::mutex m;
    std::map<std::string, Provider*> providers;
    // Simulated devices by the descriptor that stands for them.  The number
    // is a real descriptor of /dev/null, so it never collides with another
    // open file of the process.
    std::map<int, std::shared_ptr<Device>> devices;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::shared_ptr<Device> simulated(int fd) {
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    auto it = r.devices.find(fd);
    return it == r.devices.end() ? nullptr : it->second;
}

} // namespace

void registerProvider(const char* path, Provider* provider) {
    if (!path) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    if (provider)
        r.providers[path] = provider;
    else
        r.providers.erase(path);
}

int open(const char* path, int flags) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    Registry& r = registry();
    std::unique_lock<std::mutex> l(r.m);
    auto it = r.providers.find(path);
    if (it == r.providers.end()) {
        l.unlock();
        return ::open(path, flags | O_CLOEXEC);
    }
    std::shared_ptr<Device> dev(it->second->open(flags));
    if (!dev) return -1;
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    r.devices[fd] = dev;
    return fd;
}

int close(int fd) {
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> l(r.m);
        r.devices.erase(fd);
    }
    return ::close(fd);
}

int ioctl(int fd, unsigned long request, void* arg) {
    if (auto dev = simulated(fd)) return dev->ioctl(request, arg);
    return ::ioctl(fd, request, arg);
}

ssize_t write(int fd, const void* data, size_t length) {
    if (auto dev = simulated(fd)) return dev->write(data, length);
    return ::write(fd, data, length);
}

ssize_t read(int fd, void* data, size_t length) {
    if (auto dev = simulated(fd)) return dev->read(data, length);
    return ::read(fd, data, length);
}

} // namespace spidevio
