// The restart section and the power-fail section.
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webconfig/pk_wa_configRestart.h"
#include "webconfig/pk_wp_config.h"

using H = pk_web_htmlHelper;

// Builds one row of radio buttons that share the name "reboot" and carry the values app, sys, soft
// and powerDown. Only "app" starts checked, so a form submitted without a choice still sends a
// value. The powerDown cell also holds the "powerNapTime" field, prefilled with 180 and shown in
// seconds. The form has no method attribute, so HTML sends it as GET to "/reboot.act".
tString pk_wp_config::rebootOptions(const tCfgViewer&) const {
    const tString cells =
        H::td(H::inputRadio("reboot", "app", true) + pk_lang::get(295)) +
        H::td(H::inputRadio("reboot", "sys", false) + pk_lang::get(179)) +
        H::td(H::inputRadio("reboot", "soft", false) + pk_lang::get(162)) +
        H::td(H::inputRadio("reboot", "powerDown", false) + pk_lang::get(561) + "&nbsp;" +
              H::inputTextInt("powerNapTime", 180, 3, 3) + "&nbsp;s") +
        H::td(H::submit(pk_lang::get(293)));
    // section() receives the anchor id, the phrase number of the heading and the ready-made body.
    return section("idAncRestartSys", 292,
                   "<form action=\"/reboot.act\" accept-charset=\"UTF-8\">"
                   "<table border=\"0\" cellpadding=\"3\" cellspacing=\"3\">" +
                       H::tr(cells) + "</table></form>");
}

// Reads four settings, each through an optional callback. When the fallback or frame callback is
// missing, its default-constructed value stays, so the page still renders with no image rows and
// unchecked boxes.
tString pk_wp_config::powerFailOptions(const tCfgViewer&) const {
    tFallbackConfig fallback;
    if (methods_->getFallbackConfig) methods_->getFallbackConfig(&fallback);
    tFrameList frames;
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);
    tHwConfig hw;
    // hw is reset to its default after a failed call as well as a missing one, so the battery test
    // below only ever sees either a successful read or the defaults.
    if (!methods_->getHwCfg || !methods_->getHwCfg(&hw)) hw = tHwConfig();
    const bool sleepOnLowVoltage = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE);

    // The inline script enables or disables every element of class clsCfgPfFbDd, which is the
    // class the per-frame drop-downs receive below. Unticking the box therefore greys out all
    // image choices at once.
    tString rows = H::tr(H::td(pk_lang::get(0)) +
                         H::td(H::inputCheckBox("pwrFailEna", fallback.powerFailEna, false,
                                                "j('.clsCfgPfFbDd').prop('disabled',!this.checked);")));
    rows += H::tr(H::td(pk_lang::get(526)) + H::td(H::inputCheckBox("pwrFailSleepLowVoltEna", sleepOnLowVoltage)));
    if (hw.heatingType == 0)  // a battery supply
        rows += H::tr("<td title=\"" + H::htmlAttr(pk_lang::get(593)) + "\">" + pk_lang::get(557) + "</td>" +
                      H::td(H::rangeValue("pfAv", "idPfAv", pk_wa_configPowerFail::kMinVoltage_mV,
                                          pk_wa_configPowerFail::kMaxVoltage_mV,
                                          static_cast<int>(fallback.activationVoltage), 100, "V")) +
                      H::td(pk_lang::get(593)));
    // Adds one image drop-down per frame, named "dua" plus the index (dua0, dua1, …). Frame j
    // preselects the stored image only when the stored list reaches index j; otherwise it
    // preselects nothing.
    for (unsigned j = 0; j < frames.count(); ++j) {
        const tString selected = j < fallback.powerFailImages.size() ? fallback.powerFailImages[j] : tString();
        pk_web_htmlDropDown_imageList images("dua" + tString::fromUInt(j), methods_->listAvailableImages, selected,
                                             true);
        images.addClass("clsCfgPfFbDd");
        rows += "<tr><td>" + pk_lang::get(489) + "&nbsp;<b>" + H::htmlText(frames.get(j)->name) + "</b></td><td>" +
                images.pk_web_htmlHelper(true) + "</td></tr>";
    }
    rows += "<tr colspan=\"2\">" + H::td(H::submitDefault()) + "</tr>";
    return section("idAncPwrFail", 525,
                   "<form action=\"/config/powerFail.act\" accept-charset=\"UTF-8\">"
                   "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" +
                       rows + "</table></form><br>");
}
