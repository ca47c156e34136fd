// Simulated bridges: fault switches and the hand-over of transactions to the
// device on the bus.
#include "cyusb_sim.h"

#include <algorithm>
#include <cstring>

namespace cyusb {

SimulatedBridge::SimulatedBridge(BridgeIdentity identity, std::shared_ptr<sim::SpiSlave> spi)
    : identity_(std::move(identity)), spi_(std::move(spi)) {
    // Trimming keeps infoOf and transfer within the CY_MAX_INTERFACES-sized arrays.
    if (identity_.interfaceTypes.size() > CY_MAX_INTERFACES) identity_.interfaceTypes.resize(CY_MAX_INTERFACES);
}

// Replaces any pending fault; a count of 0 cancels it.
void SimulatedBridge::failTransfers(unsigned count, unsigned after) {
    std::lock_guard<std::mutex> l(m_);
    failing_ = count;
    failAfter_ = after;
}

void SimulatedBridge::setConnected(bool connected) {
    std::lock_guard<std::mutex> l(m_);
    connected_ = connected;
}

bool SimulatedBridge::connected() const {
    std::lock_guard<std::mutex> l(m_);
    return connected_;
}

uint64_t SimulatedBridge::transfers() const {
    std::lock_guard<std::mutex> l(m_);
    return transfers_;
}

unsigned SimulatedBridge::openHandles() const {
    std::lock_guard<std::mutex> l(m_);
    return open_;
}

// CyOpen passes +1 and CyClose passes -1.
void SimulatedBridge::opened(int delta) {
    std::lock_guard<std::mutex> l(m_);
    open_ = static_cast<unsigned>(static_cast<int>(open_) + delta);
}

CY_RETURN_STATUS SimulatedBridge::transfer(uint8_t interface, CY_DATA_BUFFER* read, CY_DATA_BUFFER* write) {
    std::lock_guard<std::mutex> l(m_);
    if (!connected_) return CY_ERROR_IO;
    // While failAfter_ is non-zero, transfers pass and count it down; after that, failing_
    // transfers fail. For example, failTransfers(2, 1) lets one pass, fails the next two, and then
    // passes again. This check comes before the interface check, so a failure is used up on any
    // interface.
    if (failing_ && failAfter_) {
        --failAfter_;
    } else if (failing_) {
        --failing_;
        return CY_ERROR_IO;
    }
    if (interface >= identity_.interfaceTypes.size() || identity_.interfaceTypes[interface] != CY_TYPE_SPI)
        return CY_ERROR_INVALID_PARAMETER;
    uint32_t readLength = read ? read->length : 0;
    uint32_t writeLength = write ? write->length : 0;
    // Full duplex: the longer side is clocked, and writes are padded with zeros. With a 3-byte
    // write and a 4-byte read, 4 bytes go out, the last one being 0.
    uint32_t length = std::max(readLength, writeLength);
    std::vector<uint8_t> tx(length, 0), rx(length, 0);
    if (writeLength) memcpy(tx.data(), write->buffer, writeLength);
    // Without a device the transfer still succeeds and the read receives zeros.
    if (spi_) {
        spi_->select(true);
        spi_->exchange(tx.data(), rx.data(), length);
        spi_->select(false);
    }
    // Counts only transactions that passed the fault and interface checks.
    ++transfers_;
    if (readLength) memcpy(read->buffer, rx.data(), readLength);
    if (read) read->transferCount = readLength;
    if (write) write->transferCount = writeLength;
    return CY_SUCCESS;
}

} // namespace cyusb
