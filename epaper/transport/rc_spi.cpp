/*
 * Drives a spidev SPI device through the spidevio wrappers, with one descriptor shared by every
 * call under one mutex. set or init opens the device and applies the clock mode, speed and word
 * size; the transfer calls then use that descriptor. Public methods take the lock and call the
 * Locked helpers, and those helpers expect the lock to be held already. A failed single-byte read
 * or write closes the descriptor, and init must reopen it.
 */
#include "rc_spi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/spi/spidev.h>

#include "log_time.h"
#include "spidev_io.h"

// These asserts stop the build if the spidev header yields request values other than those the
// ioctl calls below are expected to use.
static_assert(SPI_IOC_WR_MODE == 0x40016B01, "spidev request numbers");
static_assert(SPI_IOC_WR_MAX_SPEED_HZ == 0x40046B04, "spidev request numbers");
static_assert(SPI_IOC_RD_MAX_SPEED_HZ == 0x80046B04, "spidev request numbers");
static_assert(SPI_IOC_WR_BITS_PER_WORD == 0x40016B03, "spidev request numbers");
static_assert(SPI_IOC_MESSAGE(1) == 0x40206B00, "spidev request numbers");

// Exchanges the two bytes of a word, for example 0x1234 becomes 0x3412.
unsigned short swapWord(unsigned short value) { return static_cast<unsigned short>((value << 8) | (value >> 8)); }
unsigned short swapu16(unsigned short value) { return swapWord(value); }

bool rc_spi::set(tString newDevice, unsigned newSpeed) {
    std::lock_guard<std::mutex> l(lock);
    // When nothing changed it returns true without reopening. A clock mode stored by setSpiMode is
    // therefore applied only by init or by a set that changes the device or speed.
    if (newDevice == device && newSpeed == speed) return true;
    device = newDevice;
    speed = newSpeed;
    return initLocked();
}

bool rc_spi::init() {
    std::lock_guard<std::mutex> l(lock);
    return initLocked();
}

bool rc_spi::initLocked() {
    // Any earlier descriptor is closed first, so reopening never leaves a second descriptor open.
    closeLocked();
    if (device.empty()) return false;
    fd = spidevio::open(device.c_str(), O_RDWR);
    if (fd < 0) {
        fd = -1;
        return false;
    }
    // A device that refuses a setting still works with its defaults; the
    // failures are logged once per call.
    uint8_t mode = static_cast<uint8_t>((clockPhase ? SPI_CPHA : 0) | (clockPolarity ? SPI_CPOL : 0));
    uint32_t hz = speed;
    uint8_t bits = 16;
    // The longest possible list, " mode wr-speed rd-speed bits-per-word", is 37 characters, which
    // fits the 96-byte buffer with its terminator.
    char failed[96] = "";
    if (spidevio::ioctl(fd, SPI_IOC_WR_MODE, &mode) < 0) strcat(failed, " mode");
    if (spidevio::ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &hz) < 0) strcat(failed, " wr-speed");
    if (spidevio::ioctl(fd, SPI_IOC_RD_MAX_SPEED_HZ, &hz) < 0) strcat(failed, " rd-speed");
    if (spidevio::ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &bits) < 0) strcat(failed, " bits-per-word");
    if (failed[0]) epdc_log("spi : %s: setting%s failed", device.c_str(), failed);
    // Returns true once the device is open, even if some settings were refused.
    return true;
}

void rc_spi::closeSpi() {
    std::lock_guard<std::mutex> l(lock);
    closeLocked();
}

void rc_spi::closeLocked() {
    if (fd != -1) spidevio::close(fd);
    fd = -1;
}

bool rc_spi::isOpen() const {
    std::lock_guard<std::mutex> l(lock);
    return fd != -1;
}

unsigned rc_spi::speed_Hz() const {
    std::lock_guard<std::mutex> l(lock);
    return speed;
}

void rc_spi::setSpiMode(bool polarity, bool phase) {
    std::lock_guard<std::mutex> l(lock);
    clockPolarity = polarity;
    clockPhase = phase;
}

void rc_spi::readSpi(unsigned short* word) {
    std::lock_guard<std::mutex> l(lock);
    readSpiLocked(word);
}

void rc_spi::readSpiLocked(unsigned short* word) {
    if (!word) return;
    uint8_t tx[2] = {0, 0};
    uint8_t rx[2] = {0, 0};
    spi_ioc_transfer t;
    memset(&t, 0, sizeof t);
    t.tx_buf = reinterpret_cast<uintptr_t>(tx);
    t.rx_buf = reinterpret_cast<uintptr_t>(rx);
    t.len = 2;
    // The speed and word size set in a transfer apply to that message alone. Reads use 8-bit
    // words, so rx holds the bytes in arrival order and is copied into word unchanged.
    t.speed_hz = 24000000;
    t.bits_per_word = 8;
    if (spidevio::ioctl(fd, SPI_IOC_MESSAGE(1), &t) < 0) {
        perror("SPI_IOC_MESSAGE");
        return;
    }
    memcpy(word, rx, 2);
}

void rc_spi::writeSpi(unsigned short word) {
    std::lock_guard<std::mutex> l(lock);
    writeSpiLocked(word);
}

void rc_spi::writeSpiLocked(unsigned short word) {
    // The word is byte-swapped before it is sent as one 16-bit transfer word, for example 0xA55A
    // goes out from a buffer holding 0x5AA5.
    unsigned short swapped = swapWord(word);
    spi_ioc_transfer t;
    memset(&t, 0, sizeof t);
    t.tx_buf = reinterpret_cast<uintptr_t>(&swapped);
    t.len = 2;
    t.speed_hz = 12000000;
    t.bits_per_word = 16;
    if (spidevio::ioctl(fd, SPI_IOC_MESSAGE(1), &t) < 0) printf("SPI_IOC_MESSAGE failed\r");
}

int rc_spi::writeSpiBuf(unsigned short* words, unsigned count) {
    if (!words || count == 0) return 0;
    // The swap happens before the lock is taken and before the descriptor is checked, so the
    // caller's buffer is changed even when the write then fails.
    for (unsigned i = 0; i < count; ++i) words[i] = swapWord(words[i]);
    std::lock_guard<std::mutex> l(lock);
    return static_cast<int>(spidevio::write(fd, words, size_t(count) * 2));
}

void rc_spi::read_u8(unsigned char* value) {
    if (!value) return;
    std::lock_guard<std::mutex> l(lock);
    // A read that does not return exactly one byte closes the descriptor, and every later call
    // fails until init reopens it.
    if (spidevio::read(fd, value, 1) != 1) closeLocked();
}

void rc_spi::write_u8(unsigned char value) {
    std::lock_guard<std::mutex> l(lock);
    if (spidevio::write(fd, &value, 1) != 1) closeLocked();
}

void rc_spi::writeBuf_u8(unsigned char* data, unsigned length) {
    if (!data || length == 0) return;
    std::lock_guard<std::mutex> l(lock);
    spidevio::write(fd, data, length);
}

void rc_spi::dummyCommunication() {
    std::lock_guard<std::mutex> l(lock);
    // The lock is held across the write and the read, so no other thread's transfer can come
    // between them.
    writeSpiLocked(0);
    unsigned short scratch = 0;
    readSpiLocked(&scratch);
}
