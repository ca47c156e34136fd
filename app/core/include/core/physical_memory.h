#pragma once
// A window on physical memory for register blocks of the processor, opened
// and mapped in two steps so that a tool can report each.  The device
// implementation maps "/dev/mem"; on the simulated board the same calls
// reach the register block attached at that address.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kt/tString.h"

namespace sim {
class MemoryBlock;
}

class tPhysicalMemory {
public:
    tPhysicalMemory() = default;
    ~tPhysicalMemory();
    tPhysicalMemory(const tPhysicalMemory&) = delete;
    tPhysicalMemory& operator=(const tPhysicalMemory&) = delete;

    // Opens "/dev/mem" for reading and writing, synchronous; false with the
    // system's error text.
    bool open(tString& error);
    // Maps length bytes at address; false with the system's error text.
    bool map(uint64_t address, size_t length, tString& error);
    // Words of the mapped window; offset in bytes, a multiple of 4 below the
    // mapped length (others read 0 and are not written).
    uint32_t get32(size_t offset);
    void set32(size_t offset, uint32_t value);
    // Where the window is mapped (for the log).
    const void* address() const;
    void unmap();
    void close();

private:
    int fd_ = -1;
    bool onBoard_ = false;
    volatile uint32_t* mapped_ = nullptr;
    size_t length_ = 0;
    std::shared_ptr<sim::MemoryBlock> block_;
};
