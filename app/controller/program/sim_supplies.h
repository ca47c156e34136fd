#pragma once
// The supply lines of the simulated board, logged as the board's other
// actions are: every time the program drives the e-paper ports' supply or
// the modem slot's supply, "main: simulated board: <supply> on|off", so a
// reader outside the process sees what was switched and when.
namespace sim {
class Board;
}

namespace ovra {

void logSimulatedSupplies(sim::Board& board);

} // namespace ovra
