#pragma once
// The serial devices of the simulated board as the program's USB scan sees
// them: an entry below <root>/sys/bus/usb/devices/ with the device's ids and
// the tty node of each serial interface, and the nodes below <root>/dev/.
// Both exist only below a root prefix (OVRA_ROOT): a simulated device never
// goes into the machine's own trees.
#include <string>

#include "sim/devices.h"
#include "sim_usb_devices.h"

namespace ovra {

// <root>/dev/<node> with its directory made; empty, told on standard error
// for `who`, without a root prefix or when the directory cannot be made.
std::string simulatedDeviceNode(const char* node, const char* who);

// The device's USB entry while it is plugged in; as a listener of a supply
// line it is plugged in while the line is high.  Unplugged when destroyed.
class SimulatedUsbEntry : public sim::LineListener {
public:
    // device: one of the constants of sim_usb_devices.h.
    explicit SimulatedUsbEntry(const simusb::Device& device) : device_(device) {}
    ~SimulatedUsbEntry() override { plug(false); }
    SimulatedUsbEntry(const SimulatedUsbEntry&) = delete;
    SimulatedUsbEntry& operator=(const SimulatedUsbEntry&) = delete;

    // False, told on standard error, when the entry cannot be written.
    bool plug(bool in);
    void lineChanged(unsigned, bool level) override { plug(level); }

private:
    const simusb::Device& device_;  // a constant, lives as long as the program
};

} // namespace ovra
