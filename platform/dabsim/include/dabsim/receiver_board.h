#pragma once
// The receiver board on the simulated board's USB: a USB-serial bridge with
// the receiver chip on its SPI bus.  Tests and demos attach one and drive the
// real receiver library against it.
#include <cstdint>
#include <memory>

#include "cyusb_sim.h"
#include "dabsim/receiver.h"

namespace sim {
class Board;
}

namespace dabsim {

struct ReceiverBoard {
    std::shared_ptr<Receiver> receiver;
    std::shared_ptr<cyusb::SimulatedBridge> bridge;
};

// Attaches the receiver board; its bridge answers with the given USB identity
// (the receiver library looks for its board's pair).
ReceiverBoard attachReceiverBoard(sim::Board& board, uint16_t vid, uint16_t pid);

} // namespace dabsim
