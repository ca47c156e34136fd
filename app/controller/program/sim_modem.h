#pragma once
// The mobile modem of the simulated board, for the demo and whole-program
// tests: with OVRA_SIM_MODEM=1 a modem attached by USB hangs on the board's
// modem supply line.  While the program powers it, it is listed on the
// simulated USB as the modem the hardware description names and its data
// and control ports are nodes below the root prefix (OVRA_ROOT).  Its SIM
// asks for the PIN 1234; the network is there with a good signal.
namespace sim {
class Board;
}

namespace ovra {

// False when the environment does not ask for the modem or it cannot be
// attached (told on standard error).  The board keeps the modem.
bool attachSimulatedModem(sim::Board& board);

} // namespace ovra
