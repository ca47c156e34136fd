/*
 * Gives 32-bit word access to a window of physical memory, through an mmap of /dev/mem or, when
 * sim::onBoard() is true, through the block that sim::mapMemory returns. open must run before map:
 * it picks the path, and off board it holds the descriptor that mmap uses. unmap and close each
 * undo one step, and the destructor runs both.
 */
#include "core/physical_memory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "sim/devices.h"
#include "sim/routes.h"

// Unmap comes first, then close; each resets its own fields, so calling either again does nothing.
tPhysicalMemory::~tPhysicalMemory() {
    unmap();
    close();
}

bool tPhysicalMemory::open(tString& error) {
    close();
    if (sim::onBoard()) {
        onBoard_ = true;
        return true;
    }
    fd_ = ::open("/dev/mem", O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool tPhysicalMemory::map(uint64_t address, size_t length, tString& error) {
    unmap();
    if (onBoard_) {
        bool routed = false;
        block_ = sim::mapMemory(address, length, &routed);
        if (!block_) {
            error = std::strerror(ENXIO);
            return false;
        }
        length_ = length;
        return true;
    }
    if (fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    // The physical address is passed as the mmap offset, so mmap needs it to be a multiple of the
    // page size.
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(address));
    if (p == MAP_FAILED) {
        error = std::strerror(errno);
        return false;
    }
    mapped_ = static_cast<volatile uint32_t*>(p);
    length_ = length;
    return true;
}

uint32_t tPhysicalMemory::get32(size_t offset) {
    // A misaligned or out-of-range offset reads as 0. For example, offset 6 reads 0, and with a
    // length of 8, offset 8 also reads 0. A valid offset is turned into a word index by dividing
    // by four.
    if (offset % 4 || offset + 4 > length_) return 0;
    if (block_) return block_->read32(offset);
    return mapped_ ? mapped_[offset / 4] : 0;
}

void tPhysicalMemory::set32(size_t offset, uint32_t value) {
    if (offset % 4 || offset + 4 > length_) return;
    if (block_)
        block_->write32(offset, value);
    else if (mapped_)
        mapped_[offset / 4] = value;
}

const void* tPhysicalMemory::address() const {
    if (block_) return block_.get();
    return const_cast<const uint32_t*>(mapped_);
}

void tPhysicalMemory::unmap() {
    if (mapped_) ::munmap(const_cast<uint32_t*>(mapped_), length_);
    mapped_ = nullptr;
    block_.reset();
    length_ = 0;
}

void tPhysicalMemory::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    onBoard_ = false;
}
