#pragma once
// Access to Linux spidev character devices.  Every open, ioctl, read, write
// and close of an SPI device goes through these calls; by default they are
// the plain system calls.  A simulator registers a provider for a device path
// at run time, and from then on opening that path reaches the simulator
// instead of the kernel.
#include <cstddef>
#include <sys/types.h>

namespace spidevio {

// One open simulated device.  Results follow the system calls: -1 with errno
// set on failure.
class Device {
public:
    virtual ~Device() = default;
    virtual int ioctl(unsigned long request, void* arg) = 0;
    virtual ssize_t write(const void* data, size_t length) = 0;
    virtual ssize_t read(void* data, size_t length) = 0;
};

// Creates devices for one path.  open() returns null (with errno set) when
// the device cannot be opened.
class Provider {
public:
    virtual ~Provider() = default;
    virtual Device* open(int flags) = 0;
};

// Routes the path to the provider (nullptr removes the route).  Devices
// already open stay open until closed.  The caller keeps the provider alive
// while it is registered.
void registerProvider(const char* path, Provider* provider);

int open(const char* path, int flags);
int close(int fd);
int ioctl(int fd, unsigned long request, void* arg);
ssize_t write(int fd, const void* data, size_t length);
ssize_t read(int fd, void* data, size_t length);

} // namespace spidevio
