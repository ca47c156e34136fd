#pragma once
// An FT4222H on the USB of the simulated board (sim/board.h).  Interface A
// is the SPI master with one device behind it, selected while a transaction
// runs; interface B drives the four GPIO pins, each write reported to the
// pin listener (line = pin number 0-3).  The bridge library lists it as
// "<serial>A" and "<serial>B" while it has power: attach it to its supply
// line with Board::attachLine as well as to the USB with Board::attachUsb.
#include <memory>
#include <mutex>
#include <string>

#include "ft4222.h"
#include "sim/devices.h"

namespace ft4222 {

class Channel;

class SimulatedBridge : public sim::UsbDevice, public sim::LineListener, public std::enable_shared_from_this<SimulatedBridge> {
public:
    SimulatedBridge(std::string serial, std::shared_ptr<sim::SpiSlave> spi, std::shared_ptr<sim::LineListener> pins);
    ~SimulatedBridge() override;

    std::string serial() const override { return serial_; }
    bool connected() const override;
    // The supply line: the bridge has power while it is high.
    void lineChanged(unsigned line, bool level) override;

    // A missing interface is not listed; open handles of a missing interface
    // fail every call with an I/O error.
    void setInterfaces(bool interfaceA, bool interfaceB);
    bool interfacePresent(int index) const;
    // SPI clock divider as last set (0 before the SPI master was set up).
    int clockDivider() const;

    // Opens interface 0 (A) or 1 (B) for the bridge library.
    std::unique_ptr<Channel> open(int interface, FT_STATUS* status);

private:
    class Interface;
    friend class Interface;

    const std::string serial_;
    const std::shared_ptr<sim::SpiSlave> spi_;
    const std::shared_ptr<sim::LineListener> pinListener_;
    mutable std::mutex m_;
    bool powered_ = true;
    bool presentA_ = true, presentB_ = true;
    bool spiReady_ = false;
    int clockDivider_ = 0;
    bool pins_[4] = {false, false, true, true};
};

} // namespace ft4222
