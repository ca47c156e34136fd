/*
 * Simulates register-style I2C peripherals and a byte-addressed EEPROM. RegisterDevice runs the
 * bus protocol: the first byte of a write transaction sets the register pointer, later bytes are
 * written and counted per register, and reads return registers from the pointer on, with each
 * access advancing it. Max17135 and Tps65185 supply startLocked, readRegLocked and writeRegLocked
 * to add read-only registers, fault injection and status bits. Eeprom instead takes a fixed number
 * of address bytes per write transaction and wraps its pointer at its size. Every public call
 * holds the device mutex, so tests can inspect or change contents while the bus runs.
 */
#include "epdc_sim_i2c.h"

namespace epdcsim {

bool RegisterDevice::start(bool read) {
    std::lock_guard<std::mutex> l(m_);
    // A write transaction starts by naming the register; a read transaction carries on from the
    // pointer left by the last access.
    expectPointer_ = !read;
    startLocked(read);
    return true;
}

bool RegisterDevice::write(uint8_t byte) {
    std::lock_guard<std::mutex> l(m_);
    if (expectPointer_) {
        pointer_ = byte;
        expectPointer_ = false;
        return true;
    }
    // The count is taken before the subclass sees the byte, so writes that a subclass ignores as
    // read-only or stuck are still counted.
    ++writes_[pointer_];
    writeRegLocked(pointer_, byte);
    ++pointer_;
    return true;
}

uint8_t RegisterDevice::read() {
    std::lock_guard<std::mutex> l(m_);
    return readRegLocked(pointer_++);
}

void RegisterDevice::stop() {
    std::lock_guard<std::mutex> l(m_);
    expectPointer_ = false;
}

uint8_t RegisterDevice::reg(uint8_t index) const {
    std::lock_guard<std::mutex> l(m_);
    return regs_[index];
}

void RegisterDevice::setReg(uint8_t index, uint8_t value) {
    std::lock_guard<std::mutex> l(m_);
    regs_[index] = value;
}

unsigned RegisterDevice::writes(uint8_t index) const {
    std::lock_guard<std::mutex> l(m_);
    return writes_[index];
}

Max17135::Max17135(int temperature) : temperature_(temperature) {
    regs_[0x06] = 0x01;
    regs_[0x07] = 0x4D;
}

void Max17135::setFaults(const Faults& f) {
    std::lock_guard<std::mutex> l(m_);
    faults_ = f;
}

// Each new start drops a pending low temperature byte, so the low byte is only returned within the
// transaction that read the high byte.
void Max17135::startLocked(bool) { tempLowNext_ = false; }

uint8_t Max17135::readRegLocked(uint8_t index) {
    // Whole degrees in the high byte: 25 gives 0x1900, read as 0x19 then 0x00, and -5 gives
    // 0xFB00.
    uint16_t raw = faults_.noTemperature ? 0x7FC0 : uint16_t(int16_t(temperature_) * 256);
    if (tempLowNext_) {  // second byte of the 16-bit temperature
        tempLowNext_ = false;
        return uint8_t(raw & 0xFF);
    }
    switch (index) {
    case 0x00: tempLowNext_ = true; return uint8_t(raw >> 8);
    case 0x07: return faults_.wrongProductId ? 0x4E : regs_[0x07];
    // Reads 0x80 only while bit 0 of register 0x09 is set and the noPowerGood fault is off.
    case 0x0A: return ((regs_[0x09] & 0x01) && !faults_.noPowerGood) ? 0x80 : 0x00;
    default: return regs_[index];
    }
}

void Max17135::writeRegLocked(uint8_t index, uint8_t value) {
    if (index >= 0x10 && index <= 0x17 && faults_.timingsStuck) return;
    if (index == 0x00 || index == 0x06 || index == 0x07 || index == 0x0A) return;  // read-only
    regs_[index] = value;
}

Tps65185::Tps65185(int temperature, unsigned conversionReads) : conversionReads_(conversionReads) {
    regs_[0x00] = uint8_t(int8_t(temperature));
    regs_[0x10] = 0x65;
}

void Tps65185::setWrongRevision(bool wrong) {
    std::lock_guard<std::mutex> l(m_);
    wrongRevision_ = wrong;
}

void Tps65185::setConversionStuck(bool stuck) {
    std::lock_guard<std::mutex> l(m_);
    stuck_ = stuck;
}

unsigned Tps65185::vcomDac() const {
    std::lock_guard<std::mutex> l(m_);
    // A 9-bit value: register 0x03 gives bits 0-7 and bit 0 of register 0x04 gives bit 8, so 0x2C
    // and 0x01 yield 0x12C, which is 300.
    return unsigned(regs_[0x03]) | (unsigned(regs_[0x04] & 1) << 8);
}

uint8_t Tps65185::readRegLocked(uint8_t index) {
    switch (index) {
    case 0x0D: {
        // With conversionReads 2, a write of 0x80 to 0x0D makes the next two reads show bit 0x20
        // and the third read clear; while stuck_ is set the bit stays on.
        bool busy = stuck_ || busyReads_ > 0;
        if (busyReads_ > 0) --busyReads_;
        return uint8_t((regs_[0x0D] & ~0x20) | (busy ? 0x20 : 0));
    }
    case 0x10: return wrongRevision_ ? 0x45 : regs_[0x10];
    default: return regs_[index];
    }
}

void Tps65185::writeRegLocked(uint8_t index, uint8_t value) {
    if (index == 0x00 || index == 0x10) return;  // read-only
    if (index == 0x0D && (value & 0x80)) busyReads_ = conversionReads_;
    // Bit 7 only starts the countdown and is never stored.
    regs_[index] = uint8_t(index == 0x0D ? value & 0x7F : value);
}

Eeprom::Eeprom(size_t size, unsigned addressBytes) : data_(size, 0xFF), addressBytes_(addressBytes) {}

bool Eeprom::start(bool read) {
    std::lock_guard<std::mutex> l(m_);
    if (!read) {
        // Only a write transaction takes a new address; a read transaction continues from the
        // current pointer.
        addressPending_ = addressBytes_;
        pointer_ = 0;
    }
    return true;
}

bool Eeprom::write(uint8_t byte) {
    std::lock_guard<std::mutex> l(m_);
    if (addressPending_ > 0) {
        // Address bytes arrive high byte first: 0x01 then 0x23 on a 256-byte device gives 0x123,
        // reduced to 0x23.
        pointer_ = (pointer_ << 8) | byte;
        --addressPending_;
        if (addressPending_ == 0 && !data_.empty()) pointer_ %= data_.size();
        return true;
    }
    // A zero-size EEPROM takes its address bytes but refuses data; reads give 0xFF.
    if (data_.empty()) return false;
    data_[pointer_ % data_.size()] = byte;
    pointer_ = (pointer_ + 1) % data_.size();
    return true;
}

uint8_t Eeprom::read() {
    std::lock_guard<std::mutex> l(m_);
    if (data_.empty()) return 0xFF;
    uint8_t v = data_[pointer_ % data_.size()];
    pointer_ = (pointer_ + 1) % data_.size();
    return v;
}

void Eeprom::setContents(size_t offset, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(m_);
    // Bytes past the end of the EEPROM are dropped instead of wrapping.
    for (size_t i = 0; i < bytes.size() && offset + i < data_.size(); ++i) data_[offset + i] = bytes[i];
}

std::vector<uint8_t> Eeprom::contents() const {
    std::lock_guard<std::mutex> l(m_);
    return data_;
}

} // namespace epdcsim
