// The e-paper part of the commissioning form: display hardware, waveform
// and VCOM auto-load, the four ports and the driver's sixteen timings.
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "core/tDisplayConfig.h"
#include "core/tParam.h"
#include "epdc_common.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_startup.h"

using H = pk_web_htmlHelper;

// Builds the HTML for the e-paper section of the form as three tables: display hardware with the
// two auto-load checkboxes, one row per port, and one row per driver timing. Each lookup is an
// optional callback: without a display model copy the hardware dropdown gets null, a failing
// op-config getter resets op to its defaults, and a missing workDir leaves the waveform lists with
// an empty directory. Port fields carry the loop index in their names, so port 2 posts
// cfgPort2VCOM, cfgPort2DisplayId, wavfrm2, wtWavfrm2 and cfgPort2EpdcSerial, and timing i posts
// epdcTim<i>.
tString pk_web_startup::getPortConfig(const tEpdcConfig& config) {
    tDisplayConfig model;
    tEpdcOpCfg op;
    const bool haveModel = methods_->dispCfg_getCopy && methods_->dispCfg_getCopy(&model);
    if (methods_->getEpdcOpCfg && !methods_->getEpdcOpCfg(&op)) op = tEpdcOpCfg();
    pk_web_htmlDropDown_displayHwConfig hwConfig(haveModel ? &model : nullptr);
    const tString workDir = methods_->workDir ? methods_->workDir() : tString();

    tString html = H::h(pk_lang::get(354), 3) + "<table>" +
                   H::tr(H::td(pk_lang::get(218)) + H::td(hwConfig.pk_web_htmlHelper(true))) +
                   H::tr(H::td(pk_lang::get(219)) + H::td(H::inputCheckBox("epdcAutoLoadWaveform", op.autoLoadWaveform))) +
                   H::tr(H::td(pk_lang::get(220)) + H::td(H::inputCheckBox("epdcAutoLoadVcom", op.autoLoadVcom))) +
                   "</table>";

    html += H::h(pk_lang::get(125), 3) + "<table border=\"1\" cellpadding=\"2\">" +
            H::tr(H::th("") + H::th(pk_lang::get(201)) + H::th(pk_lang::get(193)) +
                  H::th(pk_lang::get(204) + "<br/>" + pk_lang::get(634)) + H::th(pk_lang::get(471)));
    for (int n = 0; n < tEpdcConfig::PORT_COUNT; ++n) {
        const tEpdcConfig::tPort& port = config.port[n];
        const tString number = tString::fromInt(n);
        pk_web_htmlDropDown_waveform waveform(workDir, port.waveform.fileName());
        waveform.setName("wavfrm" + number);
        pk_web_htmlDropDown_waveform wide(workDir, port.wtwfWaveform.fileName());
        wide.setName("wtWavfrm" + number);
        html += H::tr(
            H::td(H::inputCheckBox("", port.active, true) + "&nbsp;Port " + number) +
            H::td(H::inputTextInt("cfgPort" + number + "VCOM", port.vcom, 5, 5, false, "id" + number + "VCOM")) +
            H::td(H::inputText("cfgPort" + number + "DisplayId", tString::fromUInt(port.displayId), 0, 0, false,
                               "idDisplayId" + number)) +
            H::td(waveform.pk_web_htmlHelper(true) + "<br/>" + wide.pk_web_htmlHelper(true)) +
            H::td(H::inputTextInt("cfgPort" + number + "EpdcSerial", port.epdcSerial, 10, 10, false, "idEpdc" + number)));
    }
    html += "</table>";

    html += H::h(pk_lang::get(503), 3) + "<table border=\"1\" cellpadding=\"2\">" +
            H::tr(H::th(pk_lang::get(92)) + H::th(pk_lang::get(93)));
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i)
        html += H::tr(H::th(H::htmlText(epdc_getTimingDescription(unsigned(i)))) +
                      H::th(H::inputTextInt("epdcTim" + tString::fromInt(i), op.timing[i], 5, 5)));
    return html + "</table>";
}
