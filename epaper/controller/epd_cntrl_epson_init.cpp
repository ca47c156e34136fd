// Epson S1D13524 panel controller: the initialisation sequence.
#include "epd_cntrl_epson.h"
#include "epson_hw.h"

#include "epdc_interface.h"
#include "kt/tFile.h"
#include "log_time.h"

namespace {

// Adds a failed step's code to the error list and logs its line.
bool failed(int rc, unsigned char port, const char* what) {
    // Always returns false, so a step can end the sequence with `return failed(...)`.
    epdc_addError(rc);
    epdc_log("[%d] epson : ERROR: %s", port, what);
    return false;
}

} // namespace

// Clears the error list and histograms. When neither buffer holds a changed image it returns true
// without touching the hardware, leaving `m_inited` as it was. `m_inited` is set only after the
// whole sequence succeeds and after `onInited`.
bool epd_cntrl_epson::init() {
    epdc_err_clearErrorList();
    if (mainFb) mainFb->clearHistogram();
    {
        tLockGuard guard(partLock, "init");
        if (partFb) partFb->clearHistogram();
    }
    log("init");
    if (!contentChanged()) {
        log("image not valid, do not init");
        return true;
    }
    const bool ok = initSequence();
    unselect();
    if (!ok) return false;
    log("inited");
    onInited();
    m_inited = true;
    // A USB bridge starts at its slow SPI clock; the running controller
    // takes the fast one.
    if (m_hw->platform.port != 0) epdc_interfaces::reInitFast(m_hw->platform.port);
    return true;
}

// Clears `m_inited` first, so any failure leaves the controller uninitialised. Both files are
// checked before returning, so a run with both missing records both codes. Each later step returns
// at its first failure, and the order matters: the reset, clocks and instruction code come before
// power and the waveform library.
bool epd_cntrl_epson::initSequence() {
    m_inited = false;
    m_imageTransferred = false;
    epson_i2c_init(&m_hw->ctx, &m_hw->i2c);

    bool filesPresent = true;
    if (m_waveformFile.empty() || !tFileInfo::exists(m_waveformFile.c_str())) {
        log("invalid waveform");
        epdc_addError(EPDC_ERR_WAVEFORM_FILE_NOT_FOUND);
        filesPresent = false;
    }
    if (m_instructionCodeFile.empty() || !tFileInfo::exists(m_instructionCodeFile.c_str())) {
        log("invalid instruction code");
        epdc_addError(EPDC_ERR_CODE_FILE_NOT_FOUND);
        filesPresent = false;
    }
    if (!filesPresent) return false;

    if (int rc = s1d135xx_hard_reset(&m_hw->platform, &m_hw->ctx)) return failed(rc, m_port, "hard reset failed");
    if (int rc = s1d135xx_soft_reset(&m_hw->ctx)) return failed(rc, m_port, "soft reset failed");
    if (int rc = s1d13524_check_rev(&m_hw->ctx)) return failed(rc, m_port, "check revision failed");
    if (int rc = s1d13524_init_clocks(&m_hw->ctx)) return failed(rc, m_port, "init clocks failed");

    // Sets up the controller's I2C master, through which the PMIC is reached.
    s1d135xx_write_reg(&m_hw->ctx, 0x0218, 3);
    // Delay from the timing table; its default is 80 ms.
    epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_DELAY_AFTER_CLOCKS));
    epdc_log("[%d] epson : early init o.k. (rev, clocks)", m_port);
    if (int rc = s1d135xx_disable_bypass(&m_hw->ctx)) return failed(rc, m_port, "disable bypass failed");

    if (m_getVcom)
        assignVcom(m_getVcom(m_port));
    else
        epdc_log("[%d] epson : error retrieving vcom value", m_port);

    // Closes any earlier waveform file before `probe_dispinfo` opens it again.
    f_close(&m_hw->wflibFile);
    if (int rc = probe_dispinfo(&m_hw->dispinfo, &m_hw->epdc.wflib, &m_hw->wflibFile, m_waveformFile.c_str(), m_vcom))
        return failed(rc, m_port, "dispinfo failed");
    if (m_hw->pins.hrdy != S1D135XX_PIN_NONE) epdc_log("[%d] epson : Using HRDY GPIO", m_port);

    epdc_log("[%d] epson : epson_epdc_init_s1d13524", m_port);
    if (int rc = s1d135xx_load_init_code(&m_hw->ctx, m_instructionCodeFile.c_str()))
        return failed(rc, m_port, "load instruction code failed");

    // Extra register pairs go in after the instruction code is loaded and before any power step,
    // so they take effect in the later steps.
    if (initLoadAdditionalRegister_()) {
        unsigned short reg = 0, value = 0;
        while (getAdditionalRegisterValue_(&reg, &value)) s1d135xx_write_reg(&m_hw->ctx, reg, value);
    }

    // The panel supply is switched off before the controller enters RUN.
    if (int rc = s1d135xx_set_epd_power(&m_hw->ctx, false)) return failed(rc, m_port, "set epdc power off failed");
    if (int rc = setPowerState(true)) return failed(rc, m_port, "power state run failed");
    if (int rc = s1d135xx_init_gate_drv(&m_hw->ctx)) return failed(rc, m_port, "init gate driver failed");
    if (int rc = s1d135xx_wait_dspe_trig(&m_hw->ctx)) return failed(rc, m_port, "wait dspe trigger failed");
    if (int rc = s1d13524_init_ctlr_mode(&m_hw->ctx)) return failed(rc, m_port, "init control mode failed");

    m_hw->epdc.wf_table = epson_epdc_wf_table_s1d13524;
    // The resolution is read back from the controller after control mode init. It is copied into
    // `ctx` only after the waveform library loads.
    m_hw->epdc.xres = s1d135xx_read_reg(&m_hw->ctx, S1D135XX_REG_LINE_DATA_LENGTH);
    m_hw->epdc.yres = s1d135xx_read_reg(&m_hw->ctx, S1D135XX_REG_FRAME_DATA_LENGTH);
    if (int rc = s1d13524_set_temp_mode(&m_hw->epdc, S1D13524_TEMP_MANUAL))
        return failed(rc, m_port, "set temperature mode failed");
    if (int rc = s1d13524_load_wflib(&m_hw->epdc)) return failed(rc, m_port, "load waveform lib failed");
    m_hw->ctx.xres = m_hw->epdc.xres;
    m_hw->ctx.yres = m_hw->epdc.yres;

    initGpio();
    enablePmic(true);
    // A HV PMIC failure records only its own code, with no log line.
    if (int rc = init_hv_pmic(m_port, &m_hw->platform, &m_hw->vcomCal)) {
        epdc_addError(rc);
        return false;
    }
    return true;
}
