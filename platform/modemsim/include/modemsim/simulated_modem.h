#pragma once
// A simulated mobile modem on the simulated board.  Its serial lines are
// pseudo-terminals that the program opens like the modem's device nodes:
// attached by USB it offers a data port and a control port, which appear at
// the paths given to placeAt while the modem has power (as USB devices
// enumerate) and vanish when it loses it; attached by UART it has one line
// that always exists and answers only at the rate the modem runs at.  The
// supply comes from a board line (attach the modem with
// Board::attachLine(supplyLine, modem)); without power nothing answers.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modemsim/at_responder.h"
#include "sim/devices.h"

namespace modemsim {

class SimulatedModem : public sim::LineListener {
public:
    enum class Attachment { Usb, Uart };

    // Throws std::runtime_error when the system has no pseudo-terminals.
    explicit SimulatedModem(Attachment attachment, ModemScript script = {});
    ~SimulatedModem() override;
    SimulatedModem(const SimulatedModem&) = delete;
    SimulatedModem& operator=(const SimulatedModem&) = delete;

    // Where the device nodes appear while powered (symbolic links to the
    // lines); for UART the control path is ignored and the link is lasting.
    void placeAt(const std::string& dataPath, const std::string& controlPath);

    // The supply line.
    void lineChanged(unsigned line, bool level) override;
    void setPowered(bool on);
    bool powered() const;

    // The lines themselves (pseudo-terminal nodes).
    std::string dataLine() const { return dataLine_; }
    std::string controlLine() const { return controlLine_; }

    // Changes the script under the modem's lock.
    void edit(const std::function<void(ModemScript&)>& change);
    ModemScript script() const;
    // Command lines received, in order, and every byte that came in on the
    // control line.
    std::vector<std::string> commands() const;
    std::string rawInput() const;
    void clearCommands();
    // The rate the UART answers at now.
    unsigned baud() const;

private:
    struct Line {
        int master = -1;
        int keeper = -1;  // holds the line open so the modem's end never sees a hang-up
        std::string path;
    };
    static Line openLine();
    static void closeLine(Line& line);
    void serve();
    void received(const char* bytes, size_t n);  // with mutex_ held
    void send(const std::string& bytes);         // with mutex_ held
    bool lineAtModemRate() const;                // with mutex_ held
    void placeLinks();                           // with mutex_ held
    void removeLinks();                          // with mutex_ held

    const Attachment attachment_;
    const unsigned defaultBaud_;
    Line data_;
    Line control_;
    std::string dataLine_;
    std::string controlLine_;
    mutable std::mutex mutex_;
    AtResponder responder_;
    bool powered_ = false;
    std::string dataLink_;
    std::string controlLink_;
    std::string pending_;
    std::string raw_;
    long long unsolicitedDueMs_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace modemsim
