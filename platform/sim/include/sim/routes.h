#pragma once
// How the platform libraries reach the simulated board the process runs on.
// Every call answers "not routed" (false, null) when no board is selected, and
// the library then talks to the real device.
#include <memory>
#include <string>
#include <vector>

#include "sim/devices.h"

namespace sim {

// True while the process runs on a simulated board.
bool onBoard();

// Opens a device path of the board: routed is set when the board owns the
// path; the result is then the open file, or null with errno set.
std::unique_ptr<DeviceFile> openDevice(const std::string& path, int flags, bool* routed);

// A GPIO line of the board: false when no board is selected.
bool readLine(unsigned line, bool* level);
bool driveLine(unsigned line, bool level);

// The board's USB devices that are on the bus.  False when no board is
// selected; *failed is set when the listing fails.
bool usbDevices(std::vector<std::shared_ptr<UsbDevice>>* devices, bool* failed);

// Maps length bytes of physical memory at address: routed is set while a
// board is selected; the result is then the block attached there (address
// must be its start), or null when the board has nothing there.
std::shared_ptr<MemoryBlock> mapMemory(uint64_t address, size_t length, bool* routed);

} // namespace sim
