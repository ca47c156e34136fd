/*
 * Keeps a rolling window of the last kImageBytes bytes received over SPI and copies it into the
 * shown image on each rising latch edge. One mutex guards the window, the image and the counter
 * for readers on other threads.
 */
#include "lcdsim/dot_matrix_lcd.h"

#include <algorithm>

namespace lcdsim {

void DotMatrixLcd::select(bool) {}

void DotMatrixLcd::exchange(const uint8_t* tx, uint8_t* rx, size_t length) {
    std::lock_guard<std::mutex> l(m_);
    for (size_t i = 0; i < length; ++i) shifted_.push_back(tx ? tx[i] : 0);
    // Only the newest kImageBytes bytes are kept: after 75 bytes, the first 5 are dropped.
    if (shifted_.size() > kImageBytes) shifted_.erase(shifted_.begin(), shifted_.end() - long(kImageBytes));
    // The chain drives nothing back.
    if (rx) std::fill(rx, rx + length, uint8_t(0));
}

void DotMatrixLcd::lineChanged(unsigned, bool level) {
    std::lock_guard<std::mutex> l(m_);
    // The first report is the line's level at attaching, not an edge.
    const bool rising = seenLatch_ && level && !latch_;
    latch_ = level;
    seenLatch_ = true;
    if (!rising) return;
    ++latches_;
    shown_.fill(0);
    // A short window is right-aligned after the zero fill. With 10 bytes, image bytes 60 to 69
    // receive them and bytes 0 to 59 stay dark.
    std::copy(shifted_.begin(), shifted_.end(), shown_.begin() + long(kImageBytes - shifted_.size()));
}

DotMatrixLcd::Image DotMatrixLcd::shown() const {
    std::lock_guard<std::mutex> l(m_);
    return shown_;
}

unsigned DotMatrixLcd::latches() const {
    std::lock_guard<std::mutex> l(m_);
    return latches_;
}

bool DotMatrixLcd::bit(unsigned n) const {
    std::lock_guard<std::mutex> l(m_);
    // Bits beyond the image read as dark instead of indexing out of range.
    return n / 8 < kImageBytes && ((shown_[n / 8] >> (n % 8)) & 1);
}

} // namespace lcdsim
