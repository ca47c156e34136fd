#pragma once
// The simulated board: the GPIO lines, the SPI buses behind spidev device
// paths and the USB of the board the program runs on, with the device
// simulators attached to them.  The platform libraries (pk_gpio, spidevio,
// the FT4222H bridge library) reach the board the process runs on; drivers
// keep calling their real interfaces and never know.
//
// A program selects the board with one switch: it creates a Board (tests,
// the panel demo), or asks fromEnvironment() and runs on real hardware unless
// OVRA_SIM_BOARD=1.  One Board exists at a time; while it exists every line,
// spidev path and USB listing of the process is the board's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/devices.h"

namespace sim {

// A GPIO line driven (recorded while line tracing is on).
struct LineEvent {
    unsigned line;
    bool level;
};

// Activity on one spidev device path.
struct SpiStats {
    uint64_t opens = 0;        // times the device was opened
    uint64_t bytes = 0;        // bytes clocked
    uint64_t transfers = 0;    // write()/read() calls and SPI_IOC_MESSAGE transfers
    unsigned bitsPerWord = 8;  // as last configured
    uint32_t speedHz = 0;      // as last configured
    uint8_t mode = 0;          // as last configured
};

class Board {
public:
    static constexpr const char* kSwitch = "OVRA_SIM_BOARD";

    // The process runs on this board from now on until it is destroyed.
    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // A board when the environment selects one (OVRA_SIM_BOARD=1), else null:
    // the program runs on real hardware.
    static std::unique_ptr<Board> fromEnvironment();

    // Attaching devices: one call per device and connection.  The board keeps
    // the device alive for its own lifetime.
    //
    // An SPI master at spidevPath, with nothing on its bus yet.
    void attachSpiMaster(const std::string& spidevPath);
    // An SPI device on the bus of spidevPath, selected by csLine (low).
    // Opening the path reaches the board from then on.
    void attachSpi(const std::string& spidevPath, unsigned csLine, std::shared_ptr<SpiSlave> slave);
    // A device wired to a GPIO line; it is told the line's level at once.
    void attachLine(unsigned line, std::shared_ptr<LineListener> listener);
    // A device on the board's USB, listed in the order of attaching.
    void attachUsb(std::shared_ptr<UsbDevice> device);
    // A register block at a physical address, for programs that map
    // physical memory (the on-chip real-time clock).
    void attachMemory(uint64_t physicalAddress, size_t length, std::shared_ptr<MemoryBlock> block);

    // GPIO lines: unset lines read 1 (pulled up).  setLine drives a line as
    // the program or a simulated input would; the line's listeners (and the
    // SPI devices it selects) are told.
    bool line(unsigned number) const;
    void setLine(unsigned number, bool level);
    // A broken line (a failed driver, a short): it stays at level whatever
    // the program drives, so a read-back tells the program the truth.
    void setLineStuck(unsigned number, bool level);
    // Records every line driven from now on (true, clearing what was
    // recorded) or stops recording.
    void setLineTracing(bool on);
    std::vector<LineEvent> lineEvents() const;

    SpiStats spiStats(const std::string& spidevPath) const;

    // The USB devices, in the order of attaching.
    std::vector<std::shared_ptr<UsbDevice>> usbDevices() const;
    // While set, listing the USB devices fails (a host controller fault).
    void setUsbFailure(bool failing);

    // What the program asked of the system that a test must never let
    // happen to the host (reboot, power-down, clock setting, restart), one
    // text each, in order.
    void recordSystemAction(const std::string& action);
    std::vector<std::string> systemActions() const;

    class Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace sim
