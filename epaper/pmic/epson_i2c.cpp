// I2C through the Epson controller's I2C master registers.
#include "epdc_common.h"
#include "pl_i2c.h"

namespace {

// Commands of the I2C master.
constexpr uint16_t kCmdStartAddress = 0x31;
// Command words for the I2C master. The "stop" variants end the transfer after their byte.
constexpr uint16_t kCmdWrite = 0x01;
constexpr uint16_t kCmdWriteStop = 0x11;
constexpr uint16_t kCmdRead = 0x03;
constexpr uint16_t kCmdReadStop = 0x17;
constexpr uint16_t kStatusBusy = 0x0001, kStatusNak = 0x0002, kStatusError = 0x0040;
// Status reads before a poll timeout. The loop does not sleep, so the wait depends only on
// register read speed.
constexpr unsigned kStatusPolls = 65534;

// Skips busy reads, then checks the error bit before NAK. NAK counts only when checkNak is set;
// reads pass false, writes and addresses pass true.
int waitStatus(s1d135xx_ctx* ctx, bool checkNak) {
    for (unsigned i = 0; i < kStatusPolls; ++i) {
        uint16_t status = s1d135xx_read_reg(ctx, S1D135XX_REG_I2C_STATUS);
        if (status & kStatusBusy) continue;
        if (status & kStatusError) return EPDC_ERR_I2C_ERROR;
        if (checkNak && (status & kStatusNak)) return EPDC_ERR_I2C_NAK;
        return 0;
    }
    return EPDC_ERR_I2C_POLL_TIMEOUT;
}

int command(s1d135xx_ctx* ctx, uint16_t cmd, bool checkNak) {
    s1d135xx_write_reg(ctx, S1D135XX_REG_I2C_CMD, cmd);
    return waitStatus(ctx, checkNak);
}

// Sends the 7-bit address shifted left with the read bit at bit 0. For example, 0x48 becomes 0x90
// for a write and 0x91 for a read.
int sendAddress(s1d135xx_ctx* ctx, uint8_t address, bool read) {
    s1d135xx_write_reg(ctx, S1D135XX_REG_I2C_WRITE_DATA, uint16_t((address << 1) | (read ? 1 : 0)));
    int r = command(ctx, kCmdStartAddress, true);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_S1D135XX_I2C_SEND_ADDR;
    }
    return 0;
}

} // namespace

extern "C" {

// Makes the bridge route its read and write calls through this controller's I2C master. The unused
// field is left as it was.
int epson_i2c_init(s1d135xx_ctx* ctx, i2c_bridge* bridge) {
    if (!bridge) return EPDC_ERR_INVALID_PARAMETER;
    bridge->read = epson_s1d135xx_i2c_read;
    bridge->write = epson_s1d135xx_i2c_write;
    bridge->ctx = ctx;
    return 0;
}

// With PL_I2C_NO_START the address phase is skipped, so the bytes continue an earlier transfer.
// Only the last byte carries a stop, and not even that one when PL_I2C_NO_STOP is set. A length of
// zero or less sends just the address.
int epson_s1d135xx_i2c_write(i2c_bridge* bridge, uint8_t address, const uint8_t* data, int length, unsigned flags) {
    if (!bridge || !bridge->ctx || (!data && length > 0)) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_ctx* ctx = bridge->ctx;
    if (!(flags & PL_I2C_NO_START)) {
        int r = sendAddress(ctx, address, false);
        if (r) {
            epdc_addError(r);
            return EPDC_ERR_S1D135XX_I2C_SEND_ADDR;
        }
    }
    for (int i = 0; i < length; ++i) {
        bool last = i == length - 1;
        s1d135xx_write_reg(ctx, S1D135XX_REG_I2C_WRITE_DATA, data[i]);
        // An address failure is recorded twice: once inside sendAddress and once here.
        int r = command(ctx, (last && !(flags & PL_I2C_NO_STOP)) ? kCmdWriteStop : kCmdWrite, true);
        if (r) {
            epdc_addError(r);
            return EPDC_ERR_S1D135XX_I2C_POLL;
        }
    }
    return 0;
}

// Each byte is clocked in by a command and then read from the read-data register, keeping its low
// 8 bits. A failure stops the transfer with the bytes read so far already stored in data.
int epson_s1d135xx_i2c_read(i2c_bridge* bridge, uint8_t address, uint8_t* data, int length, unsigned flags) {
    if (!bridge || !bridge->ctx || (!data && length > 0)) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_ctx* ctx = bridge->ctx;
    if (!(flags & PL_I2C_NO_START)) {
        int r = sendAddress(ctx, address, true);
        if (r) {
            epdc_addError(r);
            return EPDC_ERR_S1D135XX_I2C_READ;
        }
    }
    for (int i = 0; i < length; ++i) {
        bool stopAfter = i == length - 1 && !(flags & PL_I2C_NO_STOP);
        int r = command(ctx, stopAfter ? kCmdReadStop : kCmdRead, false);
        if (r) {
            epdc_addError(r);
            return EPDC_ERR_S1D135XX_I2C_POLL;
        }
        data[i] = uint8_t(s1d135xx_read_reg(ctx, S1D135XX_REG_I2C_READ_DATA) & 0xFF);
    }
    return 0;
}

} // extern "C"
