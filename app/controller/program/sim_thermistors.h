#pragma once
// The panels' thermistors of the simulated board.  The program reads a
// panel's temperature from the board's analog input of its port (sysfs,
// "in_voltage<channel>_raw"); the simulated board keeps those inputs below
// the root prefix (OVRA_ROOT) at the reading of OVRA_SIM_EPDC_TEMP degrees
// Celsius (default 22), one input for each panel OVRA_SIM_EPDC wires.
#include <vector>

namespace ovra {

constexpr int kSimPanelCelsius = 22;

// The degrees of OVRA_SIM_EPDC_TEMP (-20 to 80), the default when unset;
// a value out of range or not a number is told on standard error and the
// default taken.
int simulatedPanelCelsius();

// Writes the analog inputs of the ports; false (told on standard error)
// without a root prefix or when a file cannot be written.
bool placeSimulatedThermistors(const std::vector<unsigned>& ports, int celsius);

} // namespace ovra
