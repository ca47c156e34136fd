/*
 * Declares the two high-voltage PMIC drivers, the VCOM calibration record they share and the GPIO
 * flag rules, all with C linkage. init_hv_pmic sets up the calibration and then the PMIC the
 * hardware information names. Each PMIC driver keeps its bus, address and calibration in its own
 * state record, which its init call must fill before any other call. The MAX17135 state also
 * carries the eight power-sequence timings, which must be stored before max17135_configure writes
 * them.
 */
#pragma once
// High-voltage PMICs (MAX17135, TPS65185), VCOM calibration and the GPIO
// flag check.
#include <stdint.h>

#include "pl_i2c.h"
#include "pl_wflib.h"
#include "s1d135xx.h"

#ifdef __cplusplus
extern "C" {
#endif

// 7-bit bus addresses, shifted left with the read/write bit when sent.
enum { MAX17135_I2C_ADDRESS = 0x48, TPS65185_I2C_ADDRESS = 0x68 };
enum { MAX17135_PROD_ID = 0x4D, TPS65185_VERSION = 0x65 };
// Number of power-sequence timing bytes and registers.
enum { MAX17135_TIMINGS = 8 };

// Filled by vcom_init from the hardware VCOM information and shared by pointer with the PMIC state
// records.
typedef struct vcom_calibration {
    int swing;        // VGPOS - VGNEG
    int swing_ideal;
    int dac_offset;
    int dac_dx;
    int dac_dy;
    int dac_step;
} vcom_calibration;

// Bus, address and chip identity of one MAX17135. The id and revision are filled by
// max17135_configure.
typedef struct max17135_state {
    i2c_bridge* i2c;
    uint8_t i2c_addr;
    uint8_t prod_id;
    uint8_t prod_rev;
    uint8_t timings[MAX17135_TIMINGS];  // power-up 1 to 4, then power-down 1 to 4
    // Set by max17135_configure, not by max17135_init, which clears it.
    const vcom_calibration* cal;
} max17135_state;

typedef struct tps65185_state {
    i2c_bridge* i2c;
    uint8_t i2c_addr;
    const vcom_calibration* cal;
} tps65185_state;

// The PMIC record of a port, used as the kind its hardware information names.
typedef struct hv_pmic_state {
    // Both records are always present. init_hv_pmic fills only the one matching the hardware
    // information.
    max17135_state max17135;
    tps65185_state tps65185;
} hv_pmic_state;

int init_hv_pmic(uint8_t port, epdc_platform* platform, vcom_calibration* calibration);
void vcom_init(vcom_calibration* calibration, const pl_hw_vcom_info* info);
int vcom_calculate(uint8_t port, const vcom_calibration* calibration, int mv);

int max17135_init(i2c_bridge* bridge, uint8_t address, max17135_state* state);
int max17135_configure(uint8_t port, max17135_state* state, const vcom_calibration* calibration);
int max17135_set_vcom_voltage(uint8_t port, max17135_state* state, int mv);
int max17135_set_vcom_register(uint8_t port, max17135_state* state, int value);
int max17135_enable_hv_vcom(max17135_state* state, bool hv, bool vcom);
int max17135_disable(max17135_state* state);
int max17135_temp_enable(max17135_state* state);
int max17135_temp_disable(max17135_state* state);
int max17135_wait_pok(uint8_t port, max17135_state* state);
int max17135_temperature_measure(uint8_t port, max17135_state* state, short* measured);

int tps65185_init(tps65185_state* state, i2c_bridge* bridge, uint8_t address, const vcom_calibration* calibration);
int tps65185_set_vcom_voltage(uint8_t port, tps65185_state* state, int mv);
int tps65185_enable(void);
int tps65185_disable(void);
int tps65185_temperature_measure(tps65185_state* state, short* measured);

// GPIO configuration word bits.
enum {
    // One bit per property. pl_gpio_check_flags rejects a word whose bits conflict.
    PL_GPIO_INPUT = 0x001,
    PL_GPIO_PU = 0x002,
    PL_GPIO_PD = 0x004,
    PL_GPIO_INTERRUPT = 0x008,
    PL_GPIO_INT_RISING = 0x010,
    PL_GPIO_INT_FALLING = 0x020,
    PL_GPIO_OUTPUT = 0x040,
    PL_GPIO_INIT_H = 0x080,
    PL_GPIO_INIT_L = 0x100,
    PL_GPIO_DRIVE_FULL = 0x200,
    PL_GPIO_DRIVE_HALF = 0x400,
    // Special needs no further bits and is not checked against the others.
    PL_GPIO_SPECIAL = 0x800
};
int pl_gpio_check_flags(uint16_t flags);

#ifdef __cplusplus
}
#endif
