/*
 * Drives a 60-by-9 dot line display: a text-LCD library draws into an in-memory image through two
 * static callbacks, and the driver clocks that image out over SPI and pulses a latch line. The
 * callbacks reach the driver only through s_instance, so the constructor publishes it before
 * initialising the library, and the destructor clears it only after the library exits. fbCb serves
 * drawing: clear, set a dot with row offset and flip, the size queries and flush. outCb serves bus
 * traffic, sending through the send callback and receiving from a bounded FIFO that
 * bypassKelosData fills under fifoLock_.
 */
#include "lcd/pk_lcd.h"

#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "lcd/Mbgf00101002.h"
#include "textpanel.h"

// Null before construction and after destruction; fbCb then answers -1 and outCb 0 for every
// operation.
std::atomic<pk_lcd*> pk_lcd::s_instance{nullptr};

pk_lcd::pk_lcd(const tString& spiPath, uint32_t speedHz, SendCallback send, LatchCallback latch, uint8_t busAddress,
               ByteCallback byteCallback, bool flip, int rowOffset)
    : spiPath_(spiPath),
      speedHz_(speedHz),
      spi_(std::make_unique<pk_spi>()),
      image_(std::make_unique<uint8_t[]>(MBGF00101002_BUF_SIZE)),
      send_(std::move(send)),
      latch_(std::move(latch)),
      byteCallback_(std::move(byteCallback)),
      flip_(flip),
      rowOffset_(rowOffset) {
    // Cleared before the library starts, so a flush that comes before any drawing sends a blank
    // image.
    Mbgf00101002_clear(image_.get());
    // A failed open is only logged: construction goes on, and later flushes write nothing because
    // writeSpiBuf refuses a closed device.
    if (spi_->init(spiPath_, speedHz_))
        dfi_ovra_log("lcd : inited spi ('%s', %uHz)", spiPath_.c_str(), static_cast<unsigned>(speedHz_));
    else
        dfi_ovra_log("lcd : init spi failed");
    // The library greets its output at once: it must find the driver.
    s_instance.store(this);
    libraryInited_ = lib_lcd_init(&pk_lcd::fbCb, &pk_lcd::outCb, busAddress, nullptr) == 0;
    dfi_ovra_log(libraryInited_ ? "lcd : inited lcd library" : "lcd : failed to init lcd library");
    if (latch_) latch_(false);
    dfi_ovra_log("lcd : inited");
}

pk_lcd::~pk_lcd() {
    // Exit runs while s_instance still points here, so the library's shut-down notice still
    // reaches outCb and is logged.
    if (libraryInited_ && lib_lcd_exit() != 0) dfi_ovra_log("lcd : failed to exit lcd library");
    s_instance.store(nullptr);
    spi_->closeSpi();
}

bool pk_lcd::setDefaultText(const tString& text) {
    const bool ok = lib_lcd_set_default_text(text.c_str()) == 0;
    dfi_ovra_log(ok ? "lcd : set default text to lcd library: %s" : "lcd : set default text to lcd library FAILED: %s",
                 text.c_str());
    return ok;
}

bool pk_lcd::setScrollSpeed(uint8_t speed) { return lib_lcd_set_scroll_speed(speed) == 0; }

// Copies only what fits below kReceiveFifo and drops the rest: offered kReceiveFifo+10 bytes into
// an empty FIFO, the last 10 are lost, and a full FIFO takes nothing.
void pk_lcd::bypassKelosData(const uint8_t* data, size_t length) {
    if (!data) return;
    std::lock_guard<std::mutex> l(fifoLock_);
    const size_t room = kReceiveFifo - fifo_.size();
    fifo_.insert(fifo_.end(), data, data + std::min(room, length));
}

bool pk_lcd::writeRowToLcd(const tString& line, const tString& destination, const tString& time) {
    return lcd_lib_write_row(line.c_str(), destination.c_str(), time.c_str(), MBGF00101002_WIDTH,
                             MBGF00101002_HEIGHT) == 0;
}

int pk_lcd::fbCb(int op, int x, int y, int on, void*) {
    pk_lcd* lcd = s_instance.load();
    if (!lcd) return -1;
    switch (op) {
    case LCD_FB_CLEAR: Mbgf00101002_clear(lcd->image_.get()); return 0;
    case LCD_FB_SET_DOT: {
        // Only negative positions are filtered here; dots past the right or bottom edge are left
        // for setPixel to ignore. With rowOffset_ -1, library row 0 becomes -1 and is dropped.
        const int row = y + lcd->rowOffset_;
        if (x < 0 || row < 0) return 0;
        Mbgf00101002_setPixel(lcd->image_.get(), unsigned(x), unsigned(row), on != 0, lcd->flip_);
        return 0;
    }
    case LCD_FB_HEIGHT: return int(MBGF00101002_HEIGHT);
    case LCD_FB_WIDTH: return int(MBGF00101002_WIDTH);
    case LCD_FB_FLUSH: lcd->writeToLcd(); return 0;
    default: return -1;
    }
}

int pk_lcd::outCb(int op, unsigned char* data, int length, void*) {
    pk_lcd* lcd = s_instance.load();
    if (!lcd) return 0;
    switch (op) {
    case LCD_OUT_START_UP: dfi_ovra_log("lcd : start up"); return 0;
    case LCD_OUT_SHUT_DOWN: dfi_ovra_log("lcd : shut down"); return 0;
    case LCD_OUT_SEND:
        if (data && length > 0 && lcd->send_) lcd->send_(data, size_t(length));
        return 0;
    case LCD_OUT_RECEIVE: {
        if (!data || length <= 0) return 0;
        std::lock_guard<std::mutex> l(lcd->fifoLock_);
        // Hands out the oldest bytes first and returns how many: with 5 queued and length 3 it
        // copies 3, leaves 2 and returns 3; an empty FIFO returns 0.
        const size_t n = std::min(lcd->fifo_.size(), size_t(length));
        std::copy_n(lcd->fifo_.begin(), n, data);
        lcd->fifo_.erase(lcd->fifo_.begin(), lcd->fifo_.begin() + long(n));
        return int(n);
    }
    case LCD_OUT_ADDRESS:
        dfi_ovra_log("lcd : the device address has been changed to %d\n", data && length > 0 ? int(data[0]) : -1);
        return 0;
    default: return 0;
    }
}

void pk_lcd::writeToLcd() {
    // Without a latch callback nothing is written at all, not even over SPI.
    if (!image_ || !latch_) return;
    const uint8_t* bytes = Mbgf00101002_getBuf(image_.get());
    // The write result is not checked: the latch pulse follows and the caller sees no failure.
    spi_->writeSpiBuf(bytes, Mbgf00101002_getBufSize());
    // One high-then-low pulse per flush; the line rests low, as the constructor left it.
    latch_(true);
    latch_(false);
}
