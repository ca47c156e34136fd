#pragma once
// Simulated Epson S1D13524 e-paper controllers at the wire level, and their
// wiring on the simulated board.
//
// A Controller receives exactly what a real one receives: bytes clocked on
// SPI while it is selected (16-bit words, most significant byte first), the
// host data/command line (low: the word is a command) and the reset line.
// It keeps the registers the host reads, a 4-bit image memory that loads and
// fills change, the picture the panel shows (updated by display updates),
// the instruction code and waveform library it was given, an I2C master with
// attachable devices and an SPI master with a serial flash.  Busy periods
// count status polls, never wall time; a controller created is settled and
// idle, one reset or powered up is busy until polled.
//
// The controller reports protocol violations: a command other than a
// register read while the host interface is busy, a command cut short,
// parameter values it does not take, unknown commands and data words that
// no command expects.  It carries on as the hardware would; the texts are
// for the tests, which fail on any they did not provoke.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {
class Board;
}

namespace epdcsim {

// Faults a test can switch on at any time.
struct Faults {
    bool neverIdle = false;         // the status register always reads busy
    bool noPowerGood = false;       // the panel supply never reports power good
    bool crcMismatch = false;       // the transfer CRC read back is wrong
    bool codeRejected = false;      // instruction code never accepted
    bool wrongProductId = false;    // product code reads 0x0047
    bool waveformChecksum = false;  // the waveform check reports all errors
    bool i2cStuck = false;          // the I2C master stays busy
};

struct ControllerConfig {
    unsigned width = 1600;   // register 0x0306
    unsigned height = 1200;  // register 0x0300
    uint32_t waveformAddress = 0x00080000;
    int temperature = 23;          // what the controller measures, degrees C
    unsigned busyPolls = 1;        // status polls that read busy after a command
    unsigned updateBusyPolls = 3;  // ... after a display update
    unsigned powerBusyPolls = 2;   // reads of the power control register while switching
    bool withMax17135 = true;      // a MAX17135 (epdc_sim_i2c.h) at I2C address 0x48
};

// One display update the controller carried out.
struct UpdateRecord {
    int waveform;
    bool partial;
    unsigned x, y, width, height;
};

// Something seen on the wire, in order (recorded while tracing is on).
struct WireEvent {
    enum Kind { Select, Deselect, Command, Data, Read };
    Kind kind;
    uint16_t word;  // Command/Data: the word received; Read: the word sent back
};

// A device on the controller's I2C bus.  write() and start() return the
// acknowledge bit.
class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    virtual bool start(bool read) = 0;
    virtual bool write(uint8_t byte) = 0;
    virtual uint8_t read() = 0;
    virtual void stop() {}
};

class Controller {
public:
    explicit Controller(const ControllerConfig& config = ControllerConfig());
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Wire side.
    void setSelected(bool selected);
    void setHdc(bool level);
    void setResetAsserted(bool asserted);
    void setPowered(bool powered);
    // One byte clocked while selected; returns the byte sent back.
    uint8_t exchange(uint8_t mosi);
    // length bytes clocked one after another (tx null: zero bytes); rx, when
    // given, receives the bytes sent back.  The same as length exchange()
    // calls, only faster.
    void exchangeBlock(const uint8_t* tx, uint8_t* rx, size_t length);

    // Test side.
    Faults faults() const;
    void setFaults(const Faults& f);
    const ControllerConfig& config() const { return config_; }
    unsigned width() const { return config_.width; }
    unsigned height() const { return config_.height; }

    // Levels 0 (black) to 15 (white), one byte per pixel, row-major.
    std::vector<uint8_t> panel() const;
    std::vector<uint8_t> imageMemory() const;
    uint8_t panelPixel(unsigned x, unsigned y) const;
    void setPanel(const std::vector<uint8_t>& levels);
    // What the panel shows as 8-bit grey (level * 17), one byte per pixel.
    std::vector<uint8_t> panelGrey() const;

    std::vector<uint8_t> code() const;      // instruction code received
    bool codeAccepted() const;
    std::vector<uint8_t> waveform() const;  // waveform library at the configured address
    bool waveformValid() const;             // checked by the waveform information command
    std::vector<UpdateRecord> updates() const;
    unsigned rejectedUpdates() const;       // updates refused (no code, waveform or power)
    bool epdPowerOn() const;
    int powerState() const;                 // 0 uninitialised, 1 run, 2 standby, 3 off
    uint32_t lastTransferCrc() const;       // CRC the controller computed (before any fault)
    unsigned resets() const;
    // Protocol violations seen so far, oldest first; take clears them.
    std::vector<std::string> violations() const;
    std::vector<std::string> takeViolations();
    uint16_t registerValue(uint16_t reg) const;  // as the host would read it, without side effects
    unsigned manualTemperature() const;     // last value written in manual mode

    void setTracing(bool on);
    std::vector<WireEvent> trace() const;
    void clearTrace();

    // I2C bus (7-bit addresses) and the serial flash of the SPI master.
    void attachI2c(uint8_t address, std::shared_ptr<I2cDevice> device);
    void detachI2c(uint8_t address);
    void setFlash(const std::vector<uint8_t>& bytes);

private:
    struct State;
    uint8_t exchangeLocked(uint8_t mosi);
    // Whole data words of a stream (instruction code or the host memory
    // port) that may bypass the byte-wise decoding; 0 when none.
    size_t streamWordsAvailableLocked(size_t bytes) const;
    void streamWordsLocked(const uint8_t* bytes, size_t words);
    void onWordLocked(uint16_t word);
    void executeLocked();
    void dataPortWordLocked(uint16_t word, bool withCrc);
    uint16_t readRegisterLocked(uint16_t reg, bool sideEffects);
    void writeRegisterLocked(uint16_t reg, uint16_t value);
    void resetLocked();
    void updateLocked(uint16_t opcode);
    void i2cCommandLocked(uint16_t cmd);
    void flashByteLocked(uint8_t byte);
    uint16_t statusLocked(bool sideEffects);
    void traceLocked(WireEvent::Kind kind, uint16_t word);
    void violationLocked(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    std::vector<std::string> violationsLocked() const;
    bool hostBusyLocked() const;
    void strayWordLocked(uint16_t word, const char* where);
    void checkParamsLocked(uint16_t opcode);

    const ControllerConfig config_;
    mutable std::mutex m_;
    std::unique_ptr<State> s_;
};

// The e-paper controllers of a simulated board (sim/board.h): controllers on
// the board SPI bus and controllers behind simulated FT4222H bridges on the
// board's USB, attached to the board with its own attach calls.  Production
// code reaches them through spidev, pk_gpio and the bridge library as on
// real hardware.  The board keeps them alive as long as it exists.
class Simulation {
public:
    static constexpr const char* kDefaultSpidev = "/dev/spidev1.0";
    static constexpr unsigned kHdcLine = 22;

    // The board gets its SPI master at spidevPath.
    explicit Simulation(sim::Board& board, const std::string& spidevPath = kDefaultSpidev);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    const std::string& spidevPath() const { return spidevPath_; }

    // A controller on the board SPI, selected by its chip-select line (low)
    // and reset by its reset line (low); all share the data/command line 22
    // and the switched e-paper supply.
    Controller& addBoardController(unsigned port, const ControllerConfig& config = ControllerConfig());
    Controller& addBoardController(unsigned csLine, unsigned resetLine, const ControllerConfig& config);
    // A controller behind an FT4222H bridge on the switched supply whose
    // interfaces report the serial numbers "<serial>A" and "<serial>B".
    Controller& addBridgeController(long long serial, const ControllerConfig& config = ControllerConfig());

    Controller* boardController(unsigned csLine);
    Controller* bridgeController(long long serial);

    // A bridge whose interfaces are missing is not listed; open handles of a
    // missing interface fail every call with an I/O error.
    void setBridgeInterfaces(long long serial, bool interfaceA, bool interfaceB);
    // Bridge SPI clock divider as last set (0 before the SPI master was set up).
    int bridgeClockDivider(long long serial) const;

    // The protocol violations every controller saw, each text naming its
    // controller ("board 17: ..." by chip-select line, "bridge 4242: ...").
    std::vector<std::string> violations() const;

private:
    struct Wired;
    sim::Board& board_;
    std::string spidevPath_;
    mutable std::mutex m_;
    std::vector<std::unique_ptr<Wired>> controllers_;
};

} // namespace epdcsim
