// Panel type 3: Plastic Logic 10.7", type 4, with extra controller registers
// and controller GPIO lines 1 to 5.
#include "epdc_panels.h"
#include "epson_hw.h"
#include "panel_vcom.h"

namespace {
// Power-sequence timings for the type-4 panel, in the same power-up then power-down order.
const uint8_t kPl107t4Timings[MAX17135_TIMINGS] = {24, 7, 2, 12, 7, 14, 12, 2};

// One controller register and the 16-bit value loaded into it.
struct RegisterValue {
    unsigned short reg, value;
};
// Five extra register writes, handed out in table order by getAdditionalRegisterValue_.
const RegisterValue kRegisters[] = {
    {0x0100, 0x0193}, {0x0106, 0x00C2}, {0x0108, 0xB82F}, {0x010A, 0x0031}, {0x010C, 0x8026},
};
} // namespace

epd_cntrl_epson_PL_107T4::epd_cntrl_epson_PL_107T4(unsigned char port, unsigned char chipSelect, unsigned char reset,
                                                   unsigned char hostDataCommand, unsigned char transport,
                                                   const tString& codeDir, bool flag, epdc_getVcom_fn getVcom,
                                                   epdc_paramByName_fn paramByName)
    : epd_cntrl_epson(port, 1280, 960, chipSelect, reset, hostDataCommand, transport, codeDir, flag, getVcom, false,
                      nullptr, paramByName, EPDC_COLOUR_NONE) {
    m_clearInitParam = 1280;
    m_settleTime = 200;
    setPanelDefaults(27770, -41520, 70000, "Divev PL T4", "plasticlogic type 4", kPl107t4Timings);
}

void epd_cntrl_epson_PL_107T4::assignVcom(int mv) { m_vcom = plasticLogicVcom(m_port, mv, "epdc_PL_107T4"); }

// Rewinds the cursor so the next load starts at the first table entry again. Call it before
// fetching values.
bool epd_cntrl_epson_PL_107T4::initLoadAdditionalRegister_() {
    epdc_log("[%d] epdc_PL_107T4 : init addional register load", m_port);
    m_nextRegister = 0;
    return true;
}

// Each successful call yields the next pair and advances the cursor. It returns false after the
// fifth pair, or on a null pointer, and the cursor does not move in either case.
bool epd_cntrl_epson_PL_107T4::getAdditionalRegisterValue_(unsigned short* reg, unsigned short* value) {
    if (!reg || !value || m_nextRegister >= sizeof kRegisters / sizeof kRegisters[0]) return false;
    *reg = kRegisters[m_nextRegister].reg;
    *value = kRegisters[m_nextRegister].value;
    ++m_nextRegister;
    epdc_log("[%d] epdc_PL_107T4 : load %u to register 0x%04x", m_port, unsigned(*value), unsigned(*reg));
    return true;
}

void epd_cntrl_epson_PL_107T4::initGpio() {
    setGpioConfigBits(0x3E);  // lines 1 to 5 as outputs
    epdc_log("[%d] epdc_PL_107T4 : gpio inited", m_port);
    for (unsigned char line = 1; line <= 4; ++line) enaGpio(line, true);
    enaGpio(5, false);
}
