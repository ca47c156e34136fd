// The e-paper controller section and its action "/config/epdc.act".
#include "core/cfg_structs.h"
#include "core/cfg_values.h"
#include "core/pk_lang.h"
#include "form_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_checkBoxSliderInput.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;
using namespace webconfig;

namespace {

// The same name is used to render the slider and to read it back, so both sides address the same
// form fields.
constexpr const char* kSlider = "EpdcPartialUpdate";
// Stored as the white image interval whenever the form leaves that box out.
constexpr int kDefaultWhiteImageInterval = 10;

// Yields a default-constructed configuration when there is no getter. The getter's result is not
// examined.
tEpdcOpCfg storedOpCfg(tstPkGeneralMethods* m) {
    tEpdcOpCfg op;
    if (m->getEpdcOpCfg) m->getEpdcOpCfg(&op);
    return op;
}

// A missing getter reads as false here and as 0 in optionInt.
bool optionBool(tstPkGeneralMethods* m, teCfgValueBool index) { return m->get_globalBool && m->get_globalBool(index); }
int optionInt(tstPkGeneralMethods* m, teCfgVlaueInt index) { return m->get_globalInt ? m->get_globalInt(index) : 0; }

tString epdcLabel(tePkLangPhrase phrase) { return pk_lang::get(phrase) + ":"; }

} // namespace

tString pk_wp_config::getEpdcConfig(const tCfgViewer& viewer) const {
    const tEpdcOpCfg op = storedOpCfg(methods_);
    tEpdcConfig ports;
    if (methods_->getEpdcConfig) methods_->getEpdcConfig(&ports);
    pk_web_htmlDropDown_imageList3 icon("cfgEpdcWaitIcon", methods_->listSystemImages, op.waitIcon, true);
    const bool stayPowered = optionBool(methods_, CFG_BOOL_EPDC_STAY_POWERED);
    const int maxSpi = calls_.maxSpiFreq_MHz ? calls_.maxSpiFreq_MHz() : 0;

    tString t = "<form action=\"/config/epdc.act\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" "
                "cellspacing=\"3\">";
    // The frequency is shown in whole MHz by integer division, so 24,500,000 Hz shows as 24. The
    // handler multiplies the value back, so saving stores 24,000,000.
    t += H::tr(H::td(pk_lang::get(335) + " (" + pk_lang::get(80) + " " + tString::fromInt(maxSpi) + "Mhz)") +
               H::td(H::inputTextInt("cfgEpdcSpiFreq", op.spiFreqHz / 1000000, 2, 2)) + H::td("MHz"));
    // Ticking this box enables the white image interval box and unticking it disables it, through
    // the box's id idClearScreenInterval.
    t += H::tr(H::td(epdcLabel(541)) +
               H::td(H::inputCheckBox("cfgEpdcStayPowered", stayPowered, false,
                                      "j('#idClearScreenInterval').prop('disabled', !j(this).prop('checked') );")));
    t += H::tr(H::td(epdcLabel(622)) +
               H::td(H::inputCheckBox("cfgEpdcImageComparissonOnKeyStroke", op.omitImageComparissonOnKeyStroke)));
    // The box starts disabled when the controller is not kept powered, so a submit then omits it.
    t += H::tr(H::td(pk_lang::get(334)) +
               H::td(H::inputTextInt("cfgEpdcWhiteImage", op.whiteImageInterval, 2, 2, !stayPowered,
                                     "idClearScreenInterval")) +
               H::td(pk_lang::get(339)));
    t += H::tr(H::td(epdcLabel(542)) +
               H::td(H::inputCheckBox("cfgClearScreenAlsoOnNotInvolvedDisplays",
                                      optionBool(methods_, CFG_BOOL_EPDC_CLEAR_NOT_INVOLVED))));
    t += H::tr(H::td(epdcLabel(589)) +
               H::td(H::inputTextInt("cfgCountBufferdImages", optionInt(methods_, CFG_INT_IMG_BUFFER_COUNT), 3, 3)));
    t += H::tr(H::td(epdcLabel(226)) + H::td(H::inputCheckBox("cfgStartupEpdcParallelUpdate",
                                                             optionBool(methods_, CFG_BOOL_EPDC_PARALLEL_UPDATE))));
    // This row only appears when partial update is enabled. The handler checks the stored basic
    // configuration before reading the slider.
    if (viewer.basic.partialUpdateEna) {
        const int every = optionInt(methods_, CFG_INT_PARTIAL_UPDATE_COMPLETE_EVERY);
        int min = 0, max = 0;
        // When the bounds cannot be read, the slider maximum becomes 0.
        if (!calls_.optionIntBounds || !calls_.optionIntBounds(CFG_INT_PARTIAL_UPDATE_COMPLETE_EVERY, &min, &max))
            max = 0;
        // The slider's box is ticked when the value is non-zero. A value of 0 means the complete
        // refresh is off.
        t += H::tr(H::td(pk_lang::get(227)) +
                   H::td(pk_web_checkBoxSliderInput(kSlider, every != 0, every, 2, max).pk_web_htmlHelper()) +
                   H::td(pk_lang::get(349)));
    }
    pk_web_htmlDropDown port("cfgEpdcWaitIconPort", 1);
    // Only active ports are offered, by their 0-based number. When no port is active the dropdown
    // is empty.
    for (int p = 0; p < tEpdcConfig::PORT_COUNT; ++p)
        if (ports.port[p].active) port.addOptionIntValue(tString::fromInt(p), p == op.waitIconPort, p);
    pk_web_htmlDropDown_horAlignment hor("cfgHorAlign", op.horAlign);
    pk_web_htmlDropDown_verAlignment ver("cfgVerAlign", op.verAlign);
    const tString waitIcon =
        "<table>" +
        H::tr(H::td(pk_lang::get(603)) + H::td(H::inputCheckBox("cfgEpdcWaitIconEna", op.waitIconEnaOnKeyStroke))) +
        H::tr(H::td(pk_lang::get(604)) + H::td(icon.pk_web_htmlHelper(true))) +
        H::tr(H::td(pk_lang::get(606)) + H::td(port.pk_web_htmlHelper(true))) +
        H::tr(H::td(pk_lang::get(607)) + H::td(hor.pk_web_htmlHelper(true))) +
        H::tr(H::td(pk_lang::get(608)) + H::td(ver.pk_web_htmlHelper(true))) + "</table>";
    t += H::tr(H::td(pk_lang::get(602)) + H::td(waitIcon));
    t += "<tr><td colspan=\"3\">" + H::submitDefault() + "</td></tr></table></form><br>";
    return section("idAncEpdCntrl", 354, t);
}

// Starts from the stored operating configuration and overwrites the fields the form supplies. It
// then stores the configuration, saves and writes the footer. Nothing happens without
// setEpdcOpCfg.
void pk_wa_configEpdc::handle(const tWebQuery& q) {
    if (!methods_->setEpdcOpCfg) return;
    tBasicConfig basic;
    // A default basic configuration replaces the stored one when the getter is missing or fails.
    if (!methods_->getBasicConfig || !methods_->getBasicConfig(&basic)) basic = tBasicConfig();
    tEpdcOpCfg op = storedOpCfg(methods_);

    int64_t mhz = 0;
    // Only whole values from 1 to 99 are taken, so 8 becomes 8,000,000 Hz. Anything else keeps the
    // stored frequency.
    if (formInt(q, "cfgEpdcSpiFreq", 1, 99, &mhz)) op.spiFreqHz = static_cast<uint32_t>(mhz) * 1000000u;
    // The browser leaves the box out while it is disabled.
    if (!q.valuePresent("cfgEpdcWhiteImage"))
        op.whiteImageInterval = kDefaultWhiteImageInterval;
    else
        takeInt(q, "cfgEpdcWhiteImage", 0, 255, &op.whiteImageInterval);

    // The store keeps the buffer count within its own bounds.
    int64_t count = 0;
    if (methods_->set_globalInt && formInt(q, "cfgCountBufferdImages", INT32_MIN, INT32_MAX, &count))
        methods_->set_globalInt(CFG_INT_IMG_BUFFER_COUNT, static_cast<int>(count));
    // An unticked box is absent from the query, so each of these three options is written as false
    // unless ticked.
    if (methods_->set_globalBool) {
        methods_->set_globalBool(CFG_BOOL_EPDC_CLEAR_NOT_INVOLVED,
                                 q.checkboxChecked("cfgClearScreenAlsoOnNotInvolvedDisplays"));
        methods_->set_globalBool(CFG_BOOL_EPDC_PARALLEL_UPDATE, q.checkboxChecked("cfgStartupEpdcParallelUpdate"));
        methods_->set_globalBool(CFG_BOOL_EPDC_STAY_POWERED, q.checkboxChecked("cfgEpdcStayPowered"));
    }
    op.omitImageComparissonOnKeyStroke = q.checkboxChecked("cfgEpdcImageComparissonOnKeyStroke");

    if (methods_->set_globalInt) {
        int every = 0;
        // With partial update disabled, the complete refresh interval is forced to 0 whatever the
        // form held.
        if (basic.partialUpdateEna) {
            const pk_web_checkBoxSliderInput slider(kSlider, q);
            every = slider.active() ? slider.value() : 0;
        }
        methods_->set_globalInt(CFG_INT_PARTIAL_UPDATE_COMPLETE_EVERY, every);
    }

    op.waitIconEnaOnKeyStroke = q.checkboxChecked("cfgEpdcWaitIconEna");
    // The icon is only replaced when the field was submitted, and then only with its plain file
    // name.
    if (q.valuePresent("cfgEpdcWaitIcon")) op.waitIcon = plainFileName(q.value("cfgEpdcWaitIcon"));
    // The port must lie from 0 to PORT_COUNT minus one. Each alignment must lie from 0 to 2.
    takeInt(q, "cfgEpdcWaitIconPort", 0, tEpdcConfig::PORT_COUNT - 1, &op.waitIconPort);
    takeInt(q, "cfgHorAlign", 0, 2, &op.horAlign);
    takeInt(q, "cfgVerAlign", 0, 2, &op.verAlign);

    methods_->setEpdcOpCfg(&op);
    save("epdc cfg");
    footer("epdc config saved");
}
