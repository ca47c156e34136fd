#pragma once
// Inner state of the simulated board, shared by its source files.
#include <map>
#include <mutex>

#include "sim/board.h"

namespace sim {

class Board::Impl {
public:
    struct SpiBus {
        SpiStats stats;
        std::vector<std::pair<unsigned, std::shared_ptr<SpiSlave>>> slaves;  // chip-select line, device
    };

    mutable std::mutex m;
    std::map<unsigned, bool> lines;
    std::map<unsigned, bool> stuck;  // lines the program's drive no longer moves
    std::multimap<unsigned, std::shared_ptr<LineListener>> listeners;
    // Map nodes stay where they are, so open files keep a pointer to their bus.
    std::map<std::string, SpiBus> buses;
    std::vector<std::shared_ptr<UsbDevice>> usb;
    struct MemoryRegion {
        uint64_t address;
        size_t length;
        std::shared_ptr<MemoryBlock> block;
    };
    std::vector<MemoryRegion> memory;
    bool usbFailure = false;
    std::vector<std::string> systemActions;
    bool tracing = false;
    std::vector<LineEvent> events;

    bool lineLocked(unsigned number) const {
        auto it = lines.find(number);
        return it == lines.end() ? true : it->second;
    }
    void setLineLocked(unsigned number, bool level);
    // Clocks length bytes through the selected devices of the bus; see
    // spidev_file.cpp for the byte order of 16-bit words.
    void clockLocked(SpiBus& bus, const uint8_t* tx, uint8_t* rx, size_t length, unsigned bitsPerWord);
};

// An open spidev device of a bus of the board.
std::unique_ptr<DeviceFile> openSpidev(std::shared_ptr<Board::Impl> board, Board::Impl::SpiBus& bus);

} // namespace sim
