#include "dabsim/receiver_board.h"

namespace dabsim {

ReceiverBoard::ReceiverBoard(uint16_t vid, uint16_t pid) : receiver_(std::make_shared<Receiver>()) {
    cyusb::BridgeIdentity id;
    id.vid = vid;
    id.pid = pid;
    id.product = "DAB receiver bridge";
    id.serial = "DAB0001";
    // The bridge's first serial block drives the chip; the second is unused.
    id.interfaceTypes = {CY_TYPE_SPI, CY_TYPE_DISABLED};
    bridge_ = std::make_shared<cyusb::SimulatedBridge>(id, receiver_);
    usb_.attach(bridge_);
}

} // namespace dabsim
