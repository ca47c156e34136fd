#pragma once
// Simulated USB-serial bridges for the bridge library (cyusb.h).  While a
// SimulatedUsb exists, the device list shows its bridges instead of the
// machine's; each bridge passes its SPI transactions to the device wired to
// it, so the real driver code above the library runs unchanged in tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cyusb.h"

namespace cyusb {

// A device on a bridge's SPI bus.  Calls come with the bridge library's lock
// held: a device must not call back into the library.
class SpiTarget {
public:
    virtual ~SpiTarget() = default;
    virtual void select(bool selected) = 0;
    // length bytes in wire order (tx null: zeros); rx, when given, receives
    // the bytes sent back.
    virtual void exchange(const uint8_t* tx, uint8_t* rx, size_t length) = 0;
};

struct BridgeIdentity {
    uint16_t vid = 0x04B4;
    uint16_t pid = 0x0004;
    std::string manufacturer = "Cypress Semiconductor";
    std::string product = "USB-Serial (Dual Channel)";
    std::string serial = "SIM0001";
    // Interface configurations, at most CY_MAX_INTERFACES.
    std::vector<uint8_t> interfaceTypes = {CY_TYPE_SPI};
};

class SimulatedBridge {
public:
    SimulatedBridge(BridgeIdentity identity, std::shared_ptr<SpiTarget> spi);

    const BridgeIdentity& identity() const { return identity_; }

    // count transfers fail with CY_ERROR_IO without reaching the bus, after
    // the next `after` ones went through.
    void failTransfers(unsigned count, unsigned after = 0);
    // Off the bus: not listed, opening fails and open handles fail transfers.
    void setConnected(bool connected);
    bool connected() const;

    uint64_t transfers() const;  // transactions that reached the bus
    unsigned openHandles() const;

    // Used by the library.
    CY_RETURN_STATUS transfer(uint8_t interface, CY_DATA_BUFFER* read, CY_DATA_BUFFER* write);
    void opened(int delta);

private:
    BridgeIdentity identity_;
    std::shared_ptr<SpiTarget> spi_;
    mutable std::mutex m_;
    unsigned failing_ = 0;
    unsigned failAfter_ = 0;
    bool connected_ = true;
    uint64_t transfers_ = 0;
    unsigned open_ = 0;
};

// The simulated USB of the process while it lives; one at a time.
class SimulatedUsb {
public:
    SimulatedUsb();
    ~SimulatedUsb();
    SimulatedUsb(const SimulatedUsb&) = delete;
    SimulatedUsb& operator=(const SimulatedUsb&) = delete;

    // Listed in the order of attaching.
    void attach(std::shared_ptr<SimulatedBridge> bridge);
    // While set, taking the device list fails (a host controller fault).
    void setListFailure(bool failing);

    std::vector<std::shared_ptr<SimulatedBridge>> bridges() const;
    bool listFailure() const;

private:
    mutable std::mutex m_;
    std::vector<std::shared_ptr<SimulatedBridge>> bridges_;
    bool listFailure_ = false;
};

} // namespace cyusb
