// The general device section: name, language, position, clock and time
// zone, sent as the JSON command "setGeneralConfig".
#include "core/pk_lang.h"
#include "kt/tTime.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webconfig/pk_wp_config.h"

using H = pk_web_htmlHelper;

namespace {

// The script reads each field by id, not by form name, and posts them as setGeneralConfig. Every
// id here must match one given in generalDeviceOptions. The date and time parts are sent as
// numbers and the language as a string.
const char* const kScript =
    "<script type=\"text/javascript\">\r\n"
    "function setGeneralConfig() {\r\n"
    "  comm_action('setGeneralConfig', {\r\n"
    "    devName: j('#idDevName').val(),\r\n"
    "    devLang: String(j('#idDevLang').val()),\r\n"
    "    posLat: j('#idDevPosLat').val(),\r\n"
    "    posLon: j('#idDevPosLon').val(),\r\n"
    "    sysDtYear: Number(j('#idSysDateYear').val()),\r\n"
    "    sysDtMonth: Number(j('#idSysDateMonth').val()),\r\n"
    "    sysDtDay: Number(j('#idSysDateDay').val()),\r\n"
    "    sysDtHour: Number(j('#idSysTimeHour').val()),\r\n"
    "    sysDtMinute: Number(j('#idSysTimeMinute').val()),\r\n"
    "    sysDtSecond: Number(j('#idSysTimeSecond').val()),\r\n"
    "    sysTimezone: j('#idSysTimezone').val()\r\n"
    "  }, null);\r\n"
    "}\r\n"
    "</script>\r\n";

tString labelled(tePkLangPhrase phrase) { return pk_lang::get(phrase) + ":"; }

// Pads the value with zeros to size digits, so month 3 with size 2 shows "03". A value wider than
// size is not cut.
tString smallInput(const char* name, const char* id, int value, int size) {
    return H::inputText(name, tString::sprintfmt("%0*d", size, value), size, size, false, id);
}

} // namespace

// Renders the device's name, language and position. The date and time fields are filled from the
// clock at the moment of rendering and are sent back unchanged unless edited.
tString pk_wp_config::generalDeviceOptions(const tCfgViewer& viewer) const {
    tString name = "invalid";
    tePkLang lang = PK_LANG_ENGLISH;
    float latitude = 0, longitude = 0;
    // A missing or failing getter resets all four values, so no partly written value is shown.
    if (!methods_->getGeneralDeviceConfig || !methods_->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude)) {
        name = "invalid";
        lang = PK_LANG_ENGLISH;
        latitude = longitude = 0;
    }
    const tTime now = tTime::now();
    const tString zone = calls_.timeZone ? calls_.timeZone() : tString();

    pk_web_htmlDropDown_language language(lang, viewer.makerService);
    // The id must match the one the script reads the language from.
    language.id = "idDevLang";

    tString rows = H::tr(H::td(pk_lang::get(92)) + H::td(H::inputText("cfgDevName", name, 0, 0, false, "idDevName")));
    rows += H::tr(H::td(pk_lang::get(71)) + H::td(language.pk_web_htmlHelper(true)));
    // Both coordinates are written with six decimals, for example 48.1 as "48.100000".
    rows += H::tr(H::td(pk_lang::get(508)) +
                  H::td(labelled(512) + H::inputText("cfgPosLat", tString::sprintfmt("%.6f", latitude), 0, 0, false,
                                                     "idDevPosLat") +
                        "<br/>" + labelled(513) +
                        H::inputText("cfgPosLong", tString::sprintfmt("%.6f", longitude), 0, 0, false, "idDevPosLon") +
                        "<br/>") +
                  H::td(pk_lang::get(510)));
    rows += H::tr(H::td(pk_lang::get(11)) +
                  H::td(H::table(H::tr(H::th(pk_lang::get(209)) + H::th(pk_lang::get(91)) + H::th(pk_lang::get(13))) +
                                 H::tr(H::td(smallInput("cfgYear", "idSysDateYear", now.year(), 4)) +
                                       H::td(smallInput("cfgMonth", "idSysDateMonth", now.month(), 2)) +
                                       H::td(smallInput("cfgDay", "idSysDateDay", now.day(), 2))))));
    rows += H::tr(H::td(pk_lang::get(10)) +
                  H::td(H::table(H::tr(H::th(pk_lang::get(58)) + H::th(pk_lang::get(84)) + H::th(pk_lang::get(151))) +
                                 H::tr(H::td(smallInput("cfgHour", "idSysTimeHour", now.hour(), 2)) +
                                       H::td(smallInput("cfgMinute", "idSysTimeMinute", now.minute(), 2)) +
                                       H::td(smallInput("cfgSecond", "idSysTimeSecond", now.second(), 2))))));
    // The time zone box stays empty when there is no time zone call.
    rows += H::tr(H::td(pk_lang::get(188)) + H::td(H::inputText("cfgTimeZone", zone, 32, 0, false, "idSysTimezone")));
    // The button runs the script instead of submitting a form. There is no form element in this
    // section.
    rows += "<tr colspan=\"3\">" + H::td(H::button(pk_lang::get(174), "setGeneralConfig();")) + "</tr>";
    return section("idAncDevConv", 302,
                   "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows + "</table>" + kScript);
}
