#pragma once
// The simulated receiver board: a USB-serial bridge with the receiver chip
// on its SPI bus, on the simulated USB of the process.  Tests and demos
// create one and drive the real receiver library against it.
#include <cstdint>
#include <memory>

#include "cyusb_sim.h"
#include "dabsim/receiver.h"

namespace dabsim {

class ReceiverBoard {
public:
    // The bridge answers with the given USB identity (the receiver library
    // looks for its board's pair).
    ReceiverBoard(uint16_t vid, uint16_t pid);

    Receiver& receiver() { return *receiver_; }
    cyusb::SimulatedBridge& bridge() { return *bridge_; }
    cyusb::SimulatedUsb& usb() { return usb_; }

private:
    cyusb::SimulatedUsb usb_;
    std::shared_ptr<Receiver> receiver_;
    std::shared_ptr<cyusb::SimulatedBridge> bridge_;
};

} // namespace dabsim
