#pragma once
// Stand-in for the board GPIO library: numbered board lines and the switched
// supplies.  The lines are the kernel's sysfs GPIO lines, or the lines of the
// simulated board while the process runs on one (sim/board.h).
class pk_gpio {
public:
    // Board line that switches the global supply of the e-paper ports.
    static constexpr unsigned kEpdcPowerLine = 26;

    pk_gpio() = default;

    // Level of a line; false when it cannot be read.
    bool get(unsigned line);
    // Drives a line; true when the level was written.
    bool set(unsigned line, int value);
    // Switches the global supply of the e-paper ports.
    bool enaEpdcPowerGlobal(bool on);
};
