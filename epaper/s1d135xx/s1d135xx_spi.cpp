// The controller's own SPI master, through which the panel's serial flash
// is read.
#include "log_time.h"
#include "s1d135xx_wire.h"

namespace {
// Bit 0x0008 of the SPI status register. A null ctx never counts as busy.
constexpr uint16_t kSpiBusy = 0x0008;
constexpr int kSpiPollMs = 10;
// Sent as the first byte of the read header, ahead of the three address bytes.
constexpr uint8_t kFlashRead = 0x03;
} // namespace

extern "C" {

// The controller must be idle before the control word is written. The divider sits from bit 1
// upward, so a divider of 2 gives 0x8000 | 0x0004 | 0x0039 = 0x803D. Any failure is recorded and
// reduced to EPDC_ERR_SPI_INIT.
int s1d135xx_spi_init(s1d135xx_ctx* ctx, uint16_t divider) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    int r = s1d135xx_wait_idle(ctx);
    if (r == 0) {
        s1d135xx_write_reg(ctx, S1D135XX_REG_SPI_CTRL, uint16_t(0x8000 | (divider << 1) | 0x0039));
        r = s1d135xx_spi_waitIdle(ctx);
    }
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_SPI_INIT;
    }
    return 0;
}

void s1d135xx_spi_chipSelect(s1d135xx_ctx* ctx, bool on) {
    if (ctx) s1d135xx_write_reg(ctx, S1D135XX_REG_SPI_CS, on ? 1 : 0);
}

bool s1d135xx_spi_busy(s1d135xx_ctx* ctx) {
    return ctx && (s1d135xx_read_reg(ctx, S1D135XX_REG_SPI_STATUS) & kSpiBusy) != 0;
}

// Checks before each sleep, so the status is always read at least once. With a timeout of 100
// there are up to 11 checks over about 100 ms.
int s1d135xx_spi_waitIdle(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    int budget = epdc_getTiming(EPDC_TIMING_HOST_SPI_TIMEOUT);
    for (;;) {
        if (!s1d135xx_spi_busy(ctx)) return 0;
        if (budget <= 0) break;
        epdc_sleep_ms(kSpiPollMs);
        budget -= kSpiPollMs;
    }
    epdc_log("[%d] s1d135xx : SPI: busy", ctx->port);
    return EPDC_ERR_SPI_BUSY;
}

int s1d135xx_spi_read(uint16_t divider, s1d135xx_ctx* ctx, uint32_t address, uint8_t* buffer, size_t length) {
    // A null buffer is accepted only with zero length; the read then sends just the header.
    if (!ctx || (!buffer && length)) return EPDC_ERR_INVALID_PARAMETER;
    int r = s1d135xx_spi_init(ctx, divider);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_SPI_READ;
    }
    s1d135xx_spi_chipSelect(ctx, true);
    // Each header word carries 0x0100 plus one byte: first the read opcode, then the 24-bit
    // address high byte first. Address 0x012345 gives 0x0103, 0x0101, 0x0123 and 0x0145.
    const uint16_t header[4] = {uint16_t(0x0100 | kFlashRead), uint16_t(0x0100 | ((address >> 16) & 0xFF)),
                                uint16_t(0x0100 | ((address >> 8) & 0xFF)), uint16_t(0x0100 | (address & 0xFF))};
    for (uint16_t w : header) {
        s1d135xx_write_reg(ctx, S1D135XX_REG_SPI_WRITE_DATA, w);
        r = s1d135xx_spi_waitIdle(ctx);
        if (r) break;
    }
    // Writing a zero word clocks in one byte, which is read from the low byte of the read-data
    // register. The loop stops at the first wait failure and leaves the remaining bytes unwritten.
    for (size_t i = 0; r == 0 && i < length; ++i) {
        s1d135xx_write_reg(ctx, S1D135XX_REG_SPI_WRITE_DATA, 0);
        r = s1d135xx_spi_waitIdle(ctx);
        if (r == 0) buffer[i] = uint8_t(s1d135xx_read_reg(ctx, S1D135XX_REG_SPI_READ_DATA) & 0xFF);
    }
    // Chip select is released on failure as well as on success.
    s1d135xx_spi_chipSelect(ctx, false);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_SPI_READ;
    }
    return 0;
}

} // extern "C"
