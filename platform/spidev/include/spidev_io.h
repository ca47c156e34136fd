#pragma once
// Access to Linux spidev character devices.  Every open, ioctl, read, write
// and close of an SPI device goes through these calls; they are the plain
// system calls, or reach the simulated board while the process runs on one
// (sim/board.h).
#include <cstddef>
#include <sys/types.h>

namespace spidevio {

int open(const char* path, int flags);
int close(int fd);
int ioctl(int fd, unsigned long request, void* arg);
ssize_t write(int fd, const void* data, size_t length);
ssize_t read(int fd, void* data, size_t length);

} // namespace spidevio
