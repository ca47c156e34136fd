// Panel type 2: E Ink 13.3"; the PMIC supply is switched by controller GPIO line 5.
#include "epdc_panels.h"
#include "epson_hw.h"
#include "log_time.h"

namespace {
const uint8_t kEs133ut1Timings[MAX17135_TIMINGS] = {12, 7, 2, 23, 2, 14, 12, 7};
constexpr unsigned char kPmicLine = 5;
} // namespace

// 1600 x 1200 panel with settle time 200, against 1 for the 31.2" panels.
epd_cntrl_eposn_EINK_ES133UT1::epd_cntrl_eposn_EINK_ES133UT1(unsigned char port, unsigned char chipSelect,
                                                             unsigned char reset, unsigned char hostDataCommand,
                                                             unsigned char transport, const tString& codeDir,
                                                             bool flag, epdc_getVcom_fn getVcom,
                                                             epdc_paramByName_fn paramByName)
    : epd_cntrl_epson(port, 1600, 1200, chipSelect, reset, hostDataCommand, transport, codeDir, flag, getVcom, false,
                      nullptr, paramByName, EPDC_COLOUR_NONE) {
    m_clearInitParam = 0;
    m_settleTime = 200;
    setPanelDefaults(27000, -20000, 47000, "Divev eInk", "eInk moebius", kEs133ut1Timings);
}

void epd_cntrl_eposn_EINK_ES133UT1::initGpio() {
    setGpioConfigBits(1u << kPmicLine);
    epdc_log("[%d] epdc_EINK_ES133UT1 : gpio 5 inited", m_port);
}

// Drives the PMIC supply line, releases the controller with unselect and always returns 0, since
// enaGpio gives no status.
int epd_cntrl_eposn_EINK_ES133UT1::enablePmic(bool on) {
    enaGpio(kPmicLine, on);
    unselect();
    epdc_log("[%d] epdc_EINK_ES133UT1 : pmic voltage (gpio 5) %s", m_port, on ? "enabled" : "disabled");
    return 0;
}
