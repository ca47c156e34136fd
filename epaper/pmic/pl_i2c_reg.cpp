// 8- and 16-bit register access over an I2C bridge.
#include "epdc_common.h"
#include "pl_i2c.h"

extern "C" {

// Reads and writes chip registers through the bridge's write and read callbacks. A read first
// writes the register number flagged PL_I2C_NO_STOP, then reads the value. A write sends the
// register number and the value bytes in one transfer. The 16-bit forms send and assemble the high
// byte first, so 0x1234 goes out as 0x12 then 0x34. Only the 8-bit read records a failed register
// write with epdc_addError; the 16-bit read reports any failure as -1.
int pl_i2c_reg_read_8(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint8_t* value) {
    if (!bridge || !value) return EPDC_ERR_INVALID_PARAMETER;
    int r = bridge->write(bridge, address, &reg, 1, PL_I2C_NO_STOP);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_I2C_WRITE;
    }
    return bridge->read(bridge, address, value, 1, 0);
}

int pl_i2c_reg_write_8(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint8_t value) {
    if (!bridge) return EPDC_ERR_INVALID_PARAMETER;
    const uint8_t data[2] = {reg, value};
    return bridge->write(bridge, address, data, 2, 0);
}

int pl_i2c_reg_read_16be(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint16_t* value) {
    if (!bridge || !value) return -1;
    uint8_t data[2];
    if (bridge->write(bridge, address, &reg, 1, PL_I2C_NO_STOP)) return -1;
    if (bridge->read(bridge, address, data, 2, 0)) return -1;
    *value = uint16_t((data[0] << 8) | data[1]);
    return 0;
}

int pl_i2c_reg_write_16be(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint16_t value) {
    if (!bridge) return EPDC_ERR_INVALID_PARAMETER;
    const uint8_t data[3] = {reg, uint8_t(value >> 8), uint8_t(value & 0xFF)};
    return bridge->write(bridge, address, data, 3, 0);
}

} // extern "C"
