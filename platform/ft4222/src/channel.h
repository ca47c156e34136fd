#pragma once
// What stands behind an FT4222H handle and the device list: the USB devices
// of the machine, or the bridges of the simulated board.
#include <cstdint>
#include <string>
#include <vector>

#include "ft4222.h"

namespace ft4222 {

struct DeviceInfo {
    uint32_t flags = 0;
    uint32_t type = FT_DEVICE_4222H_0;
    uint32_t id = 0;
    uint32_t locId = 0;
    std::string serial;       // at most 15 characters are reported
    std::string description;  // at most 63 characters are reported
};

// One open USB interface of a bridge (interface A: SPI master, B: GPIO).
class Channel {
public:
    virtual ~Channel() = default;  // closes the interface
    virtual FT_STATUS setClock(int clk) = 0;
    virtual FT_STATUS setSuspendOut(bool enable) = 0;
    virtual FT_STATUS setWakeUpInterrupt(bool enable) = 0;
    virtual FT_STATUS spiMasterInit(int ioLine, int clockDiv, int cpol, int cpha, uint8_t ssoMap) = 0;
    virtual FT_STATUS spiSetDrivingStrength(int clk, int io, int sso) = 0;
    // One transaction: slave select active while the bytes move, released
    // afterwards when endTransaction is set.
    virtual FT_STATUS spiSingleRead(uint8_t* data, uint16_t size, uint16_t* transferred, bool endTransaction) = 0;
    virtual FT_STATUS spiSingleWrite(const uint8_t* data, uint16_t size, uint16_t* transferred,
                                     bool endTransaction) = 0;
    virtual FT_STATUS gpioInit(const int direction[4]) = 0;
    virtual FT_STATUS gpioRead(int pin, bool* value) = 0;
    virtual FT_STATUS gpioWrite(int pin, bool value) = 0;
};

} // namespace ft4222
