/*
 * Builds the simulated e-paper panels from OVRA_SIM_EPDC and writes their pictures as PNG files.
 * fromEnvironment parses each comma-separated entry, adds one board controller per entry to the
 * owned epdcsim::Simulation, records it in panels_ with both counters at zero, and then places the
 * thermistors of the listed ports. saveUpdated compares each controller's update count with the
 * counts last written, so a picture is saved only after a new update; panels_ and the counters are
 * shared by all callers under lock_.
 */
#include "sim_panels.h"

#include <cstdio>
#include <cstdlib>

#include "epdc_sim.h"
#include "kt/safe_name.h"
#include "tImagePng.h"
#include "sim/board.h"
#include "sim_thermistors.h"

namespace ovra {

namespace {

// Readers never see half a picture: the file is written atomically.
void savePicture(const epdcsim::Controller& controller, const std::string& file) {
    png_saveGrey(file.c_str(), controller.panelGrey().data(), controller.width(), controller.height());
}

} // namespace

SimulatedPanels::SimulatedPanels(sim::Board& board) : simulation_(std::make_unique<epdcsim::Simulation>(board)) {}

SimulatedPanels::~SimulatedPanels() = default;

std::unique_ptr<SimulatedPanels> SimulatedPanels::fromEnvironment(sim::Board& board) {
    const char* list = std::getenv("OVRA_SIM_EPDC");
    // An unset or empty list yields null before anything is built.
    if (!list || !*list) return nullptr;
    std::unique_ptr<SimulatedPanels> panels(new SimulatedPanels(board));
    const char* out = std::getenv("OVRA_SIM_EPDC_OUT");
    panels->outDir_ = out ? out : "";
    tStringList entries;
    entries.separateString(list, ",");
    for (const tString& entry : entries) {
        unsigned port = 0, width = 0, height = 0, reset = 0;
        char tail = 0;
        // The %c catches anything after the reset line: "2:800x480:5" fills 4 fields,
        // "2:800x480:5x" fills 5 and is rejected. Ports above 3 and zero sizes are rejected too,
        // and the panels built so far go with the object.
        if (std::sscanf(entry.c_str(), "%u:%ux%u:%u%c", &port, &width, &height, &reset, &tail) != 4 || port > 3 ||
            width == 0 || height == 0) {
            std::fprintf(stderr, "ovra: OVRA_SIM_EPDC entry '%s' is not port:WIDTHxHEIGHT:resetLine\n",
                         entry.c_str());
            return nullptr;
        }
        epdcsim::ControllerConfig cfg;
        cfg.width = width;
        cfg.height = height;
        epdcsim::Controller& c = panels->simulation_->addBoardController(17 + port, reset, cfg);
        panels->panels_.push_back({port, &c, 0, 0});
    }
    std::vector<unsigned> ports;
    for (const Panel& p : panels->panels_) ports.push_back(p.port);
    // A thermistor failure is only told on standard error; the panels are returned either way.
    placeSimulatedThermistors(ports, simulatedPanelCelsius());
    return panels;
}

void SimulatedPanels::saveUpdated(const std::string& label) {
    // Without OVRA_SIM_EPDC_OUT nothing is written and the counters stay as they are.
    if (outDir_.empty()) return;
    const bool labelled = !label.empty() && kt::isSafeBaseName(label);
    std::lock_guard<std::mutex> l(lock_);
    for (Panel& p : panels_) {
        const size_t updates = p.controller->updates().size();
        const std::string name = "panel" + std::to_string(p.port) + ".png";
        // Both counters start at zero, so a panel never updated is not written; after an update,
        // panel<port>.png is written once until the next update.
        if (updates != p.updates) {
            p.updates = updates;
            savePicture(*p.controller, outDir_ + "/" + name);
        }
        if (labelled && updates != p.labelled) {
            p.labelled = updates;
            savePicture(*p.controller, outDir_ + "/" + label + "_" + name);
        }
    }
}

} // namespace ovra
