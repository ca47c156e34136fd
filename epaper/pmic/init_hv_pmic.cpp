// Set-up of the port's high-voltage PMIC from its hardware information.
#include "log_time.h"
#include "pl_hv_pmic.h"

// Checks every pointer it needs, then fills the calibration before looking at the PMIC kind, so it
// is set even when there is no PMIC. For the MAX17135 the order is init, configure (which loads
// the timings already stored in its state), then VCOM.
extern "C" int init_hv_pmic(uint8_t port, epdc_platform* platform, vcom_calibration* calibration) {
    if (!platform || !platform->hwinfo || !platform->dispinfo || !platform->pmic || !calibration)
        return EPDC_ERR_INVALID_PARAMETER;
    vcom_init(calibration, &platform->hwinfo->vcom);
    // VCOM comes from the display information and is passed to the PMIC as is, with no scaling
    // here.
    int vcom = platform->dispinfo->vcom;
    int r;
    switch (platform->hwinfo->hv_pmic) {
    case HV_PMIC_NONE: return 0;
    case HV_PMIC_MAX17135: {
        max17135_state* s = &platform->pmic->max17135;
        if ((r = max17135_init(platform->i2c, MAX17135_I2C_ADDRESS, s)) != 0) {
            epdc_addError(r);
            return EPDC_ERR_MAX17135_INIT;
        }
        if ((r = max17135_configure(port, s, calibration)) != 0) {
            epdc_addError(r);
            return EPDC_ERR_MAX17135_CONFIGURE;
        }
        if ((r = max17135_set_vcom_voltage(port, s, vcom)) != 0) {
            epdc_addError(r);
            return EPDC_ERR_MAX17135_SET_VCOM_VOLTAGE;
        }
        return 0;
    }
    // The TPS65185 takes the calibration in its init and then its VCOM. Unlike the MAX17135, it
    // has no timing step.
    case HV_PMIC_TPS65185: {
        tps65185_state* s = &platform->pmic->tps65185;
        epdc_log("probe : %sTPS65185", "HV-PMIC: ");
        if ((r = tps65185_init(s, platform->i2c, TPS65185_I2C_ADDRESS, calibration)) != 0) {
            epdc_addError(r);
            return EPDC_ERR_TPS65185_INIT;
        }
        if ((r = tps65185_set_vcom_voltage(port, s, vcom)) != 0) {
            epdc_addError(r);
            return EPDC_ERR_TPS65185_SET_VCOM_VOLTAGE;
        }
        return 0;
    }
    // An unknown PMIC id returns an error after the calibration has already been initialised.
    default: return EPDC_ERR_INVALID_HV_PMIC_ID;
    }
}
