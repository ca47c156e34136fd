/*
 * Models the clock block as an array of register words guarded by m_. Bus reads and writes are
 * counted, and they refuse unaligned or out-of-range offsets and the read-only registers, while
 * reg and setReg reach the words directly. A write that flips the control run bit arms
 * pendingReads_ from lag_. Each status read that finds the two run bits different uses up one
 * pending read, then copies the control bit into status.
 */
#include "rtc_sim/am335x_rtc.h"

namespace rtcsim {

// The block starts running, with status already agreeing, so no lag applies until control changes.
Am335xRtc::Am335xRtc() {
    words_[REVISION_REG / 4] = REVISION;
    words_[CONTROL / 4] = CONTROL_RUN;
    words_[STATUS / 4] = STATUS_RUN;
}

uint32_t Am335xRtc::read32(size_t offset) {
    std::lock_guard<std::mutex> l(m_);
    ++accesses_;
    // Refused reads still count as accesses and give 0.
    if (offset >= LENGTH || offset % 4) return 0;
    if (offset == STATUS && !stuck_) {
        const bool running = words_[CONTROL / 4] & CONTROL_RUN;
        const bool shown = words_[STATUS / 4] & STATUS_RUN;
        // With a lag of 2, the first two status reads after the change show the old bit and the
        // third shows the new one.
        if (running != shown) {
            if (pendingReads_ > 0) {
                --pendingReads_;
            } else {
                words_[STATUS / 4] = running ? (words_[STATUS / 4] | STATUS_RUN) : (words_[STATUS / 4] & ~STATUS_RUN);
            }
        }
    }
    return words_[offset / 4];
}

void Am335xRtc::write32(size_t offset, uint32_t value) {
    std::lock_guard<std::mutex> l(m_);
    ++accesses_;
    if (offset >= LENGTH || offset % 4 || offset == REVISION_REG || offset == STATUS) return;
    // Only a change of the run bit arms the lag, and lag_ is read now, so setStatusLag affects the
    // next change only.
    if (offset == CONTROL && ((words_[CONTROL / 4] ^ value) & CONTROL_RUN)) pendingReads_ = lag_;
    words_[offset / 4] = value;
}

uint32_t Am335xRtc::reg(size_t offset) const {
    std::lock_guard<std::mutex> l(m_);
    // Offsets are not checked for alignment here: 0x42 reads the word at 0x40.
    return offset < LENGTH ? words_[offset / 4] : 0;
}

void Am335xRtc::setReg(size_t offset, uint32_t value) {
    std::lock_guard<std::mutex> l(m_);
    if (offset < LENGTH) words_[offset / 4] = value;
}

void Am335xRtc::setStatusLag(unsigned reads) {
    std::lock_guard<std::mutex> l(m_);
    lag_ = reads;
}

void Am335xRtc::setStuck(bool stuck) {
    std::lock_guard<std::mutex> l(m_);
    stuck_ = stuck;
}

unsigned Am335xRtc::accesses() const {
    std::lock_guard<std::mutex> l(m_);
    return accesses_;
}

} // namespace rtcsim
