#pragma once
// Register model of the AM335x processor's real-time clock block, to sit on
// the simulated board at the block's physical address.  Words at the byte
// offsets the hardware has; writing the control register's run bit starts
// or stops the clock, and the status register's run bit follows it after a
// number of reads, as the hardware's does after a cycle of its 32 kHz
// clock.  The revision register is read-only.  The clock does not count:
// tests read the fields they set.
#include <cstdint>
#include <mutex>

#include "sim/devices.h"

namespace rtcsim {

class Am335xRtc : public sim::MemoryBlock {
public:
    static constexpr uint64_t ADDRESS = 0x44E3E000;
    static constexpr size_t LENGTH = 4096;
    static constexpr uint32_t REVISION = 0x4EB01106;

    static constexpr size_t CONTROL = 0x40;
    static constexpr size_t STATUS = 0x44;
    static constexpr size_t INTERRUPTS = 0x48;
    static constexpr size_t REVISION_REG = 0x74;
    static constexpr size_t WAKE_ENABLE = 0x7C;
    static constexpr size_t PMIC = 0x98;
    static constexpr uint32_t CONTROL_RUN = 0x1;
    static constexpr uint32_t STATUS_RUN = 0x2;

    Am335xRtc();

    uint32_t read32(size_t offset) override;
    void write32(size_t offset, uint32_t value) override;

    // What a test sets up and looks at, bypassing the bus rules.
    uint32_t reg(size_t offset) const;
    void setReg(size_t offset, uint32_t value);
    // Reads of the status register before its run bit follows the control bit.
    void setStatusLag(unsigned reads);
    // A clock whose status never follows (a broken or unclocked block).
    void setStuck(bool stuck);
    // Reads and writes over the bus so far.
    unsigned accesses() const;

private:
    mutable std::mutex m_;
    uint32_t words_[LENGTH / 4] = {};
    unsigned lag_ = 0;
    unsigned pendingReads_ = 0;
    bool stuck_ = false;
    unsigned accesses_ = 0;
};

} // namespace rtcsim
