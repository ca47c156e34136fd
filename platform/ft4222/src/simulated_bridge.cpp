// A simulated FT4222H: the calls of its two interfaces, carried out on the
// device behind its SPI master and on its GPIO pins.
#include "ft4222_sim.h"

#include "channel.h"

namespace ft4222 {

// One opened interface of the bridge. spiSide_ is true for interface 0, which takes the SPI calls,
// and false for interface 1, which takes the GPIO calls. All state lives on the bridge, under its
// mutex, so removing an interface or cutting power affects channels already open.
class SimulatedBridge::Interface : public Channel {
public:
    Interface(std::shared_ptr<SimulatedBridge> bridge, bool spiSide) : b_(std::move(bridge)), spiSide_(spiSide) {}

    // Changes nothing and only answers whether this side may take the call now, i.e. whether the
    // interface is present and the bridge powered.
    FT_STATUS setClock(int) override { return check(spiSide_); }
    FT_STATUS setSuspendOut(bool) override { return check(spiSide_); }
    FT_STATUS setWakeUpInterrupt(bool) override { return check(spiSide_); }
    // Accepted only on the SPI side. Readiness lasts until power drops, since lineChanged clears
    // spiReady_; clockDiv is stored for clockDivider().
    FT_STATUS spiMasterInit(int, int clockDiv, int, int, uint8_t) override {
        std::lock_guard<std::mutex> l(b_->m_);
        FT_STATUS st = checkLocked(true);
        if (st == FT_OK) {
            b_->spiReady_ = true;
            b_->clockDivider_ = clockDiv;
        }
        return st;
    }
    FT_STATUS spiSetDrivingStrength(int, int, int) override { return check(true); }

    FT_STATUS spiSingleRead(uint8_t* data, uint16_t size, uint16_t* transferred, bool end) override {
        return transaction(nullptr, data, size, transferred, end);
    }
    FT_STATUS spiSingleWrite(const uint8_t* data, uint16_t size, uint16_t* transferred, bool end) override {
        return transaction(data, nullptr, size, transferred, end);
    }

    // Accepted only on the GPIO side; the pin directions are not kept.
    FT_STATUS gpioInit(const int*) override { return check(false); }

    FT_STATUS gpioRead(int pin, bool* value) override {
        std::lock_guard<std::mutex> l(b_->m_);
        FT_STATUS st = checkLocked(false);
        if (st != FT_OK) return st;
        // Pins 0 to 3 index pins_; pin 4, for example, gets FT_INVALID_PARAMETER before the array
        // is touched.
        if (pin < 0 || pin > 3) return FT_INVALID_PARAMETER;
        *value = b_->pins_[pin];
        return FT_OK;
    }

    FT_STATUS gpioWrite(int pin, bool value) override {
        std::lock_guard<std::mutex> l(b_->m_);
        FT_STATUS st = checkLocked(false);
        if (st != FT_OK) return st;
        if (pin < 0 || pin > 3) return FT_INVALID_PARAMETER;
        b_->pins_[pin] = value;
        // The listener hears every write, even one that leaves the level unchanged.
        if (b_->pinListener_) b_->pinListener_->lineChanged(unsigned(pin), value);
        return FT_OK;
    }

private:
    // For callers without the lock; callers that already hold it use checkLocked, because
    // std::mutex is not recursive.
    FT_STATUS check(bool needSpi) {
        std::lock_guard<std::mutex> l(b_->m_);
        return checkLocked(needSpi);
    }
    // Calls of the wrong side, or of an interface that has gone, fail.
    FT_STATUS checkLocked(bool needSpi) const {
        // The side is checked first: gpioRead on the SPI side gets FT_INVALID_HANDLE even while
        // the bridge is unpowered.
        if (needSpi != spiSide_) return FT_INVALID_HANDLE;
        const bool present = spiSide_ ? b_->presentA_ : b_->presentB_;
        return present && b_->powered_ ? FT_OK : FT_IO_ERROR;
    }
    FT_STATUS transaction(const uint8_t* tx, uint8_t* rx, uint16_t size, uint16_t* transferred, bool end) {
        std::lock_guard<std::mutex> l(b_->m_);
        FT_STATUS st = checkLocked(true);
        if (st != FT_OK) return st;
        // After a power cycle, transfers fail with FT_OTHER_ERROR until spiMasterInit runs again.
        if (!b_->spiReady_) return FT_OTHER_ERROR;
        // With no slave attached, the call still reports the full size and leaves rx untouched.
        if (b_->spi_) {
            b_->spi_->select(true);
            b_->spi_->exchange(tx, rx, size);
            // When end is false, chip select stays asserted, so consecutive calls form one
            // transaction on the slave.
            if (end) b_->spi_->select(false);
        }
        *transferred = size;
        return FT_OK;
    }

    std::shared_ptr<SimulatedBridge> b_;
    const bool spiSide_;
};

SimulatedBridge::SimulatedBridge(std::string serial, std::shared_ptr<sim::SpiSlave> spi,
                                 std::shared_ptr<sim::LineListener> pins)
    : serial_(std::move(serial)), spi_(std::move(spi)), pinListener_(std::move(pins)) {}

SimulatedBridge::~SimulatedBridge() = default;

bool SimulatedBridge::connected() const {
    std::lock_guard<std::mutex> l(m_);
    return powered_;
}

// The line's level is the bridge's power, whatever the line number; low also undoes spiMasterInit.
void SimulatedBridge::lineChanged(unsigned, bool level) {
    std::lock_guard<std::mutex> l(m_);
    powered_ = level;
    if (!level) spiReady_ = false;
}

// Open channels see the change on their next call, because checkLocked reads these flags every
// time.
void SimulatedBridge::setInterfaces(bool interfaceA, bool interfaceB) {
    std::lock_guard<std::mutex> l(m_);
    presentA_ = interfaceA;
    presentB_ = interfaceB;
}

bool SimulatedBridge::interfacePresent(int index) const {
    std::lock_guard<std::mutex> l(m_);
    return index == 0 ? presentA_ : index == 1 ? presentB_ : false;
}

int SimulatedBridge::clockDivider() const {
    std::lock_guard<std::mutex> l(m_);
    return clockDivider_;
}

// Interface 0 opens the SPI side and 1 the GPIO side; any other index gets FT_DEVICE_NOT_FOUND.
// shared_from_this requires the bridge to be owned by a shared_ptr.
std::unique_ptr<Channel> SimulatedBridge::open(int interface, FT_STATUS* status) {
    std::lock_guard<std::mutex> l(m_);
    const bool present = interface == 0 ? presentA_ : interface == 1 ? presentB_ : false;
    if (!present || !powered_) {
        *status = FT_DEVICE_NOT_FOUND;
        return nullptr;
    }
    *status = FT_OK;
    return std::make_unique<Interface>(shared_from_this(), interface == 0);
}

} // namespace ft4222
