#pragma once
// E-paper panels of the simulated board, for the demo and whole-program
// tests: OVRA_SIM_EPDC lists the panels ("port:WIDTHxHEIGHT:resetLine",
// comma separated) wired to the board's SPI port, and after every display
// update what a panel shows is written as "panel<port>.png" into the
// directory OVRA_SIM_EPDC_OUT.  Each panel's thermistor reads
// OVRA_SIM_EPDC_TEMP degrees Celsius (sim_thermistors.h).
#include <memory>
#include <mutex>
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

    // Writes the picture of every panel updated since it was last written
    // as "panel<port>.png"; with a label (the image an update showed, a
    // safe base name) also as "<label>_panel<port>.png" when updated since
    // the last labelled picture.  Any thread.
    void saveUpdated(const std::string& label = std::string());

private:
    struct Panel {
        unsigned port;
        epdcsim::Controller* controller;
        size_t updates;    // written as panel<port>.png
        size_t labelled;   // written under a label
    };
    explicit SimulatedPanels(sim::Board& board);

    std::unique_ptr<epdcsim::Simulation> simulation_;
    std::vector<Panel> panels_;
    std::string outDir_;
    std::mutex lock_;  // saveUpdated's callers: main's tick and the refresh engine
};

} // namespace ovra
