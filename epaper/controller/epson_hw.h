#pragma once
// The records an Epson panel controller keeps for the C-style layers below
// it.  They point at each other, so they live together at one fixed place
// that the controller owns.
#include "epd_cntrl_epson.h"
#include "pl_hv_pmic.h"
#include "pl_i2c.h"
#include "pl_wflib.h"
#include "rc_fs.h"
#include "s1d135xx.h"

struct epd_cntrl_epson::Hw {
    epdc_platform platform{};
    epdc_ctrl epdc{};
    hv_pmic_state pmic{};
    s1d135xx_pins pins{};
    hwinfo_record hwinfo{};
    i2c_bridge i2c{};
    dispinfo_record dispinfo{};
    vcom_calibration vcomCal{};
    s1d135xx_ctx ctx{};
    rc_file wflibFile = nullptr;  // the waveform library while it is open
};

static_assert(epd_cntrl_epson::kPmicTimings == MAX17135_TIMINGS, "a panel sets every PMIC timing");
