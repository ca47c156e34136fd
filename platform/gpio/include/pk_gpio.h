#pragma once
// Stand-in for the board GPIO library: numbered board lines and the switched
// supplies.  The lines reach a backend: by default the kernel's sysfs GPIO
// interface, or a simulator installed at run time with pk_gpio::setBackend.
class pk_gpio_backend {
public:
    virtual ~pk_gpio_backend() = default;
    virtual bool get(unsigned line) = 0;
    virtual bool set(unsigned line, int value) = 0;
    // The global supply of the e-paper ports.
    virtual bool setEpdcPowerGlobal(bool on) = 0;
};

class pk_gpio {
public:
    // Board line that switches the global e-paper supply in the sysfs backend.
    static constexpr unsigned kEpdcPowerLine = 26;

    pk_gpio() = default;

    // Level of a line; false when it cannot be read.
    bool get(unsigned line);
    // Drives a line; true when the level was written.
    bool set(unsigned line, int value);
    // Switches the global supply of the e-paper ports.
    bool enaEpdcPowerGlobal(bool on);

    // Installs a backend for every pk_gpio object of the process (nullptr
    // restores sysfs).  The caller keeps it alive while installed.
    static void setBackend(pk_gpio_backend* backend);
};
