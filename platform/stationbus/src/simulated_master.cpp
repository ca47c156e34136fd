/*
 * Keeps one process-wide pointer to the master that the static line functions serve. Each
 * constructor takes over the bus, and a destructor clears the pointer only while its own master
 * still holds it. receive and send take the bus lock first and the master's lock second, so a
 * master cannot be destroyed while a line call is using it.
 */
#include "stationbus/simulated_master.h"

#include <algorithm>
#include <cstring>

#include "stationbus/lib_kelos.h"

namespace stationbus {

namespace {
// Held while a line function uses the master, so it cannot go meanwhile.
std::mutex s_masterLock;
SimulatedMaster* s_master = nullptr;  // guarded by s_masterLock
} // namespace

SimulatedMaster::SimulatedMaster() {
    std::lock_guard<std::mutex> guard(s_masterLock);
    s_master = this;
}

SimulatedMaster::~SimulatedMaster() {
    std::lock_guard<std::mutex> guard(s_masterLock);
    // The bus is not handed back to an older master that still exists; it stays empty until a new
    // master is made.
    if (s_master == this) s_master = nullptr;
}

void SimulatedMaster::deliver(const Frame& frame) {
    std::lock_guard<std::mutex> guard(lock_);
    toSlave_.push_back(frame);
}

size_t SimulatedMaster::pending() const {
    std::lock_guard<std::mutex> guard(lock_);
    return toSlave_.size();
}

std::vector<Frame> SimulatedMaster::answers() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fromSlave_;
}

uint8_t SimulatedMaster::receive(uint8_t* buffer) {
    std::lock_guard<std::mutex> busGuard(s_masterLock);
    SimulatedMaster* m = s_master;
    if (!m || !buffer) return 0;
    std::lock_guard<std::mutex> guard(m->lock_);
    if (m->toSlave_.empty()) return 0;
    Frame frame = std::move(m->toSlave_.front());
    m->toSlave_.pop_front();
    // Longer frames are cut to 255 bytes so they fit the caller's kKelosFrameMax buffer and the
    // uint8_t length.
    if (frame.size() > kKelosFrameMax) frame.resize(kKelosFrameMax);
    std::memcpy(buffer, frame.data(), frame.size());
    return uint8_t(frame.size());
}

uint16_t SimulatedMaster::send(const uint8_t* buffer, uint16_t length) {
    std::lock_guard<std::mutex> busGuard(s_masterLock);
    SimulatedMaster* m = s_master;
    if (!m || !buffer) return 0;
    std::lock_guard<std::mutex> guard(m->lock_);
    m->fromSlave_.emplace_back(buffer, buffer + length);
    return length;
}

Frame SimulatedMaster::request(uint8_t address, char command, const Frame& args) {
    // Sized once and then filled: appending to a two-byte list made GCC's
    // optimiser see a copy past its end.
    Frame frame(2 + args.size());
    frame[0] = address;
    frame[1] = uint8_t(command);
    std::copy(args.begin(), args.end(), frame.begin() + 2);
    return frame;
}

} // namespace stationbus
