// MAX17135 high-voltage PMIC: identification, power sequence timings, VCOM,
// outputs, power good and temperature.
#include "log_time.h"
#include "pl_hv_pmic.h"

namespace {

// MAX17135 register addresses. The eight timing registers start at kRegTiming1 and run
// consecutively.
enum : uint8_t {
    kRegTemp = 0x00,
    kRegTempConfig = 0x01,
    kRegStatus = 0x05,
    kRegProdRev = 0x06,
    kRegProdId = 0x07,
    kRegDvr = 0x08,
    kRegEnable = 0x09,
    kRegFault = 0x0A,
    kRegTiming1 = 0x10
};
// Enable register bits for high voltage and VCOM. Power good is read from bit 7 of the fault
// register.
constexpr uint8_t kEnableHv = 0x01, kEnableVcom = 0x02, kPowerGood = 0x80;
// VCOM range accepted without clamping. Values below it go to DAC 0 and values above it go to DAC
// 255.
constexpr int kVcomMinMv = 486, kVcomMaxMv = 3054;
// Temperature reading that means no valid measurement.
constexpr uint16_t kNoTemperature = 0x7FC0;

// Both helpers use the bridge and address stored by max17135_init, so that must run first.
int readReg(max17135_state* s, uint8_t reg, uint8_t* value) { return pl_i2c_reg_read_8(s->i2c, s->i2c_addr, reg, value); }
int writeReg(max17135_state* s, uint8_t reg, uint8_t value) { return pl_i2c_reg_write_8(s->i2c, s->i2c_addr, reg, value); }

} // namespace

extern "C" {

// Clears the calibration pointer; max17135_configure sets it.
int max17135_init(i2c_bridge* bridge, uint8_t address, max17135_state* state) {
    if (!bridge || !state) return EPDC_ERR_INVALID_PARAMETER;
    state->i2c = bridge;
    state->i2c_addr = address;
    state->cal = nullptr;
    return 0;
}

// Reads revision and product id, and refuses any chip whose id is not MAX17135_PROD_ID. Then it
// writes all eight timings from the state.
int max17135_configure(uint8_t port, max17135_state* s, const vcom_calibration* calibration) {
    if (!s) return EPDC_ERR_INVALID_PARAMETER;
    s->cal = calibration;
    int r = readReg(s, kRegProdRev, &s->prod_rev);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_PMIC_READ_PROD_REV;
    }
    r = readReg(s, kRegProdId, &s->prod_id);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_PMIC_READ_PROD_ID;
    }
    if (s->prod_id != MAX17135_PROD_ID) {
        epdc_log("[%d] max17135 : bad product id: 0x%02x", port, unsigned(s->prod_id));
        return EPDC_ERR_MAX17135_INVALID_PRODUCT_ID;
    }
    const uint8_t* t = s->timings;
    epdc_log("[%d] max17135 : timings on: %d, %d, %d, %d; off: %d, %d, %d, %d", port, t[0], t[1], t[2], t[3], t[4],
             t[5], t[6], t[7]);
    bool mismatch = false;
    // For each timing register it reads, writes, then reads back. The first read's value is
    // overwritten, so it only checks that the register can be reached.
    for (unsigned i = 0; i < MAX17135_TIMINGS; ++i) {
        uint8_t reg = uint8_t(kRegTiming1 + i);
        uint8_t value = 0;
        if ((r = readReg(s, reg, &value)) != 0) {
            epdc_addError(r);
            epdc_addError(EPDC_ERR_PMIC_REG_READ_8);
            return EPDC_ERR_MAX17135_LOAD_TIMINGS;
        }
        if ((r = writeReg(s, reg, t[i])) != 0) {
            epdc_addError(r);
            epdc_addError(EPDC_ERR_PMIC_REG_WRITE_8);
            return EPDC_ERR_MAX17135_LOAD_TIMINGS;
        }
        if ((r = readReg(s, reg, &value)) != 0) {
            epdc_addError(r);
            epdc_addError(EPDC_ERR_PMIC_REG_READ_8);
            return EPDC_ERR_MAX17135_LOAD_TIMINGS;
        }
        // A mismatch is logged and the loop carries on, so every register is still written. The
        // error is returned once at the end.
        if (value != t[i]) {
            epdc_log("[%d] max17135 : timing comparisson error [%u]: is: 0x%02x, should be: 0x%02x", port, i,
                     unsigned(value), unsigned(t[i]));
            mismatch = true;
        }
    }
    // A PMIC that does not hold its power sequence would switch the panel
    // voltages in the wrong order.
    return mismatch ? EPDC_ERR_MAX17135_COMPARE_TIMINGS : 0;
}

// Example: 2800 mV gives (2800 - 495) / 10 = 230 = 0xE6. Integer division truncates toward zero,
// so the limits 486 and 3054 give 0 and 255.
int max17135_set_vcom_voltage(uint8_t port, max17135_state* s, int mv) {
    if (!s) return EPDC_ERR_INVALID_PARAMETER;
    int dac;
    if (mv < kVcomMinMv) {
        dac = 0;
        epdc_log("[%d] max17135 : warning: vcom out of bounds %d < min (%d)", port, mv, kVcomMinMv);
    } else if (mv > kVcomMaxMv) {
        dac = 255;
        epdc_log("[%d] max17135 : warning: vcom out of bounds %d > max (%d)", port, mv, kVcomMaxMv);
    } else {
        dac = (mv - 495) / 10;
    }
    epdc_log("[%d] max17135 : vcom scaled %d mV, dac value 0x%02x", port, mv, unsigned(dac));
    return max17135_set_vcom_register(port, s, dac);
}

// The value is cut to 8 bits, written, then read back. An I2C failure and a read-back mismatch
// both return the same error, but only the I2C failure is also recorded.
int max17135_set_vcom_register(uint8_t port, max17135_state* s, int value) {
    if (!s) return EPDC_ERR_INVALID_PARAMETER;
    uint8_t wanted = uint8_t(value);
    int r = writeReg(s, kRegDvr, wanted);
    uint8_t readBack = 0;
    if (r == 0) r = readReg(s, kRegDvr, &readBack);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_MAX17135_SET_VCOM_REGISTER;
    }
    if (readBack != wanted) {
        epdc_log("[%d] max17135 : vcom comparisson error: is in pmic: %02x, should be: %02x", port,
                 unsigned(readBack), unsigned(wanted));
        return EPDC_ERR_MAX17135_SET_VCOM_REGISTER;
    }
    return 0;
}

// Read-modify-write: only the HV and VCOM bits change, and any other enable bits keep their state.
int max17135_enable_hv_vcom(max17135_state* s, bool hv, bool vcom) {
    if (!s) return EPDC_ERR_INVALID_PARAMETER;
    uint8_t v = 0;
    int r = readReg(s, kRegEnable, &v);
    if (r) {  // writing guessed bits could switch outputs nobody asked for
        epdc_addError(r);
        return EPDC_ERR_MAX17135_ENABLE;
    }
    v = hv ? uint8_t(v | kEnableHv) : uint8_t(v & ~kEnableHv);
    v = vcom ? uint8_t(v | kEnableVcom) : uint8_t(v & ~kEnableVcom);
    r = writeReg(s, kRegEnable, v);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_MAX17135_ENABLE;
    }
    return 0;
}

// Writes zero, clearing every enable bit at once.
int max17135_disable(max17135_state* s) {
    if (!s) return EPDC_ERR_INVALID_PARAMETER;
    int r = writeReg(s, kRegEnable, 0);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_MAX17135_DISABLE;
    }
    return 0;
}

// Writing 0 enables the sensor and writing 1 disables it.
int max17135_temp_enable(max17135_state* s) {
    return s ? writeReg(s, kRegTempConfig, 0) : EPDC_ERR_INVALID_PARAMETER;
}

int max17135_temp_disable(max17135_state* s) {
    return s ? writeReg(s, kRegTempConfig, 1) : EPDC_ERR_INVALID_PARAMETER;
}

// Sleeps before each fault read and takes the interval from the budget. Example: interval 5,
// budget 12 gives reads after about 5, 10 and 15 ms. The third read is final because 5 >= 2
// remains. An interval below 1 is raised to 1.
int max17135_wait_pok(uint8_t port, max17135_state* s) {
    int interval = epdc_getTiming(EPDC_TIMING_PMIC_POK_INTERVAL);
    int budget = epdc_getTiming(EPDC_TIMING_PMIC_POK_TIMEOUT);
    if (!s) return EPDC_ERR_INVALID_PARAMETER;
    if (interval < 1) interval = 1;
    for (;;) {
        epdc_sleep_ms(interval);
        uint8_t fault = 0;
        int r = readReg(s, kRegFault, &fault);
        if (r) {
            epdc_log("[%d] max17135 : Failed to read HVPMIC POK", port);
            epdc_addError(r);
            return EPDC_ERR_PMIC_READ_FAULT;
        }
        if (interval >= budget) {
            if (fault & kPowerGood) return 0;
            epdc_log("[%d] max17135 : POK timeout", port);
            return EPDC_ERR_PMIC_POK_TIMEOUT;
        }
        budget -= interval;
        if (fault & kPowerGood) return 0;
    }
}

// Takes whole degrees from the signed upper byte of the big-endian reading. For example, 0x1980
// gives 25 and 0xFF00 gives -1. With no valid reading it stores 20 and returns -1. Sensor status
// bits are only logged.
int max17135_temperature_measure(uint8_t port, max17135_state* s, short* measured) {
    if (!s || !measured) return -1;
    uint8_t status = 0;
    uint16_t raw = 0;
    if (readReg(s, kRegStatus, &status)) return -1;
    if (pl_i2c_reg_read_16be(s->i2c, s->i2c_addr, kRegTemp, &raw)) return -1;
    if (status & 0x06) epdc_log("[%d] max17135 : Temperature sensor error: 0x%02x", port, unsigned(status));
    short t = raw == kNoTemperature ? short(20) : short(int16_t(raw) >> 8);
    *measured = t;
    epdc_log("[%d] max17135 : Temperature: %d", port, int(t));
    return raw == kNoTemperature ? -1 : 0;
}

} // extern "C"
