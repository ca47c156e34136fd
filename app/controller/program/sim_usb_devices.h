#pragma once
// The USB identities of the simulated board's serial devices: the program
// lists them on its simulated USB (sim_usb.h) and the demo's hardware
// description names them by usage (demo_workdir.h), so the two agree.
#include <cstdint>

namespace ovra {
namespace simusb {

struct Tty {
    int interface;
    const char* node;  // below /dev
};

struct Device {
    const char* entry;  // the bus position, the name of its sysfs entry
    uint16_t vendor;
    uint16_t product;
    int interfaces;
    Tty ttys[2];
    int ttyCount;
};

// The auxiliary radio module behind its USB-serial converter.
constexpr Device kAuxModule{"1-1", 0x0403, 0x6001, 1, {{0, "ttyUSB0"}, {0, nullptr}}, 1};

// The modem: the data port (the dial-up line) and the control port that
// answers AT commands.  Its first serial interface counts as 2 whatever its
// firmware numbers it, so the ports are listed from 2 on.
constexpr Device kModem{"1-2", 0x12D1, 0x15C1, 5, {{2, "ttyUSB1"}, {4, "ttyUSB2"}}, 2};
constexpr int kModemData = 0;     // index in kModem.ttys
constexpr int kModemControl = 1;

} // namespace simusb
} // namespace ovra
