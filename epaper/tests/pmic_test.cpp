// I2C through the controller, the MAX17135 and TPS65185 PMICs, VCOM maths
// and the GPIO flag check, against simulated devices on the controller's bus.
#include "epdc_sim_i2c.h"
#include "pl_hv_pmic.h"
#include "sim_fixture.h"

using namespace inkpanel_test;
using epdcsim::WireEvent;

namespace {

class PmicTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // Sets up `bridge` so that its read and write calls go through the controller port. It has
        // to run before any bridge transfer and before `max17135_init` takes the bridge.
        epson_i2c_init(&port.ctx, &bridge);
        // The number given to each simulated chip is the temperature it reports:
        // `Max17135Temperature` expects 25 and the TPS65185 test expects -7. The 16-bit read of
        // MAX17135 register 0x00 also returns 25 in its high byte.
        max = std::make_shared<epdcsim::Max17135>(25);
        tps = std::make_shared<epdcsim::Tps65185>(-7);
        board->attachI2c(MAX17135_I2C_ADDRESS, max);
        board->attachI2c(TPS65185_I2C_ADDRESS, tps);
        max17135_init(&bridge, MAX17135_I2C_ADDRESS, &pmic.max17135);
        const uint8_t timings[8] = {12, 7, 2, 23, 2, 14, 12, 7};
        // The timings are copied in after `max17135_init`. `Max17135Configure` expects the eight
        // bytes in registers 0x10 to 0x17, and logs them as the four "on" values then the four
        // "off" values.
        memcpy(pmic.max17135.timings, timings, 8);
    }

    // Values the host wrote to a controller register, in order.
    std::vector<uint16_t> writesTo(uint16_t reg) {
        std::vector<uint16_t> values;
        std::vector<WireEvent> w = words();
        // Looks for triples made of the command word 0x0011, the register address, and the value
        // written. `i + 2 < w.size()` keeps `w[i + 2]` in range. A command with fewer than two
        // words after it is ignored.
        for (size_t i = 0; i + 2 < w.size(); ++i)
            if (w[i].kind == WireEvent::Command && w[i].word == 0x0011 && w[i + 1].word == reg)
                values.push_back(w[i + 2].word);
        return values;
    }

    // The calibration derives its numbers from these points. dac_dx = 189 - 63 = 126. dac_dy =
    // 9800 - 4586 = 5214. dac_step = 5214 / 126 = 41 after truncation. dac_offset = 4586 - 63 *
    // 5214 / 126 = 4586 - 2607 = 1979. The last field is the swing, 47000.
    static pl_hw_vcom_info calibrationPoints() { return pl_hw_vcom_info{63, 4586, 189, 9800, 27000, -20000, 47000}; }

    i2c_bridge bridge{};
    hv_pmic_state pmic{};
    std::shared_ptr<epdcsim::Max17135> max;
    std::shared_ptr<epdcsim::Tps65185> tps;
};

TEST_F(PmicTest, ReadOfThreeBytesSendsItsCommands) {
    uint8_t data[3];
    board->setTracing(true);
    // Reading three bytes takes four command words. Writing two bytes takes three. Writing one
    // byte with `PL_I2C_NO_STOP` takes only two, so no final word is sent.
    ASSERT_EQ(bridge.read(&bridge, MAX17135_I2C_ADDRESS, data, 3, 0), 0);
    EXPECT_EQ(writesTo(S1D135XX_REG_I2C_CMD), (std::vector<uint16_t>{0x31, 0x03, 0x03, 0x17}));
    EXPECT_EQ(writesTo(S1D135XX_REG_I2C_WRITE_DATA), (std::vector<uint16_t>{0x91}));
    // The trace is cleared between transfers so that `writesTo` sees only the words of the next
    // one.
    board->clearTrace();
    const uint8_t bytes[2] = {0x09, 0x01};
    ASSERT_EQ(bridge.write(&bridge, MAX17135_I2C_ADDRESS, bytes, 2, 0), 0);
    EXPECT_EQ(writesTo(S1D135XX_REG_I2C_CMD), (std::vector<uint16_t>{0x31, 0x01, 0x11}));
    board->clearTrace();
    ASSERT_EQ(bridge.write(&bridge, MAX17135_I2C_ADDRESS, bytes, 1, PL_I2C_NO_STOP), 0);
    EXPECT_EQ(writesTo(S1D135XX_REG_I2C_CMD), (std::vector<uint16_t>{0x31, 0x01}));
}

TEST_F(PmicTest, RegisterAccessAndNak) {
    uint8_t v = 0;
    ASSERT_EQ(pl_i2c_reg_read_8(&bridge, MAX17135_I2C_ADDRESS, 0x07, &v), 0);
    // 0x4D is the product id that `Max17135Configure` also expects in `prod_id`.
    EXPECT_EQ(v, 0x4D);
    uint16_t t = 0;
    ASSERT_EQ(pl_i2c_reg_read_16be(&bridge, MAX17135_I2C_ADDRESS, 0x00, &t), 0);
    EXPECT_EQ(t, 25 * 256);
    EXPECT_EQ(pl_i2c_reg_write_8(&bridge, TPS65185_I2C_ADDRESS, 0x03, 0x42), 0);
    EXPECT_EQ(tps->reg(0x03), 0x42);
    // A 16-bit big-endian write puts the high byte 0x12 at register 0x03 and the low byte 0x34 at
    // register 0x04.
    EXPECT_EQ(pl_i2c_reg_write_16be(&bridge, TPS65185_I2C_ADDRESS, 0x03, 0x1234), 0);
    EXPECT_EQ(tps->reg(0x03), 0x12);
    EXPECT_EQ(tps->reg(0x04), 0x34);
    // Nothing answers at address 0x22. The 8-bit read returns 57 and records errors 56, 95, 95.
    // The 16-bit read of the same address returns -1.
    EXPECT_EQ(pl_i2c_reg_read_8(&bridge, 0x22, 0x00, &v), 57);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{56, 95, 95}));
    EXPECT_EQ(pl_i2c_reg_read_16be(&bridge, 0x22, 0x00, &t), -1);
}

TEST_F(PmicTest, StuckI2cMasterTimesOut) {
    epdcsim::Faults f;
    f.i2cStuck = true;
    board->setFaults(f);
    uint8_t v;
    // With the master stuck, the read gives up with 93 and records errors 54 then 95.
    EXPECT_EQ(bridge.read(&bridge, MAX17135_I2C_ADDRESS, &v, 1, 0), 93);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{54, 95}));
}

TEST_F(PmicTest, Max17135VcomRange) {
    struct Case {
        int mv;
        uint8_t dac;
        const char* warning;
    } cases[] = {
        {486, 0, nullptr}, {485, 0, "< min"}, {3054, 255, nullptr}, {3055, 255, "> max"}, {2500, 200, nullptr},
    };
    for (const Case& c : cases) {
        logLines().clear();
        // Register 0x08 is preset to a value no case expects, so a missing write shows as a
        // mismatch.
        max->setReg(0x08, 0x77);
        EXPECT_EQ(max17135_set_vcom_voltage(0, &pmic.max17135, c.mv), 0) << c.mv;
        EXPECT_EQ(max->reg(0x08), c.dac) << c.mv;
        EXPECT_EQ(countLines("warning: vcom out of bounds"), c.warning ? 1u : 0u) << c.mv;
        if (c.warning) {
            EXPECT_EQ(countLines(c.warning), 1u);
        }
    }
    // This check still finds the 2500 mV line only because 2500 is the last case. Each pass clears
    // the log first.
    EXPECT_EQ(countLines("[0] max17135 : vcom scaled 2500 mV, dac value 0xc8"), 1u);
}

TEST_F(PmicTest, Max17135Configure) {
    vcom_calibration cal{};
    ASSERT_EQ(max17135_configure(0, &pmic.max17135, &cal), 0);
    for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(max->reg(uint8_t(0x10 + i)), pmic.max17135.timings[i]);
    EXPECT_EQ(pmic.max17135.prod_id, 0x4D);
    EXPECT_EQ(pmic.max17135.cal, &cal);
    EXPECT_EQ(countLines("[0] max17135 : timings on: 12, 7, 2, 23; off: 2, 14, 12, 7"), 1u);
}

TEST_F(PmicTest, Max17135WrongProductStopsBeforeTimings) {
    epdcsim::Max17135::Faults f;
    f.wrongProductId = true;
    max->setFaults(f);
    // A wrong product id returns 126, and configuration stops before any timing register is
    // written.
    EXPECT_EQ(max17135_configure(0, &pmic.max17135, nullptr), 126);
    EXPECT_EQ(countLines("[0] max17135 : bad product id: 0x4e"), 1u);
    for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(max->writes(uint8_t(0x10 + i)), 0u);
}

TEST_F(PmicTest, Max17135TimingMismatchIsAnError) {
    epdcsim::Max17135::Faults f;
    f.timingsStuck = true;
    max->setFaults(f);
    EXPECT_EQ(max17135_configure(0, &pmic.max17135, nullptr), 128);
    EXPECT_EQ(countLines("timing comparisson error"), 8u);
    // Each of the eight timings fails the compare. Index 3 expects 0x17, which is the fourth
    // timing, 23.
    EXPECT_EQ(countLines("[0] max17135 : timing comparisson error [3]: is: 0x00, should be: 0x17"), 1u);
}

TEST_F(PmicTest, Max17135MissingChip) {
    board->detachI2c(MAX17135_I2C_ADDRESS);
    // With no chip at the address, configure returns 83 and setting the VCOM register returns 131,
    // with 95 as the last error recorded.
    EXPECT_EQ(max17135_configure(0, &pmic.max17135, nullptr), 83);
    epdc_err_clearErrorList();
    EXPECT_EQ(max17135_set_vcom_register(0, &pmic.max17135, 3), 131);
    EXPECT_EQ(errorList().back(), 95);
}

TEST_F(PmicTest, Max17135OutputsAndPowerGood) {
    // The two flags map to bits of register 0x09. Both set give 0x03, HV alone gives 0x01, and
    // disable clears it to 0x00.
    ASSERT_EQ(max17135_enable_hv_vcom(&pmic.max17135, true, true), 0);
    EXPECT_EQ(max->reg(0x09), 0x03);
    ASSERT_EQ(max17135_enable_hv_vcom(&pmic.max17135, true, false), 0);
    EXPECT_EQ(max->reg(0x09), 0x01);
    EXPECT_EQ(max17135_wait_pok(0, &pmic.max17135), 0);
    ASSERT_EQ(max17135_disable(&pmic.max17135), 0);
    EXPECT_EQ(max->reg(0x09), 0x00);
    epdcsim::Max17135::Faults f;
    f.noPowerGood = true;
    max->setFaults(f);
    ASSERT_EQ(max17135_enable_hv_vcom(&pmic.max17135, true, true), 0);
    int64_t start = clock->monotonicMs();
    EXPECT_EQ(max17135_wait_pok(0, &pmic.max17135), 114);
    // Without power good, the wait ends with 114 after exactly 100 ms of the manual clock.
    EXPECT_EQ(clock->monotonicMs() - start, 100);
    EXPECT_EQ(countLines("[0] max17135 : POK timeout"), 1u);
    EXPECT_EQ(max17135_temp_disable(&pmic.max17135), 0);
    EXPECT_EQ(max->reg(0x01), 1);
}

TEST_F(PmicTest, Max17135FailedReadWritesNothing) {
    unsigned before = max->writes(0x09);
    board->detachI2c(MAX17135_I2C_ADDRESS);
    // When the read fails, `max17135_enable_hv_vcom` returns 129 without writing register 0x09, so
    // its write count stays the same. The chip is attached again only to read that count.
    EXPECT_EQ(max17135_enable_hv_vcom(&pmic.max17135, true, true), 129);
    board->attachI2c(MAX17135_I2C_ADDRESS, max);
    EXPECT_EQ(max->writes(0x09), before);
    board->detachI2c(MAX17135_I2C_ADDRESS);
    EXPECT_EQ(max17135_wait_pok(0, &pmic.max17135), 113);
    EXPECT_EQ(countLines("[0] max17135 : Failed to read HVPMIC POK"), 1u);
    EXPECT_EQ(max17135_disable(&pmic.max17135), 130);
}

TEST_F(PmicTest, Max17135Temperature) {
    short t = 0;
    EXPECT_EQ(max17135_temperature_measure(0, &pmic.max17135, &t), 0);
    EXPECT_EQ(t, 25);
    EXPECT_EQ(countLines("[0] max17135 : Temperature: 25"), 1u);
    epdcsim::Max17135::Faults f;
    f.noTemperature = true;
    max->setFaults(f);
    EXPECT_EQ(max17135_temperature_measure(0, &pmic.max17135, &t), -1);
    // A failed measure returns -1 but still sets the temperature to 20.
    EXPECT_EQ(t, 20);
}

TEST_F(PmicTest, VcomCalibration) {
    vcom_calibration cal;
    pl_hw_vcom_info info = calibrationPoints();
    vcom_init(&cal, &info);
    EXPECT_EQ(cal.dac_dx, 126);
    EXPECT_EQ(cal.dac_dy, 5214);
    EXPECT_EQ(cal.dac_offset, 1979);
    EXPECT_EQ(cal.dac_step, 41);
    EXPECT_EQ(cal.swing, 47000);
    // The log gives the scaled input as 4500. (4500 - 1979) / 41 = 2521 / 41 = 61.49, which
    // truncates to 61 = 0x3D.
    EXPECT_EQ(vcom_calculate(0, &cal, 45500), 61);
    EXPECT_EQ(countLines("[0] vcom : input: 4500, scaled: 4500, DAC reg: 0x3D"), 1u);
    EXPECT_EQ(vcom_calculate(0, &cal, 5000), -36);
    // A null calibration and a calibration with a zero DAC span both give 0.
    EXPECT_EQ(vcom_calculate(0, nullptr, 5000), 0);
    // Two calibration points at the same DAC value give no usable slope.
    info.dac_x2 = info.dac_x1;
    vcom_init(&cal, &info);
    EXPECT_EQ(vcom_calculate(0, &cal, 5000), 0);
}

TEST_F(PmicTest, Tps65185) {
    vcom_calibration cal;
    pl_hw_vcom_info info = calibrationPoints();
    vcom_init(&cal, &info);
    ASSERT_EQ(tps65185_init(&pmic.tps65185, &bridge, TPS65185_I2C_ADDRESS, &cal), 0);
    EXPECT_EQ(countLines("tps65185 : Version: 1.2.5"), 1u);
    // The test expects init to write 0x03 to register 0x02 and 0x78 to register 0x0E.
    EXPECT_EQ(tps->reg(0x02), 0x03);
    EXPECT_EQ(tps->reg(0x0E), 0x78);
    ASSERT_EQ(tps65185_set_vcom_voltage(0, &pmic.tps65185, 45500), 0);
    EXPECT_EQ(tps->vcomDac(), 61u);
    ASSERT_EQ(tps65185_set_vcom_voltage(0, &pmic.tps65185, 5000), 0);
    // 5000 gives -36 from `vcom_calculate` (see `VcomCalibration`), but the chip's DAC ends at 0.
    EXPECT_EQ(tps->vcomDac(), 0u);
    // The argument-less enable and disable both return -1.
    EXPECT_EQ(tps65185_enable(), -1);
    EXPECT_EQ(tps65185_disable(), -1);
    short t = 0;
    ASSERT_EQ(tps65185_temperature_measure(&pmic.tps65185, &t), 0);
    EXPECT_EQ(t, -7);
    tps->setWrongRevision(true);
    // A wrong revision makes init return -1 and log the version it found against the one it wants.
    EXPECT_EQ(tps65185_init(&pmic.tps65185, &bridge, TPS65185_I2C_ADDRESS, &cal), -1);
    EXPECT_EQ(countLines("tps65185 : Wrong version: 0x45 instead of 0x65"), 1u);
}

TEST_F(PmicTest, Tps65185ConversionThatNeverEndsIsBounded) {
    // The state is built directly with no calibration, since only the temperature path is used.
    tps65185_state s{&bridge, TPS65185_I2C_ADDRESS, nullptr};
    tps->setConversionStuck(true);
    short t = 99;
    int64_t start = clock->monotonicMs();
    EXPECT_EQ(tps65185_temperature_measure(&s, &t), -1);
    // A conversion that never ends is cut off after exactly the POK timeout. The output
    // temperature keeps its old value, 99.
    EXPECT_EQ(clock->monotonicMs() - start, epdc_getTiming(EPDC_TIMING_PMIC_POK_TIMEOUT));
    EXPECT_EQ(t, 99);
    EXPECT_EQ(countLines("tps65185 : temperature conversion timeout"), 1u);
}

TEST_F(PmicTest, InitHvPmicByHardwareType) {
    hwinfo_record hw{};
    hw.vcom = calibrationPoints();
    dispinfo_record disp{};
    // The display info gives 2500 mV. For the MAX17135 this becomes DAC 200, the same value as the
    // 2500 case in `Max17135VcomRange`.
    pl_dispinfo_init_fatfs(&disp, 2500);
    port.platform.i2c = &bridge;
    port.platform.hwinfo = &hw;
    port.platform.dispinfo = &disp;
    port.platform.pmic = &pmic;
    vcom_calibration cal{};

    hw.hv_pmic = HV_PMIC_MAX17135;
    EXPECT_EQ(init_hv_pmic(0, &port.platform, &cal), 0);
    EXPECT_EQ(max->reg(0x08), 200);
    // dac_offset 1979 shows that `cal` was filled from `hw.vcom`.
    EXPECT_EQ(cal.dac_offset, 1979);

    hw.hv_pmic = HV_PMIC_TPS65185;
    disp.vcom = 45500;
    EXPECT_EQ(init_hv_pmic(0, &port.platform, &cal), 0);
    EXPECT_EQ(tps->vcomDac(), 61u);
    EXPECT_EQ(countLines("probe : HV-PMIC: TPS65185"), 1u);

    hw.hv_pmic = HV_PMIC_NONE;
    EXPECT_EQ(init_hv_pmic(0, &port.platform, &cal), 0);
    hw.hv_pmic = 5;
    // An unknown PMIC type returns 134, and a null platform returns 2.
    EXPECT_EQ(init_hv_pmic(0, &port.platform, &cal), 134);
    EXPECT_EQ(init_hv_pmic(0, nullptr, &cal), 2);

    epdc_err_clearErrorList();
    hw.hv_pmic = HV_PMIC_TPS65185;
    board->detachI2c(TPS65185_I2C_ADDRESS);
    EXPECT_EQ(init_hv_pmic(0, &port.platform, &cal), 132);
    // With no TPS65185, init returns 132. The chip's -1 is stored in the unsigned short error list
    // as 0xFFFF.
    EXPECT_EQ(errorList().back(), 0xFFFF);  // the chip's -1, kept as it is

    epdc_err_clearErrorList();
    hw.hv_pmic = HV_PMIC_MAX17135;
    epdcsim::Max17135::Faults f;
    f.wrongProductId = true;
    max->setFaults(f);
    // A wrong MAX17135 product returns 123 from init, but the error list holds only the chip's
    // 126.
    EXPECT_EQ(init_hv_pmic(0, &port.platform, &cal), 123);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{126}));
}

TEST(GpioFlags, Rules) {
    struct Case {
        uint16_t flags;
        int result;
        const char* text;
    } cases[] = {
        {0x001, 0, nullptr},
        {0x0C0, 0, nullptr},
        {0x800, 0, nullptr},
        {0x1C0, -1, "gpio : Initial output state flags conflict"},
        {0x009, -1, "gpio : Interrupt edge must be defined"},
        {0x000, -1, "gpio : GPIO must be either input, output or special"},
        {0x041, -1, "gpio : GPIO input and output flags conflict"},
        {0x081, -1, "gpio : Incompatible flags with input"},
        {0x007, -1, "gpio : Input pull up and down flags conflict"},
        {0x039, -1, "gpio : Interrupt edge flags conflict"},
        {0x019, 0, nullptr},
        {0x0C2, -1, "gpio : Incompatible flags with output"},
        {0x040, -1, "gpio : Initial output state must be defined"},
        {0x6C0 & ~0x100, -1, "gpio : Output drive strength flags conflict"},
    };
    epdc_log_init(collectLog, nullptr);
    for (const Case& c : cases) {
        logLines().clear();
        EXPECT_EQ(pl_gpio_check_flags(c.flags), c.result) << std::hex << c.flags;
        if (c.text) {
            ASSERT_EQ(logLines().size(), 1u) << std::hex << c.flags;
            EXPECT_EQ(logLines()[0], c.text);
        } else {
            EXPECT_TRUE(logLines().empty());
        }
    }
    epdc_log_init(nullptr, nullptr);
}

} // namespace
