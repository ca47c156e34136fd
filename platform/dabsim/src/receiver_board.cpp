#include "dabsim/receiver_board.h"

#include "sim/board.h"

namespace dabsim {

ReceiverBoard attachReceiverBoard(sim::Board& board, uint16_t vid, uint16_t pid) {
    cyusb::BridgeIdentity id;
    id.vid = vid;
    id.pid = pid;
    id.product = "DAB receiver bridge";
    id.serial = "DAB0001";
    // The bridge's first serial block drives the chip; the second is unused.
    id.interfaceTypes = {CY_TYPE_SPI, CY_TYPE_DISABLED};
    ReceiverBoard rb;
    rb.receiver = std::make_shared<Receiver>();
    rb.bridge = std::make_shared<cyusb::SimulatedBridge>(id, rb.receiver);
    board.attachUsb(rb.bridge);
    return rb;
}

} // namespace dabsim
