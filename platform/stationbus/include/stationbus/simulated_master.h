#pragma once
// A simulated station controller, the master of the station bus, for tests
// and the demo: it hands the slave the frames queued with deliver() and
// keeps every frame the slave sends.  The bus line of the library is a
// pair of plain functions without context, so one master is the process's
// bus while it exists (like the simulated board), reached through
// receive() and send().
#include <cstdint>
#include <mutex>
#include <deque>
#include <vector>

namespace stationbus {

using Frame = std::vector<uint8_t>;

class SimulatedMaster {
public:
    SimulatedMaster();
    ~SimulatedMaster();
    SimulatedMaster(const SimulatedMaster&) = delete;
    SimulatedMaster& operator=(const SimulatedMaster&) = delete;

    // Queues a frame for the slave's next receive.
    void deliver(const Frame& frame);
    // Frames still waiting for the slave.
    size_t pending() const;
    // What the slave sent, oldest first.
    std::vector<Frame> answers() const;

    // The line functions for lib_kelos_init: nothing arrives and nothing is
    // sent while no master exists.
    static uint8_t receive(uint8_t* buffer);
    static uint16_t send(const uint8_t* buffer, uint16_t length);

    // Frame builders for the requests of the wire format.
    static Frame request(uint8_t address, char command, const Frame& args = Frame());
    static Frame u16(uint16_t value) { return Frame{uint8_t(value >> 8), uint8_t(value)}; }

private:
    mutable std::mutex lock_;
    std::deque<Frame> toSlave_;   // guarded by lock_
    std::vector<Frame> fromSlave_;  // guarded by lock_
};

} // namespace stationbus
