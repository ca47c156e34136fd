#include "sim_aux.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kt/tTime.h"

namespace ovra {

// The module's clock runs on its own supply, so it knows the time.  Its
// sensors read a mild day on a 12 V supply: case temperature 21 °C,
// humidity 45 %, 12.6 V at 250 mA.
SimulatedAuxModule::SimulatedAuxModule() : usb_(simusb::kAuxModule) {
    module_.setClock(tTime::nowUncritical());
    module_.setReadable(kCaseTemperature, {21, 0, 0, 0});
    module_.setReadable(kHumidity, {45});
    module_.setReadable(kSupply1, {250 & 0xff, 250 >> 8, 12600 & 0xff, 12600 >> 8, 0, 0, 0, 0});
}

SimulatedAuxModule::~SimulatedAuxModule() {
    for (const std::string& violation : module_.violations())
        std::fprintf(stderr, "ovra: simulated aux module: %s\n", violation.c_str());
}

std::unique_ptr<SimulatedAuxModule> SimulatedAuxModule::fromEnvironment() {
    const char* on = std::getenv("OVRA_SIM_AUX");
    if (!on || std::string(on) != "1") return nullptr;
    const std::string node = simulatedDeviceNode(simusb::kAuxModule.ttys[0].node, "OVRA_SIM_AUX");
    if (node.empty()) return nullptr;
    std::unique_ptr<SimulatedAuxModule> aux;
    try {
        aux.reset(new SimulatedAuxModule());
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "ovra: OVRA_SIM_AUX: %s\n", e.what());
        return nullptr;
    }
    if (!aux->module_.linkAt(node) || !aux->usb_.plug(true)) {
        std::fprintf(stderr, "ovra: OVRA_SIM_AUX: cannot place the module at %s\n", node.c_str());
        return nullptr;
    }
    return aux;
}

} // namespace ovra
