/*
 * Wraps a spidev device descriptor: init opens it, sets the maximum write speed, sets SPI mode 1
 * and reads the mode back to confirm it, then reads the speed back for the log. fd_ of -1 marks
 * the device closed. Every failure in init and readSpi closes it, and writes and reads check fd_
 * before touching the device.
 */
#include "lcd/pk_spi.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/spi/spidev.h>

#include "spidev_io.h"

pk_spi::~pk_spi() { closeSpi(); }

bool pk_spi::init(const tString& path, uint32_t speedHz) {
    // Re-initialising first releases any descriptor already open.
    closeSpi();
    fd_ = spidevio::open(path.c_str(), O_RDWR);
    if (fd_ < 0) {
        std::printf("opening spi device failed\r");
        return false;
    }
    uint32_t speed = speedHz;
    if (spidevio::ioctl(fd_, SPI_IOC_WR_MAX_SPEED_HZ, &speed) < 0) {
        std::printf("error setting write speed\r");
        closeSpi();
        return false;
    }
    uint8_t mode = SPI_MODE_1;
    // Starts at a value that is not mode 1, so a read-back that leaves it untouched fails the
    // check.
    uint8_t modeRead = 0xff;
    if (spidevio::ioctl(fd_, SPI_IOC_WR_MODE, &mode) < 0 || spidevio::ioctl(fd_, SPI_IOC_RD_MODE, &modeRead) < 0 ||
        modeRead != SPI_MODE_1) {
        std::printf("error setting spi mode\r");
        closeSpi();
        return false;
    }
    uint32_t readSpeed = 0;
    if (spidevio::ioctl(fd_, SPI_IOC_RD_MAX_SPEED_HZ, &readSpeed) < 0) {
        std::printf("error setting read speed\r");
        closeSpi();
        return false;
    }
    std::printf("read  speed is %d kHz\r\n", static_cast<int>(readSpeed / 1000));
    std::printf("sucessfully opened spi device %s\r\n", path.c_str());
    return true;
}

bool pk_spi::writeSpiBuf(const uint8_t* data, size_t length) {
    // A null buffer with length 0 is accepted and writes nothing.
    if (fd_ < 0 || (!data && length > 0)) return false;
    size_t done = 0;
    while (done < length) {
        // Partial writes continue from where the last one stopped: 70 bytes taken as 64 and then 6
        // need two calls. EINTR is retried; a zero return or any other error fails.
        const ssize_t n = spidevio::write(fd_, data + done, length - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            std::printf("spi write error (%d bytes failed, errno: %d)\r\n", static_cast<int>(length - done), errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool pk_spi::readSpi(uint16_t* value) {
    // The two bytes are read little-endian: {0x34, 0x12} gives 0x1234.
    uint8_t bytes[2] = {0, 0};
    // A short read counts as a failure and closes the device, so later reads fail until init runs
    // again.
    if (fd_ < 0 || !value || spidevio::read(fd_, bytes, sizeof bytes) != ssize_t(sizeof bytes)) {
        std::printf("spi read error\r");
        closeSpi();
        return false;
    }
    *value = uint16_t(bytes[0] | (bytes[1] << 8));
    return true;
}

void pk_spi::closeSpi() {
    if (fd_ < 0) return;
    spidevio::close(fd_);
    fd_ = -1;
}
