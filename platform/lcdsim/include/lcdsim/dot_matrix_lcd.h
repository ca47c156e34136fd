#pragma once
// A simulated 60 x 9 dot line display on the simulated board: its driver
// chain shifts in the bytes clocked over SPI (the last 70 count) and shows
// them when its latch line rises.  It does not know which bit lights which
// dot; tests read the bits it shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/devices.h"

namespace lcdsim {

class DotMatrixLcd : public sim::SpiSlave, public sim::LineListener {
public:
    static constexpr size_t kImageBytes = 70;
    using Image = std::array<uint8_t, kImageBytes>;

    void select(bool selected) override;
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override;
    void lineChanged(unsigned line, bool level) override;

    // What the display shows (all dark before the first latch), and how
    // many times it latched.
    Image shown() const;
    unsigned latches() const;
    // Bit n of the shown image (bit n % 8 of byte n / 8).
    bool bit(unsigned n) const;

private:
    mutable std::mutex m_;
    std::vector<uint8_t> shifted_;  // the last kImageBytes bytes clocked in
    Image shown_{};
    bool latch_ = false;
    bool seenLatch_ = false;
    unsigned latches_ = 0;
};

} // namespace lcdsim
