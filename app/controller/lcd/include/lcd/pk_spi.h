#pragma once
// The line display's SPI transport: one Linux spidev device, opened for
// writing in SPI mode 1.  It reports on standard output, as the display's
// service console expects.
#include <cstddef>
#include <cstdint>

#include "kt/tString.h"

class pk_spi {
public:
    pk_spi() = default;
    ~pk_spi();
    pk_spi(const pk_spi&) = delete;
    pk_spi& operator=(const pk_spi&) = delete;

    // Opens path read-write and sets the speed and mode; false (and the
    // device closed) when any of it fails.
    bool init(const tString& path, uint32_t speedHz);
    // True when every byte went out.
    bool writeSpiBuf(const uint8_t* data, size_t length);
    // Two bytes, the first in the low byte; a failed read closes the device.
    bool readSpi(uint16_t* value);
    bool isOpen() const { return fd_ >= 0; }
    void closeSpi();

private:
    int fd_ = -1;
};
