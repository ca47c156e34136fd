#pragma once
// Stand-in for the board GPIO library: numbered board lines, the switched
// supplies (USB hub, modem, audio amplifier, heating), the user and
// heartbeat LEDs and key 0.  The lines are the kernel's sysfs GPIO lines,
// or the lines of the simulated board while the process runs on one
// (sim/board.h).  All named lines are active high.
//
// One object may be called from several threads: the line calls keep no
// state of the object, the heartbeat counts in an atomic.
#include <atomic>
#include <string>

class pk_gpio {
public:
    // Board line that switches the global supply of the e-paper ports.
    static constexpr unsigned kEpdcPowerLine = 26;
    static constexpr unsigned kUserLeds = 4;

    // The named lines of one base-board revision.
    struct Lines {
        unsigned usbHub;
        unsigned miniPciExpress;  // supply of the modem slot
        unsigned mobileWakeup;
        unsigned heating12V;
        unsigned heating230V;
        unsigned audioAmplifier;
        unsigned audioAmplifierUnmute;
        unsigned userLed[kUserLeds];
        unsigned heartbeatLed;
        unsigned key0;  // input, low while pressed
    };
    // The lines of a base-board revision: revisions 0 to 2 carry the LEDs and
    // key 0 on other lines than the later ones; unknown revisions count as
    // the latest.
    static const Lines& linesOfRevision(int baseRevision);

    // The latest board revision, quiet.
    pk_gpio();
    // trace: every switched line is logged.
    pk_gpio(bool trace, int baseRevision);

    const Lines& lines() const { return *lines_; }

    // Prepares every named line (outputs off, key 0 as input).  False, with
    // a log line per line, when a line cannot be prepared.
    bool init();

    // Level of a line; false when it cannot be read.
    bool get(unsigned line);
    // Drives a line; true when the level was written.
    bool set(unsigned line, int value);
    // Switches the global supply of the e-paper ports.
    bool enaEpdcPowerGlobal(bool on);

    // The switches answer the line's level read back after switching, so a
    // caller compares it with what it asked for.
    bool usbHubEna(bool on);
    bool get_usbHubEna();
    bool miniPciExpressEnable(bool on);
    bool get_miniPciExpressEnable();
    bool mobileWakeupEna(bool on);
    bool get_mobileWakeupEna();
    bool audioAmplifierEna(bool on);
    bool get_audioAmplifierEna();
    bool audioAmplifierUnmuteEna(bool on);
    bool get_audioAmplifierUnmuteEna();

    // Both heating supplies at once; true when both lines were written.
    bool heating_enable(bool on12V, bool on230V);

    // User LED 0 to 3; false for another number or a failed write.
    bool setUserLed(unsigned led, bool on);
    // Toggles the heartbeat LED: called once a second, it blinks.
    bool triggerHeartbeat();

    // Key 0 is pressed when `samples` readings in a row (at least one) all
    // find its line low, so a single glitch on the line is no key press.
    bool key0Pressed(unsigned samples);

    // Where the sysfs GPIO tree is ("/sys/class/gpio" unless set).  Set by
    // tests before any line is used; the lines made outputs are forgotten.
    static void setSysfsRoot(const std::string& root);

private:
    bool switchLine(unsigned line, bool on, const char* what);

    bool trace_ = false;
    const Lines* lines_;
    std::atomic<unsigned> heartbeat_{0};  // its parity is the LED's next level
};
