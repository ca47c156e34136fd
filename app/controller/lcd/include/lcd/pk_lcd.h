#pragma once
// The driver of the 60 x 9 dot line display on the station bus: the
// text-LCD library lays out the rows and draws them dot by dot into the
// display's 70-byte image, which goes out over SPI and is latched; the
// library's bus traffic goes out through the send callback and comes back
// through bypassKelosData.  One display per process: the library calls back
// without context, so the driver is reached through one class-wide pointer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "kt/tString.h"
#include "lcd/pk_spi.h"

class pk_lcd {
public:
    using SendCallback = std::function<void(const uint8_t* data, size_t length)>;
    using LatchCallback = std::function<void(bool level)>;
    using ByteCallback = std::function<void(uint8_t value)>;

    static constexpr size_t kReceiveFifo = 1024;

    pk_lcd(const tString& spiPath, uint32_t speedHz, SendCallback send, LatchCallback latch, uint8_t busAddress,
           ByteCallback byteCallback, bool flip, int rowOffset);
    ~pk_lcd();
    pk_lcd(const pk_lcd&) = delete;
    pk_lcd& operator=(const pk_lcd&) = delete;

    bool setDefaultText(const tString& text);
    bool setScrollSpeed(uint8_t speed);
    // Bytes received on the station bus for the library; what does not fit
    // into the receive FIFO is dropped.
    void bypassKelosData(const uint8_t* data, size_t length);
    // True when the library drew the row.
    bool writeRowToLcd(const tString& line, const tString& destination, const tString& time);

    // The library's callbacks (textpanel.h): -1 and 0 without a driver.
    static int fbCb(int op, int x, int y, int on, void* work);
    static int outCb(int op, unsigned char* data, int length, void* work);

private:
    // The image out over SPI, then one latch pulse.
    void writeToLcd();

    static std::atomic<pk_lcd*> s_instance;

    tString spiPath_;
    uint32_t speedHz_;
    std::unique_ptr<pk_spi> spi_;
    std::unique_ptr<uint8_t[]> image_;
    std::mutex fifoLock_;
    std::deque<uint8_t> fifo_;  // guarded by fifoLock_
    SendCallback send_;
    LatchCallback latch_;
    ByteCallback byteCallback_;  // kept for the bus slave that hands bytes on
    bool flip_;
    int rowOffset_;
    bool libraryInited_ = false;
};
