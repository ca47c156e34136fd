/*
 * Declares the I2C bridge: a pair of transfer functions and the controller that carries them out,
 * filled by epson_i2c_init. Register helpers and the PMIC drivers call through the bridge. The
 * transfer flags let a caller split a transfer by skipping the start and address phase, the final
 * stop, or both.
 */
#pragma once
// I2C through the Epson controller's I2C master, and register access on top.
#include <stdint.h>

#include "s1d135xx.h"

#ifdef __cplusplus
extern "C" {
#endif

// Transfer flags.
enum { PL_I2C_NO_STOP = 0x01, PL_I2C_NO_START = 0x02 };

typedef struct i2c_bridge i2c_bridge;
// Filled by epson_i2c_init. The transfer functions refuse a bridge without a controller.
struct i2c_bridge {
    // The flags take PL_I2C_NO_STOP and PL_I2C_NO_START. Both functions return 0 on success.
    int (*read)(i2c_bridge* bridge, uint8_t address, uint8_t* data, int length, unsigned flags);
    int (*write)(i2c_bridge* bridge, uint8_t address, const uint8_t* data, int length, unsigned flags);
    // Not set by epson_i2c_init.
    void* unused;
    s1d135xx_ctx* ctx;  // controller that performs the transfers
};

int epson_i2c_init(s1d135xx_ctx* ctx, i2c_bridge* bridge);
int epson_s1d135xx_i2c_read(i2c_bridge* bridge, uint8_t address, uint8_t* data, int length, unsigned flags);
int epson_s1d135xx_i2c_write(i2c_bridge* bridge, uint8_t address, const uint8_t* data, int length, unsigned flags);

int pl_i2c_reg_read_8(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint8_t* value);
int pl_i2c_reg_write_8(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint8_t value);
int pl_i2c_reg_read_16be(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint16_t* value);
int pl_i2c_reg_write_16be(i2c_bridge* bridge, uint8_t address, uint8_t reg, uint16_t value);

#ifdef __cplusplus
}
#endif
