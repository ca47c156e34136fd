#pragma once
// The DAB receiver board of the simulated board, for the demo and
// whole-program tests: OVRA_SIM_DAB names a JSON script with the ensemble
// the receiver finds and the data blocks it sends once a service runs:
//   {"frequency": kHz, "eid": n, "label": text,
//    "services": [{"sid": n, "label": text,
//                  "components": [{"cid": n, "label": text, "userApplications": [type, ...]}]}],
//    "blocks": [{"waitFor": path, "delay_ms": n, "dscty": n, "payload": Base64}, ...]}
// Each block is queued delay_ms after the one before it (the first after
// the service started), and not before the file waitFor (when named)
// exists: a test says when the broadcast goes on.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dabsim/receiver_board.h"
#include "kt/tString.h"

namespace sim {
class Board;
}

namespace ovra {

class SimulatedDab {
public:
    // Null when the environment names no script or it is unreadable (told
    // on standard error).
    static std::unique_ptr<SimulatedDab> fromEnvironment(sim::Board& board);
    ~SimulatedDab();
    SimulatedDab(const SimulatedDab&) = delete;
    SimulatedDab& operator=(const SimulatedDab&) = delete;

private:
    struct Block {
        tString waitFor;
        int delay_ms;
        dabsim::DataBlock block;
    };
    SimulatedDab() = default;
    void feed();

    dabsim::ReceiverBoard receiver_;
    std::vector<Block> blocks_;
    std::atomic<bool> stop_{false};
    std::thread feeder_;  // joined in the destructor
};

} // namespace ovra
