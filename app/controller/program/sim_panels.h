#pragma once
// E-paper panels of the simulated board, for the demo and whole-program
// tests: OVRA_SIM_EPDC lists the panels ("port:WIDTHxHEIGHT:resetLine",
// comma separated) wired to the board's SPI port, and after every display
// update what a panel shows is written as "panel<port>.png" into the
// directory OVRA_SIM_EPDC_OUT.
#include <memory>
#include <string>
#include <vector>

namespace epdcsim {
class Controller;
class Simulation;
}
namespace sim {
class Board;
}

namespace ovra {

class SimulatedPanels {
public:
    // Null when the environment names no panel or a listing is malformed
    // (which is told on standard error).
    static std::unique_ptr<SimulatedPanels> fromEnvironment(sim::Board& board);
    ~SimulatedPanels();

    // Writes the picture of every panel updated since the last call.
    void saveUpdated();

private:
    struct Panel {
        unsigned port;
        epdcsim::Controller* controller;
        size_t updates;
    };
    explicit SimulatedPanels(sim::Board& board);

    std::unique_ptr<epdcsim::Simulation> simulation_;
    std::vector<Panel> panels_;
    std::string outDir_;
};

} // namespace ovra
