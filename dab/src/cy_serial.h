#pragma once
// The receiver board's USB-serial bridge: finds it among the bridges of the
// bridge library, opens its SPI interface and moves SPI transactions.  After
// more than 100 failed transfers in a row the port closes itself; transfers
// then answer CY_ERROR_INVALID_HANDLE (6) until it is opened again.
#include <cstdint>

#include "cyusb.h"
#include "kt/tCriticalSection.h"

class cCySerial {
public:
    // The bridge of the receiver board.
    static constexpr uint16_t kVendorId = 0x04B4;
    static constexpr uint16_t kProductId = 0x0004;
    static constexpr uint32_t kMaxErrorStreak = 100;
    static constexpr uint32_t kTransferTimeout_ms = 5000;

    explicit cCySerial(int unused = 4);
    ~cCySerial();
    cCySerial(const cCySerial&) = delete;
    cCySerial& operator=(const cCySerial&) = delete;

    // 0 once the board's SPI interface is open; else the library's code
    // (CY_ERROR_NO_DEVICE when no bridge of the board offers SPI).
    int PortOpen();
    // 0 while open, else 6.
    int PortIsOpen();
    int SpiRead(CY_DATA_BUFFER* buffer);
    int SpiWrite(CY_DATA_BUFFER* buffer);
    void PortClose();
    void PrintDeviceInfo();

    uint32_t errorCount() const;

private:
    int transfer(CY_DATA_BUFFER* read, CY_DATA_BUFFER* write);
    void closeLocked();

    uint32_t errorCount_ = 0;
    CY_HANDLE handle_ = nullptr;
    CY_DEVICE_INFO deviceInfo_{};
    uint8_t deviceCount_ = 0;
    mutable tCriticalSection lock_{"cySerial"};
};
