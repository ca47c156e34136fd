#pragma once
// Simulated USB-serial bridges for the bridge library (cyusb.h).  A bridge
// is attached to the simulated board's USB (sim::Board::attachUsb); while the
// process runs on the board the device list shows its bridges instead of the
// machine's.  Each bridge passes its SPI transactions to the device wired to
// it, so the real driver code above the library runs unchanged in tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cyusb.h"
#include "sim/devices.h"

namespace cyusb {

struct BridgeIdentity {
    uint16_t vid = 0x04B4;
    uint16_t pid = 0x0004;
    std::string manufacturer = "Cypress Semiconductor";
    std::string product = "USB-Serial (Dual Channel)";
    std::string serial = "SIM0001";
    // Interface configurations, at most CY_MAX_INTERFACES.
    std::vector<uint8_t> interfaceTypes = {CY_TYPE_SPI};
};

class SimulatedBridge : public sim::UsbDevice {
public:
    // spi: the device on the SPI bus of the bridge's SPI interfaces (may be null).
    SimulatedBridge(BridgeIdentity identity, std::shared_ptr<sim::SpiSlave> spi);

    const BridgeIdentity& identity() const { return identity_; }
    std::string serial() const override { return identity_.serial; }
    // Off the bus: not listed, opening fails and open handles fail transfers.
    bool connected() const override;
    void setConnected(bool connected);

    // count transfers fail with CY_ERROR_IO without reaching the bus, after
    // the next `after` ones went through.
    void failTransfers(unsigned count, unsigned after = 0);

    uint64_t transfers() const;  // transactions that reached the bus
    unsigned openHandles() const;

    // Used by the library.
    CY_RETURN_STATUS transfer(uint8_t interface, CY_DATA_BUFFER* read, CY_DATA_BUFFER* write);
    void opened(int delta);

private:
    BridgeIdentity identity_;
    std::shared_ptr<sim::SpiSlave> spi_;
    mutable std::mutex m_;
    unsigned failing_ = 0;
    unsigned failAfter_ = 0;
    bool connected_ = true;
    uint64_t transfers_ = 0;
    unsigned open_ = 0;
};

} // namespace cyusb
