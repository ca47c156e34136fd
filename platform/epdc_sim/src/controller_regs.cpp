// The simulated S1D13524: registers, status, panel supply, I2C master, SPI
// master with its flash, and the test accessors.
#include <cstring>

#include "controller_state.h"
#include "epdc_sim.h"

namespace epdcsim {

namespace {

constexpr uint16_t kBusyHost = 0x0020;
// Both bits are set together while an update runs.
constexpr uint16_t kBusyUpdate = 0x8004;  // display update controller and display engine
// The value register 0x0230 reads while panel power is on and good.
constexpr uint16_t kPowerGood = 0x2200;

// Commands of the I2C master (register 0x021A).
enum : uint16_t {
    // The address byte comes from register 0x021E: bits 7 to 1 hold the 7-bit address and bit 0
    // selects a read.
    kI2cStartWrite = 0x31,  // start condition and the address byte
    kI2cWrite = 0x01,
    kI2cWriteStop = 0x11,
    kI2cRead = 0x03,
    kI2cReadStop = 0x17
};
constexpr uint16_t kI2cBusy = 0x0001, kI2cNak = 0x0002, kI2cError = 0x0040;

} // namespace

uint16_t Controller::statusLocked(bool sideEffects) {
    State& s = *s_;
    // The power state is in bits 11 and 12, the clocks in bits 0 and 1, and panel power good in
    // bit 8.
    uint16_t st = uint16_t((s.powerState & 3) << 11);
    if (s.clocks) st |= 0x0003;
    if (s.pwr == State::PwrOn && !s.faults.noPowerGood) st |= 0x0100;
    if (s.busyPolls > 0 || s.faults.neverIdle) st |= kBusyHost;
    if (s.updatePolls > 0) {
        st |= kBusyUpdate;
        if (s.waitFrameEnd) st |= kBusyHost;
    }
    // Busy bits are computed before the countdown, so the read that takes a count to zero still
    // shows busy. With busyPolls 2, two reads show busy and the third shows idle.
    if (sideEffects) {
        if (s.busyPolls > 0) --s.busyPolls;
        // The frame-end wait ends with the update.
        if (s.updatePolls > 0 && --s.updatePolls == 0) s.waitFrameEnd = false;
    }
    return st;
}

// With sideEffects false (registerValue) the busy, SPI, I2C and power-sequence counters do not
// change.
uint16_t Controller::readRegisterLocked(uint16_t reg, bool sideEffects) {
    State& s = *s_;
    switch (reg) {
    case 0x0000: return 0x0100;
    case 0x0002: return s.faults.wrongProductId ? 0x0047 : 0x004F;
    case 0x0004: return 0x001F;
    case 0x000A: return statusLocked(sideEffects);
    case 0x0142: return s.hostMemConf;
    case 0x0156: {
        // The crcMismatch fault flips bit 0, which only the low half shows. Bit 7 of the host
        // memory configuration selects the upper 16 bits.
        uint32_t crc = s.faults.crcMismatch ? s.crc ^ 0x00000001u : s.crc;
        return (s.hostMemConf & 0x0080) ? uint16_t(crc >> 16) : uint16_t(crc & 0xFFFF);
    }
    case 0x0200: return s.spiRx;
    case 0x0204: return s.spiCtrl;
    case 0x0206: {
        uint16_t v = s.spiBusy > 0 ? 0x0008 : 0;
        if (sideEffects && s.spiBusy > 0) --s.spiBusy;
        return v;
    }
    case 0x0208: return s.flashCs ? 1 : 0;
    case 0x0218: {
        uint16_t v = s.i2cStatus;
        if (s.i2cBusy > 0 || s.faults.i2cStuck) v |= kI2cBusy;
        if (sideEffects && s.i2cBusy > 0) --s.i2cBusy;
        return v;
    }
    case 0x021C: return s.i2cRead;
    case 0x021E: return s.i2cWrite;
    case 0x0230: {
        uint16_t v = 0;
        switch (s.pwr) {
        case State::PwrTurningOn:
        case State::PwrTurningOff:
            v |= 0x0080;
            // The sequence completes on the read that takes pwrPolls to zero, or on the first read
            // if it is already zero. With powerBusyPolls 3, three reads show 0x0080 and the fourth
            // shows 0x2200.
            if (sideEffects && (s.pwrPolls == 0 || --s.pwrPolls == 0))
                s.pwr = s.pwr == State::PwrTurningOn ? State::PwrOn : State::PwrOff;
            break;
        case State::PwrOn:
            if (!s.faults.noPowerGood) v |= kPowerGood;
            break;
        default: break;
        }
        return v;
    }
    case 0x0232: return s.bypass;
    case 0x02A8: return s.codeAccepted ? 0x8000 : 0x0000;
    case 0x0300: return uint16_t(config_.height);
    case 0x0306: return uint16_t(config_.width);
    case 0x0320: return s.tempConf;
    // Bit 0 of the temperature configuration selects the manual value; otherwise the configured
    // temperature is returned as a signed 16-bit value.
    case 0x0322: return (s.tempConf & 1) ? s.manualTemp : uint16_t(int16_t(config_.temperature));
    case 0x0338: return s.wfErrors;
    case 0x0390: return uint16_t(config_.waveformAddress & 0xFFFF);
    case 0x0392: return uint16_t(config_.waveformAddress >> 16);
    default: {
        auto it = s.regs.find(reg);
        // Registers never written read 0. Writes to computed registers land here too but are never
        // read back.
        return it == s.regs.end() ? 0 : it->second;
    }
    }
}

void Controller::writeRegisterLocked(uint16_t reg, uint16_t value) {
    State& s = *s_;
    switch (reg) {
    case 0x0008:
        // Software reset; it also clears every stored register.
        if (value == 0x00FF) resetLocked();
        break;
    case 0x0142:
        // The CRC restarts at all ones only when bit 4 goes from clear to set; writing again with
        // it already set keeps the running CRC.
        if (!(s.hostMemConf & 0x0010) && (value & 0x0010)) s.crc = 0xFFFFFFFFu;
        s.hostMemConf = value;
        break;
    case 0x0202:
        flashByteLocked(uint8_t(value & 0xFF));
        // Each byte sent keeps the SPI busy bit set for one status read.
        s.spiBusy = 1;
        break;
    case 0x0204: s.spiCtrl = value; break;
    case 0x0208:
        s.flashCs = (value & 1) != 0;
        // Any chip-select write restarts the flash command sequence.
        s.flashPhase = 0;
        s.flashAddress = 0;
        break;
    case 0x0218: s.i2cStatus = 0; break;
    case 0x021A: i2cCommandLocked(value); break;
    case 0x021E: s.i2cWrite = value; break;
    case 0x0230:
        // Other values leave the supply unchanged; checkParamsLocked reports them.
        if (value == 0x8001 || value == 0x8002) {
            bool on = value == 0x8001;
            s.pwrPolls = config_.powerBusyPolls;
            if (s.pwrPolls == 0)
                s.pwr = on ? State::PwrOn : State::PwrOff;
            else
                s.pwr = on ? State::PwrTurningOn : State::PwrTurningOff;
        }
        break;
    case 0x0232:
        s.bypass = value;
        // With the PWR0 bypass enabled (bit 9) its value (bit 1) drives the
        // panel supply directly.
        if (value & 0x0200) s.pwr = (value & 0x0002) ? State::PwrOn : State::PwrOff;
        break;
    case 0x0320: s.tempConf = value; break;
    case 0x0322: s.manualTemp = value; break;
    default: s.regs[reg] = value; break;
    }
}

// Each command clears the status and holds the busy bit for one poll of 0x0218.
void Controller::i2cCommandLocked(uint16_t cmd) {
    State& s = *s_;
    s.i2cStatus = 0;
    s.i2cBusy = 1;
    switch (cmd) {
    case kI2cStartWrite: {
        uint8_t address = uint8_t((s.i2cWrite >> 1) & 0x7F);
        bool read = (s.i2cWrite & 1) != 0;
        auto it = s.i2c.find(address);
        // i2cCurrent holds its own reference, so detaching the device mid-transfer keeps it alive
        // until the stop.
        s.i2cCurrent = it == s.i2c.end() ? nullptr : it->second;
        if (!s.i2cCurrent || !s.i2cCurrent->start(read)) {
            s.i2cStatus |= kI2cNak;
            s.i2cCurrent.reset();
        }
        break;
    }
    case kI2cWrite:
    case kI2cWriteStop:
        if (!s.i2cCurrent || !s.i2cCurrent->write(uint8_t(s.i2cWrite & 0xFF))) s.i2cStatus |= kI2cNak;
        // The stop is sent even after a NAK, as long as a device is selected.
        if (cmd == kI2cWriteStop && s.i2cCurrent) {
            s.i2cCurrent->stop();
            s.i2cCurrent.reset();
        }
        break;
    case kI2cRead:
    case kI2cReadStop:
        // With no device selected, reads return 0xFF.
        s.i2cRead = s.i2cCurrent ? s.i2cCurrent->read() : 0xFF;
        if (cmd == kI2cReadStop && s.i2cCurrent) {
            s.i2cCurrent->stop();
            s.i2cCurrent.reset();
        }
        break;
    default: s.i2cStatus |= kI2cError; break;
    }
}

void Controller::flashByteLocked(uint8_t byte) {
    State& s = *s_;
    if (!s.flashCs) return;
    s.spiRx = 0xFF;
    // Only 0x03 (read) is decoded; any other first byte sets phase -1, so later bytes are ignored
    // and read 0xFF.
    if (s.flashPhase == 0) {
        s.flashPhase = byte == 0x03 ? 1 : -1;  // only the read command is known
    } else if (s.flashPhase >= 1 && s.flashPhase <= 3) {
        // Three address bytes, most significant first. After 03 00 01 00, the next byte returns
        // flash[0x100], and each later byte moves one address further; reads past the end return
        // 0xFF.
        s.flashAddress = (s.flashAddress << 8) | byte;
        ++s.flashPhase;
    } else if (s.flashPhase == 4) {
        s.spiRx = s.flashAddress < s.flash.size() ? s.flash[s.flashAddress] : 0xFF;
        ++s.flashAddress;
    }
}

Faults Controller::faults() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->faults;
}

void Controller::setFaults(const Faults& f) {
    std::lock_guard<std::mutex> l(m_);
    s_->faults = f;
}

std::vector<uint8_t> Controller::panel() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->panel;
}

std::vector<uint8_t> Controller::imageMemory() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->image;
}

uint8_t Controller::panelPixel(unsigned x, unsigned y) const {
    std::lock_guard<std::mutex> l(m_);
    if (x >= config_.width || y >= config_.height) return 0;
    return s_->panel[size_t(y) * config_.width + x];
}

void Controller::setPanel(const std::vector<uint8_t>& levels) {
    std::lock_guard<std::mutex> l(m_);
    // A vector of the wrong size is ignored without notice.
    if (levels.size() == s_->panel.size()) s_->panel = levels;
}

std::vector<uint8_t> Controller::panelGrey() const {
    std::vector<uint8_t> grey = panel();
    // Scales levels 0 to 15 to 0 to 255: 15 gives 255 and 8 gives 136. The lock is taken inside
    // panel().
    for (uint8_t& v : grey) v = uint8_t((v & 0x0F) * 17);
    return grey;
}

std::vector<uint8_t> Controller::code() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->code;
}

bool Controller::codeAccepted() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->codeAccepted;
}

std::vector<uint8_t> Controller::waveform() const {
    std::lock_guard<std::mutex> l(m_);
    // Only the block stored exactly at the configured waveform address is returned.
    auto it = s_->memory.find(config_.waveformAddress);
    return it == s_->memory.end() ? std::vector<uint8_t>() : it->second;
}

bool Controller::waveformValid() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->wfValid;
}

std::vector<UpdateRecord> Controller::updates() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->updates;
}

unsigned Controller::rejectedUpdates() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->rejected;
}

bool Controller::epdPowerOn() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->pwr == State::PwrOn && !s_->faults.noPowerGood;
}

int Controller::powerState() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->powerState;
}

uint32_t Controller::lastTransferCrc() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->crc;
}

unsigned Controller::resets() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->resets;
}

std::vector<std::string> Controller::violationsLocked() const {
    std::vector<std::string> out = s_->violations;
    // Appends one summary line counting the violations that were not kept.
    if (s_->violationsDropped) out.push_back("... and " + std::to_string(s_->violationsDropped) + " more");
    return out;
}

std::vector<std::string> Controller::violations() const {
    std::lock_guard<std::mutex> l(m_);
    return violationsLocked();
}

std::vector<std::string> Controller::takeViolations() {
    std::lock_guard<std::mutex> l(m_);
    std::vector<std::string> out = violationsLocked();
    // Clearing makes room, so later violations are kept in full again.
    s_->violations.clear();
    s_->violationsDropped = 0;
    return out;
}

uint16_t Controller::registerValue(uint16_t reg) const {
    std::lock_guard<std::mutex> l(m_);
    // readRegisterLocked is not const; with sideEffects false it changes no state.
    return const_cast<Controller*>(this)->readRegisterLocked(reg, false);
}

unsigned Controller::manualTemperature() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->manualTemp;
}

void Controller::setTracing(bool on) {
    std::lock_guard<std::mutex> l(m_);
    // While tracing is on, exchangeBlock never takes the bulk path, so every word is recorded.
    s_->tracing = on;
}

std::vector<WireEvent> Controller::trace() const {
    std::lock_guard<std::mutex> l(m_);
    return s_->trace;
}

void Controller::clearTrace() {
    std::lock_guard<std::mutex> l(m_);
    s_->trace.clear();
}

void Controller::attachI2c(uint8_t address, std::shared_ptr<I2cDevice> device) {
    std::lock_guard<std::mutex> l(m_);
    // Only the low seven bits of the address are used; a device already at that address is
    // replaced.
    s_->i2c[address & 0x7F] = std::move(device);
}

void Controller::detachI2c(uint8_t address) {
    std::lock_guard<std::mutex> l(m_);
    s_->i2c.erase(address & 0x7F);
}

void Controller::setFlash(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(m_);
    // The flash contents survive resets.
    s_->flash = bytes;
}

} // namespace epdcsim
