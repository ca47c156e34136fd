/*
 * With OVRA_SIM_MODEM=1, places a simulated USB modem at its data and control device nodes and
 * attaches it, with its USB listing, to the board's mini PCI Express supply line. Returns false
 * when the variable is not "1", a node cannot be had or the modem cannot be built.
 */
#include "sim_modem.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "modemsim/simulated_modem.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "sim_usb.h"

namespace ovra {

bool attachSimulatedModem(sim::Board& board) {
    const char* on = std::getenv("OVRA_SIM_MODEM");
    if (!on || std::string(on) != "1") return false;
    const simusb::Tty& data = simusb::kModem.ttys[simusb::kModemData];
    const simusb::Tty& control = simusb::kModem.ttys[simusb::kModemControl];
    const std::string dataNode = simulatedDeviceNode(data.node, "OVRA_SIM_MODEM");
    // Both nodes are resolved before the modem is built, so a missing one returns before anything
    // is made or attached.
    if (dataNode.empty()) return false;
    const std::string controlNode = simulatedDeviceNode(control.node, "OVRA_SIM_MODEM");
    if (controlNode.empty()) return false;
    std::shared_ptr<modemsim::SimulatedModem> modem;
    try {
        modem = std::make_shared<modemsim::SimulatedModem>(modemsim::SimulatedModem::Attachment::Usb);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "ovra: OVRA_SIM_MODEM: %s\n", e.what());
        return false;
    }
    modem->placeAt(dataNode, controlNode);
    // The supply line is the same on every board revision.
    const unsigned supply = pk_gpio().lines().miniPciExpress;
    board.attachLine(supply, modem);
    board.attachLine(supply, std::make_shared<SimulatedUsbEntry>(simusb::kModem));
    return true;
}

} // namespace ovra
