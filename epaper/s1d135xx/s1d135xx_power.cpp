// Power states, the panel supply, power bypass and temperature.
#include "log_time.h"
#include "s1d135xx_wire.h"

namespace {

// Bit 0x0080 of the power control register; the loops below keep re-reading the register while it
// is set.
constexpr uint16_t kPwrBusy = 0x0080;
constexpr uint16_t kPwrGood = 0x2200;  // bits 13 and 9
// Both limits are in milliseconds and are measured with systime_ms. Each wait starts its own
// clock.
constexpr int64_t kPwrBusyLimitMs = 3000;
constexpr int64_t kPwrGoodLimitMs = 5000;

// Both bits must be set. A value with only 0x0200 or only 0x2000 set counts as not good.
bool powerGood(uint16_t v) { return (v & kPwrGood) == kPwrGood; }

// Read, modify and write the bypass register, then wait for idle.
int bypassWrite(s1d135xx_ctx* ctx, uint16_t value, int own) {
    // Writes value as the whole register. The idle wait afterwards turns a time-out into the
    // caller's own code, after recording the wait's code.
    s1d135xx_write_reg(ctx, S1D135XX_REG_PWR_BYPASS, value);
    return s1d135xx_wait_or(ctx, 1, own);
}

int bypassBit(s1d135xx_ctx* ctx, bool on, uint16_t bit, int own) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_BYPASS);
    // Each bypass bit has an enable bit eight places higher. For example, bit 0x0002 pairs with
    // 0x0200.
    uint16_t enable = uint16_t(bit << 8);
    // The enable bit is set in both cases, and only the low bit follows on. For example, turning
    // 0x0002 off in 0x0302 gives 0x0300, and turning it on in 0x0000 gives 0x0202.
    v = on ? uint16_t(v | enable | bit) : uint16_t((v & ~bit) | enable);
    return bypassWrite(ctx, v, own);
}

// Pause between re-reads of the power control register.
void powerPollPause() {
    // A timing of zero or less still pauses 1 ms, so the polling loops never spin without
    // sleeping.
    int interval = epdc_getTiming(EPDC_TIMING_WAIT_POK_INTERVAL);
    epdc_sleep_ms(interval > 0 ? interval : 1);
}

} // namespace

extern "C" {

// Each state has its own error code. The command goes out only after the controller is idle, and a
// second wait confirms it was taken. A failed wait records the wait's code and returns the state's
// code.
int s1d135xx_set_power_state(s1d135xx_ctx* ctx, int state) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    uint16_t cmd;
    int own;
    switch (state) {
    case S1D135XX_POWER_RUN: cmd = S1D135XX_CMD_RUN; own = EPDC_ERR_SET_POWER_STATE_RUN; break;
    case S1D135XX_POWER_STANDBY: cmd = S1D135XX_CMD_STBY; own = EPDC_ERR_SET_POWER_STATE_STBY; break;
    case S1D135XX_POWER_SLEEP: cmd = S1D135XX_CMD_STBY; own = EPDC_ERR_SET_POWER_STATE_SLEEP; break;
    case S1D135XX_POWER_OFF: cmd = S1D135XX_CMD_OFF; own = EPDC_ERR_SET_POWER_STATE_OFF; break;
    default: return EPDC_ERR_INVALID_POWER_MODE;
    }
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_SET_POWER_STATE);
    if (r) return r;
    s1d135xx_cmd(ctx, cmd, nullptr, 0);
    return s1d135xx_wait_or(ctx, 1, own);
}

// power_state changes only when the whole sequence succeeds. On failure the inner code is recorded
// and the generic EPDC_ERR_SET_POWER is returned.
int epson_epdc_set_power(epdc_ctrl* epdc, int state) {
    if (!epdc) return EPDC_ERR_INVALID_PARAMETER;
    int r = s1d135xx_set_power_state(epdc->data, state);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_SET_POWER;
    }
    epdc->power_state = state;
    return 0;
}

int epson_epdc_setOff_s1d13524(epdc_ctrl* epdc) {
    if (!epdc) return EPDC_ERR_INVALID_PARAMETER;
    // The epdc's own set_power hook takes precedence when present; otherwise the Epson sequence is
    // used.
    int r = epdc->set_power ? epdc->set_power(epdc, S1D135XX_POWER_OFF) : epson_epdc_set_power(epdc, S1D135XX_POWER_OFF);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_S1D13524_SET_OFF;
    }
    return 0;
}

// A null epdc reads as not idle.
bool epson_epdc_is_idle(epdc_ctrl* epdc) { return epdc ? s1d135xx_is_idle(epdc->data) : false; }

int s1d135xx_set_epd_power(s1d135xx_ctx* ctx, bool on) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    // The clock starts before the idle wait, so time spent waiting for idle counts against the
    // 3000 ms busy limit.
    int64_t start = int64_t(systime_ms());
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_EPD_POWER);
    if (r) return r;
    // Switching on and switching off write different values to the same register. The busy bit is
    // then polled until the supply change finishes.
    s1d135xx_write_reg(ctx, S1D135XX_REG_PWR_CTRL, on ? 0x8001 : 0x8002);
    uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_CTRL);
    while (v & kPwrBusy) {
        if (int64_t(systime_ms()) - start > kPwrBusyLimitMs) return EPDC_ERR_POWER_CONTROL_BUSY;
        powerPollPause();
        v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_CTRL);
    }
    // Switching off returns as soon as busy clears. The power-good bits are not checked on this
    // path.
    if (!on) return 0;
    // The clock restarts, so power-good gets its own full 5000 ms after busy has cleared.
    start = int64_t(systime_ms());
    while (!powerGood(v)) {
        if (int64_t(systime_ms()) - start > kPwrGoodLimitMs) return EPDC_ERR_EPD_POWER_ON;
        powerPollPause();
        v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_CTRL);
    }
    return 0;
}

// Polls the power control register after an idle wait. It succeeds when power is good or when busy
// has cleared, and it fails once the timing budget is spent.
int s1d135xx_wait_epd_power_ok(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    // Each round subtracts one interval before its value is judged. With a timeout of 100 and an
    // interval of 10, the budgets 90 down to 10 judge nine reads; the tenth round reaches 0 and
    // returns the error without judging its read.
    int budget = int16_t(epdc_getTiming(EPDC_TIMING_WAIT_POK_TIMEOUT));
    int interval = epdc_getTiming(EPDC_TIMING_WAIT_POK_INTERVAL);
    if (interval < 1) interval = 1;
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_EPD_POWER);
    if (r) return r;
    for (;;) {
        uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_CTRL);
        budget -= interval;
        epdc_sleep_ms(interval);
        if (budget <= 0) return EPDC_ERR_EPD_POWER_ON;
        if (powerGood(v)) return 0;
        if (!(v & kPwrBusy)) return 0;
    }
}

// While busy is set, isOn and isOff both return false. A null ctx also gives false for both.
bool s1d135xx_epd_power_isOn(s1d135xx_ctx* ctx) {
    if (!ctx) return false;
    uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_CTRL);
    return !(v & kPwrBusy) && powerGood(v);
}

bool s1d135xx_epd_power_isOff(s1d135xx_ctx* ctx) {
    if (!ctx) return false;
    uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_CTRL);
    return !(v & kPwrBusy) && !powerGood(v);
}

// Uses bit 0x0002 with enable bit 0x0200.
int s1d135xx_bypass_pwr0(s1d135xx_ctx* ctx, bool on) {
    return bypassBit(ctx, on, 0x0002, EPDC_ERR_S1D135XX_BYPASS_PWR0);
}

// Uses bit 0x0004 with enable bit 0x0400.
int s1d135xx_bypass_pwr1(s1d135xx_ctx* ctx, bool on) {
    return bypassBit(ctx, on, 0x0004, EPDC_ERR_S1D135XX_BYPASS_PWR0);
}

// Uses bit 0x0001 with enable bit 0x0100.
int s1d135xx_bypass_pwrcom(s1d135xx_ctx* ctx, bool on) {
    return bypassBit(ctx, on, 0x0001, EPDC_ERR_S1D135XX_BYPASS_PWRCOM);
}

// Sets pwr0 and com in a single read-modify-write, then waits for idle.
int s1d135xx_bypass(s1d135xx_ctx* ctx, bool pwr0, bool com) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_PWR_BYPASS);
    // 0x0300 always sets both the pwr0 enable (0x0200) and the com enable (0x0100). The next line
    // therefore only chooses com's value bit.
    v = pwr0 ? uint16_t(v | 0x0302) : uint16_t((v & ~0x0002) | 0x0300);
    v = com ? uint16_t(v | 0x0001) : uint16_t(v & ~0x0001);
    return bypassWrite(ctx, v, EPDC_ERR_S1D135XX_BYPASS);
}

// Writes zero without reading first, which clears every bypass and enable bit.
int s1d135xx_disable_bypass(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    return bypassWrite(ctx, 0, EPDC_ERR_S1D135XX_BYPASS_DISABLE);
}

// Internal mode writes 0 and manual mode writes 1 to the temperature configuration register. On
// any error, temp_mode keeps its old value.
int s1d13524_set_temp_mode(epdc_ctrl* epdc, int mode) {
    if (!epdc || !epdc->data) return EPDC_ERR_INVALID_PARAMETER;
    switch (mode) {
    case S1D13524_TEMP_INTERNAL: s1d135xx_write_reg(epdc->data, S1D135XX_REG_TEMP_CONF, 0); break;
    case S1D13524_TEMP_MANUAL: s1d135xx_write_reg(epdc->data, S1D135XX_REG_TEMP_CONF, 1); break;
    case S1D13524_TEMP_EXTERNAL: return EPDC_ERR_UNSUPPORTED_TEMP_MODE;
    default: return EPDC_ERR_INVALID_TEMPERATURE_MODE;
    }
    epdc->temp_mode = mode;
    return 0;
}

int s1d13524_update_temp(epdc_ctrl* epdc) {
    if (!epdc || !epdc->data) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_ctx* ctx = epdc->data;
    // The register is read in every mode, but its value is used only in internal mode, where it is
    // taken as signed. For example, 0xFFFB reads as -5.
    int16_t measured = int16_t(s1d135xx_read_reg(ctx, S1D135XX_REG_TEMP));
    int temperature;
    switch (epdc->temp_mode) {
    case S1D13524_TEMP_MANUAL:
        // Only the low byte is written; for example, -5 becomes 0xFB. ctx->temperature still gets
        // the full manual value.
        s1d135xx_write_reg(ctx, S1D135XX_REG_TEMP, uint16_t(epdc->manual_temp & 0xFF));
        temperature = epdc->manual_temp;
        epdc_log("[%d] s1d13524 : updated temp to %d degC", ctx->port, temperature);
        break;
    case S1D13524_TEMP_INTERNAL: temperature = measured; break;
    case S1D13524_TEMP_EXTERNAL: return EPDC_ERR_INVALID_TEMP_MODE;
    // Any unknown mode stores a temperature of 0 and still reports success.
    default: temperature = 0; break;
    }
    ctx->temperature = temperature;
    return 0;
}

} // extern "C"
