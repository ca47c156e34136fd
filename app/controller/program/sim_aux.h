#pragma once
// The auxiliary radio module of the simulated board, for the demo and
// whole-program tests: with OVRA_SIM_AUX=1 the module's line is its
// USB-serial node below the root prefix (OVRA_ROOT), listed on the
// simulated USB as the converter the hardware description names, so the
// program finds it by its usage and talks to it through its library.
#include <memory>

#include "auxradio/simulated_module.h"
#include "sim_usb.h"

namespace ovra {

class SimulatedAuxModule {
public:
    // Null when the environment does not ask for the module or it cannot be
    // placed (told on standard error).
    static std::unique_ptr<SimulatedAuxModule> fromEnvironment();
    // Tells the protocol violations the module saw on standard error.
    ~SimulatedAuxModule();
    SimulatedAuxModule(const SimulatedAuxModule&) = delete;
    SimulatedAuxModule& operator=(const SimulatedAuxModule&) = delete;

private:
    SimulatedAuxModule();

    // The module's parameters its sensors answer: case temperature,
    // humidity and the first supply's current and voltage.
    static constexpr int kCaseTemperature = 12;
    static constexpr int kHumidity = 13;
    static constexpr int kSupply1 = 15;

    auxradio::SimulatedModule module_;
    SimulatedUsbEntry usb_;
};

} // namespace ovra
