#pragma once
// Devices for the simulated controller's I2C bus: the two high-voltage PMICs
// and a panel EEPROM.  Attach them with Controller::attachI2c.
#include <cstdint>
#include <mutex>
#include <vector>

#include "epdc_sim.h"

namespace epdcsim {

// A device with 8-bit registers: the first byte written after a start sets
// the register pointer, later bytes write registers; reads return registers;
// the pointer advances with every byte.
class RegisterDevice : public I2cDevice {
public:
    bool start(bool read) override;
    bool write(uint8_t byte) override;
    uint8_t read() override;
    void stop() override;

    uint8_t reg(uint8_t index) const;
    void setReg(uint8_t index, uint8_t value);
    unsigned writes(uint8_t index) const;  // times the host wrote the register

protected:
    virtual uint8_t readRegLocked(uint8_t index) { return regs_[index]; }
    virtual void writeRegLocked(uint8_t index, uint8_t value) { regs_[index] = value; }
    virtual void startLocked(bool) {}

    mutable std::mutex m_;
    uint8_t regs_[256] = {0};
    unsigned writes_[256] = {0};
    uint8_t pointer_ = 0;
    bool expectPointer_ = false;
};

// MAX17135: product id 0x4D at 0x07, VCOM DAC at 0x08, enable at 0x09,
// power good (bit 7 of 0x0A) while the high voltages are enabled, sequence
// timings at 0x10-0x17, temperature at 0x00 (16 bits, degrees in the upper
// byte).
class Max17135 : public RegisterDevice {
public:
    struct Faults {
        bool wrongProductId = false;  // reads 0x4E
        bool noPowerGood = false;
        bool timingsStuck = false;    // timing registers ignore writes
        bool noTemperature = false;   // temperature reads 0x7FC0
    };
    explicit Max17135(int temperature = 25);
    void setFaults(const Faults& f);

protected:
    uint8_t readRegLocked(uint8_t index) override;
    void writeRegLocked(uint8_t index, uint8_t value) override;
    void startLocked(bool read) override;

private:
    Faults faults_;
    int temperature_;
    bool tempLowNext_ = false;
};

// TPS65185: revision 0x65 at 0x10, VCOM at 0x03/0x04, conversion start and
// busy flag at 0x0D, temperature (signed degrees) at 0x00.
class Tps65185 : public RegisterDevice {
public:
    explicit Tps65185(int temperature = 24, unsigned conversionReads = 2);
    void setWrongRevision(bool wrong);
    void setConversionStuck(bool stuck);
    unsigned vcomDac() const;

protected:
    uint8_t readRegLocked(uint8_t index) override;
    void writeRegLocked(uint8_t index, uint8_t value) override;

private:
    unsigned conversionReads_;
    unsigned busyReads_ = 0;
    bool stuck_ = false;
    bool wrongRevision_ = false;
};

// A 24xx EEPROM with one or two offset bytes; sequential reads and writes.
class Eeprom : public I2cDevice {
public:
    Eeprom(size_t size, unsigned addressBytes);
    bool start(bool read) override;
    bool write(uint8_t byte) override;
    uint8_t read() override;

    void setContents(size_t offset, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> contents() const;

private:
    mutable std::mutex m_;
    std::vector<uint8_t> data_;
    unsigned addressBytes_;
    unsigned addressPending_ = 0;
    size_t pointer_ = 0;
};

} // namespace epdcsim
