#pragma once
// What a device simulator implements to sit on the simulated board
// (sim/board.h).  Each kind is attached with one call, keyed by what the
// program uses to reach it: an SPI device path and chip-select line, a GPIO
// line, a USB serial number.  The board calls these with its own lock held,
// so a device must not call back into the board from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace sim {

// A device on an SPI bus, selected while its chip-select line is low.
class SpiSlave {
public:
    virtual ~SpiSlave() = default;
    virtual void select(bool selected) = 0;
    // length bytes clocked in the order they go over the wire (tx null: zero
    // bytes); rx, when given, receives the bytes sent back.
    virtual void exchange(const uint8_t* tx, uint8_t* rx, size_t length) = 0;
};

// Something wired to a GPIO line: it learns the line's level when it is
// attached and every level the line is driven to afterwards.
class LineListener {
public:
    virtual ~LineListener() = default;
    virtual void lineChanged(unsigned line, bool level) = 0;
};

// A device on the board's USB.  The library of its kind (the bridge library
// for a USB-SPI bridge) recognises it among the board's devices and speaks
// to it through its own interface.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual std::string serial() const = 0;
    // False while the device is off the bus (unpowered or unplugged).
    virtual bool connected() const { return true; }
};

// A block of registers on the processor's memory bus, reached by mapping
// physical memory.  The program reads and writes it word by word without
// the board's lock, so a block guards its own state.
class MemoryBlock {
public:
    virtual ~MemoryBlock() = default;
    // offset: bytes from the block's start, a multiple of 4.
    virtual uint32_t read32(size_t offset) = 0;
    virtual void write32(size_t offset, uint32_t value) = 0;
};

// One open simulated device file.  Results follow the system calls: -1 with
// errno set on failure.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    virtual int ioctl(unsigned long request, void* arg) = 0;
    virtual ssize_t write(const void* data, size_t length) = 0;
    virtual ssize_t read(void* data, size_t length) = 0;
};

} // namespace sim
