// Panel type 1: Plastic Logic 10.7", type 11.
#include "epdc_panels.h"
#include "epson_hw.h"
#include "panel_vcom.h"

namespace {
// Eight power-sequence timing bytes for setPanelDefaults. They follow the MAX17135 timing order:
// power-up 1 to 4, then power-down 1 to 4.
const uint8_t kPl107t11Timings[MAX17135_TIMINGS] = {12, 7, 2, 23, 2, 14, 12, 7};
} // namespace

// Gives the base controller a fixed 1280 by 960 geometry, no panel-data callback and no colour.
// Panel-specific values are set in the body.
epd_cntrl_epson_PL_107T11::epd_cntrl_epson_PL_107T11(unsigned char port, unsigned char chipSelect,
                                                     unsigned char reset, unsigned char hostDataCommand,
                                                     unsigned char transport, const tString& codeDir, bool flag,
                                                     epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName)
    : epd_cntrl_epson(port, 1280, 960, chipSelect, reset, hostDataCommand, transport, codeDir, flag, getVcom, false,
                      nullptr, paramByName, EPDC_COLOUR_NONE) {
    m_clearInitParam = 1280;
    m_settleTime = 200;
    setPanelDefaults(27770, -41520, 70000, "Divev PL T11", "plasticlogic type 11", kPl107t11Timings);
}

// Stores the PMIC-scaled value, not the real one. For example, 5000 mV becomes 5000 * 15 / 62 =
// 1209 mV after integer division.
void epd_cntrl_epson_PL_107T11::assignVcom(int mv) { m_vcom = plasticLogicVcom(m_port, mv, "epdc_PL_107T11"); }
