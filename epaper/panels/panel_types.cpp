// The table of panel types.
#include "panel_types.h"

#include "epdc_panels.h"

namespace {

// Builds any panel whose constructor takes the common argument list without the panel-data or
// waveform callbacks.
template <class Panel>
std::unique_ptr<tEpd_cntrl> createEpson(const epdc_panel_args& a) {
    return std::make_unique<Panel>(a.port, a.chipSelect, a.reset, a.hostDataCommand, a.transport, a.codeDir, a.flag,
                                   a.getVcom, a.paramByName);
}

// The panel that reads its waveform and VCOM from its own flash reports them.
std::unique_ptr<tEpd_cntrl> createPL107T3(const epdc_panel_args& a) {
    // Only this panel gets both callbacks, because it reports VCOM, the display id and a waveform
    // path found in its flash.
    return std::make_unique<epd_cntrl_epson_PL_107T3>(a.port, a.chipSelect, a.reset, a.hostDataCommand, a.transport,
                                                      a.codeDir, a.flag, a.getVcom, a.onPanelDataRead,
                                                      a.onWaveformRead, a.paramByName);
}

// The timing-controller panel takes only port, chip select, reset and the VCOM getter. It gets no
// instruction code directory.
std::unique_ptr<tEpd_cntrl> createTcon(const epdc_panel_args& a) {
    return std::make_unique<epd_cntrl_tcon_PDI_102>(a.port, a.chipSelect, a.reset, a.getVcom);
}

// Two bases for reset lines. Each table row picks one, and port n adds n to it.
constexpr unsigned kReset = tEpdControl::GPIO_RESET_BASE;
constexpr unsigned kResetAlt = tEpdControl::GPIO_RESET_ALT_BASE;

// Looked up by the type field, so row order does not matter. A repeated type would only ever find
// its first row.
const epdc_panel_type kPanelTypes[] = {
    {EPDC_TYPE_PL_107T11, "PL107T11", kResetAlt, createEpson<epd_cntrl_epson_PL_107T11>},
    {EPDC_TYPE_EINK_ES133UT1, "ES133UT1", kReset, createEpson<epd_cntrl_eposn_EINK_ES133UT1>},
    {EPDC_TYPE_PL_107T4, "PL107T4", kResetAlt, createEpson<epd_cntrl_epson_PL_107T4>},
    {EPDC_TYPE_TCON_PDI_102, nullptr, kResetAlt, createTcon},
    {EPDC_TYPE_EINK_ED312TT1, "ED312TT1", kReset, createEpson<epd_cntrl_eposn_EINK_ED312TT1>},
    {EPDC_TYPE_PL_107T3, "PL107T3", kReset, createPL107T3},
    // The colour panel runs the instruction code of its grey sibling.
    {EPDC_TYPE_EINK_EC312TT2, "ED312TT1", kReset, createEpson<epd_cntrl_eposn_EINK_EC312TT2>},
};

} // namespace

// Linear search of the table; returns null for a number with no row.
const epdc_panel_type* epdc_findPanelType(int type) {
    for (const epdc_panel_type& t : kPanelTypes)
        if (t.type == type) return &t;
    return nullptr;
}
