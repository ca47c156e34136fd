/*
 * Drives one FT4222H bridge through two handles from the FTDI library: interface A opened by
 * location as SPI master, interface B as four output GPIO pins. Each init closes the previous
 * handle, configures a fresh one and keeps it only when every step succeeds, so
 * completeInitialized tells whether both sides are open. gpioWrite wraps the reset pin in the
 * controller's reset sequence, and SPI writes are split into pieces one library call can carry;
 * failed transfers are logged, not returned.
 */
#include "epdc_interface.h"
#include "kt/tTime.h"
#include "log_time.h"

namespace {
// Time the controller needs after its reset line is released.
constexpr int kResetReleaseMs = 250;
} // namespace

epdc_interface_ft4222h::~epdc_interface_ft4222h() {
    closeGpio();
    closeSpi();
}

void epdc_interface_ft4222h::closeSpi() {
    if (spi_) FT_Close(spi_);
    spi_ = nullptr;
}

void epdc_interface_ft4222h::closeGpio() {
    if (gpio_) FT_Close(gpio_);
    gpio_ = nullptr;
}

bool epdc_interface_ft4222h::initSpiMaster(unsigned locationId, bool fast) {
    // Stored before opening, so reInitSpiMasterFast reopens the same location even after a failed
    // attempt.
    spiLocation_ = locationId;
    closeSpi();
    FT_HANDLE h = nullptr;
    if (FT_OpenEx(reinterpret_cast<void*>(static_cast<uintptr_t>(locationId)), FT_OPEN_BY_LOCATION, &h) != FT_OK)
        return false;
    FT4222_STATUS st = FT4222_SetClock(h, SYS_CLK_80);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_SPIMaster_Init failed (error %d)\n", id_, int(st));
        FT_Close(h);
        return false;
    }
    st = FT4222_SetSuspendOut(h, 0);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_SetSuspendOut failed (error %d)\n", id_, int(st));
        FT_Close(h);
        return false;
    }
    // fast selects divider 8, otherwise 512; power-up opens slow and reInitFast switches to fast
    // once the controller runs.
    st = FT4222_SPIMaster_Init(h, SPI_IO_SINGLE, fast ? CLK_DIV_8 : CLK_DIV_512, CLK_IDLE_LOW, CLK_LEADING, 1);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_SPIMaster_Init failed (error %d)\n", id_, int(st));
        FT_Close(h);
        return false;
    }
    st = FT4222_SPI_SetDrivingStrength(h, DS_16MA, DS_16MA, DS_16MA);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_SPI_SetDrivingStrength failed (error %d)\n", id_, int(st));
        FT_Close(h);
        return false;
    }
    spi_ = h;
    epdc_log("[%d] iface : spi master inited", id_);
    // One zero word goes out as soon as the handle is kept.
    unsigned short zero = 0;
    writeSpiBuf(&zero, 1);
    return true;
}

bool epdc_interface_ft4222h::initGpio(unsigned locationId) {
    closeGpio();
    FT_HANDLE h = nullptr;
    if (FT_OpenEx(reinterpret_cast<void*>(static_cast<uintptr_t>(locationId)), FT_OPEN_BY_LOCATION, &h) != FT_OK)
        return false;
    FT4222_STATUS st = FT4222_SetSuspendOut(h, 0);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_SetSuspendOut failed (error code %d)", id_, int(st));
        FT_Close(h);
        return false;
    }
    st = FT4222_SetWakeUpInterrupt(h, 0);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_SetWakeUpInterrupt failed (error code %d)", id_, int(st));
        FT_Close(h);
        return false;
    }
    // All four pins are outputs; gpioRead reads back the levels this side drove.
    const int directions[4] = {GPIO_OUTPUT, GPIO_OUTPUT, GPIO_OUTPUT, GPIO_OUTPUT};
    st = FT4222_GPIO_Init(h, directions);
    if (st != FT_OK) {
        epdc_log("[%d] iface : FT4222_GPIO_Init failed (error %d)\n", id_, int(st));
        FT_Close(h);
        return false;
    }
    gpio_ = h;
    epdc_log("[%d] iface : gpio inited, deactivate SPI", id_);
    // Enable high keeps the controller unselected until the reset sequence runs.
    gpioWrite(PIN_SPI_ENA, 1);
    return true;
}

bool epdc_interface_ft4222h::gpioWrite(unsigned pin, int value) {
    if (pin >= PIN_COUNT) return false;
    // Reset low first drops data/command and enable; on release the 250 ms wait comes before
    // enable goes low and data/command high. Only the reset pin's own write decides the result.
    if (pin == PIN_RST && value == 0) {
        FT4222_GPIO_Write(gpio_, PIN_HDC, 0);
        FT4222_GPIO_Write(gpio_, PIN_SPI_ENA, 0);
    }
    bool ok = FT4222_GPIO_Write(gpio_, int(pin), value) == FT_OK;
    if (pin == PIN_RST && value != 0) {
        tTime::sleep(kResetReleaseMs);
        FT4222_GPIO_Write(gpio_, PIN_SPI_ENA, 0);
        FT4222_GPIO_Write(gpio_, PIN_HDC, 1);
    }
    return ok;
}

bool epdc_interface_ft4222h::gpioRead(unsigned pin) {
    if (pin >= PIN_COUNT) return false;
    int level = 0;
    if (FT4222_GPIO_Read(gpio_, int(pin), &level) != FT_OK) return false;
    return level != 0;
}

void epdc_interface_ft4222h::readSpi(unsigned short* word) {
    if (!word) return;
    uint16_t transferred = 0;
    // The two bytes land in the word's storage in the order received.
    FT4222_STATUS st = FT4222_SPIMaster_SingleRead(spi_, reinterpret_cast<uint8_t*>(word), 2, &transferred, 1);
    // A failed read is not reported to the command layer: the controller's
    // status time-outs show a dead link.  It is logged.
    if (st != FT_OK || transferred != 2)
        epdc_log("[%d] iface : FT4222_SPIMaster_SingleRead failed (error %d, %u of 2 bytes)", id_, int(st),
                 unsigned(transferred));
}

void epdc_interface_ft4222h::writeSpiBuf(unsigned short* words, unsigned count) {
    if (!words || count == 0) return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(words);
    // Example: 20000 words are 40000 bytes, sent as 32768 then 7232; a piece never exceeds 32768,
    // so it fits the 16-bit length.
    size_t remaining = size_t(count) * 2;
    size_t failedPieces = 0;
    FT4222_STATUS lastError = FT_OK;
    while (remaining > 0) {
        uint16_t piece = static_cast<uint16_t>(remaining < size_t(MAX_WRITE_PIECE) ? remaining : size_t(MAX_WRITE_PIECE));
        uint16_t transferred = 0;
        FT4222_STATUS st = FT4222_SPIMaster_SingleWrite(spi_, bytes, piece, &transferred, 1);
        // A failed piece does not stop the loop; the rest is still sent, and only the count and
        // last error survive for the single log line.
        if (st != FT_OK || transferred != piece) {
            ++failedPieces;
            lastError = st;
        }
        bytes += piece;
        remaining -= piece;
    }
    if (failedPieces)
        epdc_log("[%d] iface : FT4222_SPIMaster_SingleWrite failed (error %d, %zu piece(s) of %u words)", id_,
                 int(lastError), failedPieces, count);
}
