// TPS65185 high-voltage PMIC: set-up, VCOM and temperature.
#include "log_time.h"
#include "pl_hv_pmic.h"

namespace {

// Brings up a TPS65185 high-voltage supply over I2C and drives its VCOM and temperature registers
// through the 8-bit register helpers. tps65185_init fills the caller's state with the bridge,
// address and calibration, checks the revision register, then writes the set-up table in order.
// The other calls read that state, so init must run first. VCOM millivolts pass through the
// calibration into a 9-bit DAC value split over two registers. A temperature read starts a
// conversion and polls its busy bit within a time budget.
enum : uint8_t { kTpsTemp = 0x00, kTpsVcom1 = 0x03, kTpsVcom2 = 0x04, kTpsTmst1 = 0x0D, kTpsRevId = 0x10 };
// kConvStart is written to TMST1 to begin a conversion; kConvBusy is the TMST1 bit polled until
// the conversion has finished.
constexpr uint8_t kConvStart = 0x80, kConvBusy = 0x20;
constexpr int kDefaultTemperature = 20;

// Register values written at set-up, in order.
const uint8_t kSetup[][2] = {
    {0x01, 0x00}, {0x02, 0x03}, {0x03, 0x00}, {0x04, 0x00}, {0x05, 0x00}, {0x06, 0x00},
    {0x09, 0x78}, {0x0A, 0x00}, {0x0B, 0x00}, {0x0C, 0x00}, {0x0D, 0x00}, {0x0E, 0x78},
};

} // namespace

extern "C" {

int tps65185_init(tps65185_state* s, i2c_bridge* bridge, uint8_t address, const vcom_calibration* calibration) {
    if (!s || !bridge) return -1;
    s->i2c = bridge;
    s->i2c_addr = address;
    s->cal = calibration;
    uint8_t version = 0;
    // The revision byte is printed as three fields: bits 7-6, bits 5-4 and bits 3-0. Set-up stops
    // at the first register that fails to read or write.
    if (pl_i2c_reg_read_8(bridge, address, kTpsRevId, &version)) return -1;
    epdc_log("tps65185 : Version: %d.%d.%d", (version >> 6) & 3, (version >> 4) & 3, version & 0x0F);
    if (version != TPS65185_VERSION) {
        epdc_log("tps65185 : Wrong version: 0x%02X instead of 0x%02X", unsigned(version), unsigned(TPS65185_VERSION));
        return -1;
    }
    for (const auto& pair : kSetup)
        if (pl_i2c_reg_write_8(bridge, address, pair[0], pair[1])) return -1;
    return 0;
}

int tps65185_set_vcom_voltage(uint8_t port, tps65185_state* s, int mv) {
    if (!s) return -1;
    int dac = vcom_calculate(port, s->cal, mv);
    // The DAC is 9 bits wide. A value of 300 becomes 0x2C in VCOM1 and 1 in VCOM2.
    if (dac < 0) dac = 0;
    if (dac > 511) dac = 511;
    if (pl_i2c_reg_write_8(s->i2c, s->i2c_addr, kTpsVcom1, uint8_t(dac & 0xFF))) return -1;
    return pl_i2c_reg_write_8(s->i2c, s->i2c_addr, kTpsVcom2, uint8_t(dac >> 8));
}

int tps65185_enable(void) { return -1; }

int tps65185_disable(void) { return -1; }

int tps65185_temperature_measure(tps65185_state* s, short* measured) {
    if (!s || !measured) return -1;
    if (pl_i2c_reg_write_8(s->i2c, s->i2c_addr, kTpsTmst1, kConvStart)) return -1;
    // A chip that never finishes its conversion must not hang the caller.
    int interval = epdc_getTiming(EPDC_TIMING_PMIC_POK_INTERVAL);
    int budget = epdc_getTiming(EPDC_TIMING_PMIC_POK_TIMEOUT);
    // An interval below 1 would never use up the budget. If the budget starts at 0 or less, one
    // busy read is enough to time out.
    if (interval < 1) interval = 1;
    for (;;) {
        uint8_t v = 0;
        if (pl_i2c_reg_read_8(s->i2c, s->i2c_addr, kTpsTmst1, &v)) return -1;
        if (!(v & kConvBusy)) break;
        if (budget <= 0) {
            epdc_log("tps65185 : temperature conversion timeout");
            return -1;
        }
        epdc_sleep_ms(interval);
        budget -= interval;
    }
    uint8_t raw = 0;
    int t;
    if (pl_i2c_reg_read_8(s->i2c, s->i2c_addr, kTpsTemp, &raw)) {
        t = kDefaultTemperature;
        epdc_log("tps65185 : Warning: using default temperature %d", t);
    } else {
        // The register holds a signed byte, so 0xF6 reads as -10. A failed read still returns
        // success, with the default of 20.
        t = int8_t(raw);
    }
    *measured = short(t);
    return 0;
}

} // extern "C"
