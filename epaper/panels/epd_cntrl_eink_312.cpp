// E Ink 31.2" panels (types 5 and 7): VCOM through the controller's power
// bypass, one extra register, controller GPIO line 2.
#include "epdc_panels.h"
#include "epson_hw.h"
#include "log_time.h"

namespace {
const uint8_t kEink312Timings[MAX17135_TIMINGS] = {4, 2, 6, 8, 3, 6, 9, 255};
constexpr unsigned short kExtraRegister = 0x030E;
constexpr unsigned short kExtraValue = 6;
} // namespace

// Shared base of the two 31.2" variants: each passes the tag used in its log lines and the error
// code vcom_enable returns; the base controller gets a 1440 x 640 size.
epd_cntrl_eink_312::epd_cntrl_eink_312(const char* tag, int vcomError, unsigned char port, unsigned char chipSelect,
                                       unsigned char reset, unsigned char hostDataCommand, unsigned char transport,
                                       const tString& codeDir, bool flag, epdc_getVcom_fn getVcom,
                                       epdc_paramByName_fn paramByName, teColourType colour)
    : epd_cntrl_epson(port, 1440, 640, chipSelect, reset, hostDataCommand, transport, codeDir, flag, getVcom, true,
                      nullptr, paramByName, colour),
      m_tag(tag),
      m_vcomError(vcomError) {
    m_clearInitParam = 0;
    m_settleTime = 1;
    setPanelDefaults(22000, -20000, 42000, "Divev eInk 31.2", "eInk moebius", kEink312Timings);
}

// Arms a one-shot flag, so the next getAdditionalRegisterValue_ call yields the extra register
// once.
bool epd_cntrl_eink_312::initLoadAdditionalRegister_() {
    epdc_log("[%d] %s : init addional register load", m_port, m_tag);
    m_registerPending = true;
    return true;
}

// Returns register 0x030E with value 6 a single time per initLoadAdditionalRegister_ call; later
// calls return false, as do calls with null pointers.
bool epd_cntrl_eink_312::getAdditionalRegisterValue_(unsigned short* reg, unsigned short* value) {
    if (!reg || !value || !m_registerPending) return false;
    m_registerPending = false;
    *reg = kExtraRegister;
    *value = kExtraValue;
    epdc_log("[%d] %s : load %u to register 0x%04x", m_port, m_tag, unsigned(*value), unsigned(*reg));
    return true;
}

void epd_cntrl_eink_312::initGpio() {
    // Mask 0x04 is bit 2, the line that is then enabled.
    setGpioConfigBits(0x04);
    epdc_log("[%d] %s : gpio inited", m_port, m_tag);
    enaGpio(2, true);
}

// Switches the bypass lines in order pwr0, pwr1, pwrcom and then either waits for power-ok (on) or
// leaves bypass (off), stopping at the first failing step. unselect runs in every case, and a
// failure is logged through epdc_addError and returned as the variant's own code.
int epd_cntrl_eink_312::vcom_enable(bool on) {
    int rc = s1d135xx_bypass_pwr0(&m_hw->ctx, on);
    if (!rc) rc = s1d135xx_bypass_pwr1(&m_hw->ctx, on);
    if (!rc) rc = s1d135xx_bypass_pwrcom(&m_hw->ctx, on);
    if (!rc) rc = on ? s1d135xx_wait_epd_power_ok(&m_hw->ctx) : s1d135xx_disable_bypass(&m_hw->ctx);
    unselect();
    if (!rc) return 0;
    epdc_addError(rc);
    return m_vcomError;
}

// Monochrome variant; the EC312TT2 below differs only in its tag, VCOM error code and CFA colour
// type.
epd_cntrl_eposn_EINK_ED312TT1::epd_cntrl_eposn_EINK_ED312TT1(unsigned char port, unsigned char chipSelect,
                                                             unsigned char reset, unsigned char hostDataCommand,
                                                             unsigned char transport, const tString& codeDir,
                                                             bool flag, epdc_getVcom_fn getVcom,
                                                             epdc_paramByName_fn paramByName)
    : epd_cntrl_eink_312("epdc_EINK_ED312TT1", EPDC_ERR_EINK_312_TT1_VCOM_ENABLE, port, chipSelect, reset,
                         hostDataCommand, transport, codeDir, flag, getVcom, paramByName, EPDC_COLOUR_NONE) {}

epd_cntrl_eposn_EINK_EC312TT2::epd_cntrl_eposn_EINK_EC312TT2(unsigned char port, unsigned char chipSelect,
                                                             unsigned char reset, unsigned char hostDataCommand,
                                                             unsigned char transport, const tString& codeDir,
                                                             bool flag, epdc_getVcom_fn getVcom,
                                                             epdc_paramByName_fn paramByName)
    : epd_cntrl_eink_312("epdc_EINK_EC312TT2", EPDC_ERR_EINK_C312_TT2_VCOM_ENABLE, port, chipSelect, reset,
                         hostDataCommand, transport, codeDir, flag, getVcom, paramByName, EPDC_COLOUR_CFA) {}
