#pragma once
// The board's SPI master, a Linux spidev device, configured for 16-bit
// transfer words.  Every call holds the object's lock, so a reopen on one
// thread never leaves another thread's transfer with a closed or foreign
// descriptor.
#include <mutex>

#include "kt/tString.h"

class rc_spi {
public:
    rc_spi() = default;
    ~rc_spi() { closeSpi(); }
    rc_spi(const rc_spi&) = delete;
    rc_spi& operator=(const rc_spi&) = delete;

    // Stores device and speed; reopens only when one of them changed.
    bool set(tString device, unsigned speed);
    // (Re)opens the device and sets mode, speed and word size.
    bool init();
    bool isOpen() const;
    void closeSpi();
    void setSpiMode(bool clockPolarity, bool clockPhase);
    unsigned speed_Hz() const;

    // Reads one word: two bytes in arrival order.
    void readSpi(unsigned short* word);
    // Sends one word, most significant byte first.
    void writeSpi(unsigned short word);
    // Exchanges the bytes of every word in place (the caller's buffer
    // changes), then writes them; returns the bytes written.
    int writeSpiBuf(unsigned short* words, unsigned count);
    void read_u8(unsigned char* value);
    void write_u8(unsigned char value);
    void writeBuf_u8(unsigned char* data, unsigned length);
    void dummyCommunication();

private:
    bool initLocked();
    void closeLocked();
    void writeSpiLocked(unsigned short word);
    void readSpiLocked(unsigned short* word);

    mutable std::mutex lock;
    int fd = -1;
    tString device;
    unsigned speed = 2000000;
    bool clockPolarity = false;
    bool clockPhase = false;
};

unsigned short swapWord(unsigned short value);
unsigned short swapu16(unsigned short value);
