// The illumination section.  It has no form: its button sends the JSON
// command "cfgIllumination", whose handler in the controller stores the
// values, and the command always takes the sliders' values.
#include "core/pk_lang.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// Each radio is checked by comparing aux.opMode with one of these values. The radio named "Timed"
// uses kModeProximity.
enum { kModeOff = 0, kModeOn = 1, kModeProximity = 2, kModeKeyStroke = 3 };
constexpr int kMaxRange_mm = 9000;

// The command takes each value from the element with the given id. The slider ids must match those
// slider() derives from its base name. The ids idUsysLow and idUsysHigh and the two checkbox ids
// must also exist on the page.
const char* const kIlluminationSubmit =
    "comm_action('cfgIllumination',{cfgIlumOpMode:util_getRadioGrpValue('cfgIlumOpMode').toString(),"
    "cfgIlumTime:Number(document.getElementById('idCfgIlumTimeSlide').value),"
    "cfgIlumPwmRatio:Number(document.getElementById('idCfgIlumPwmRatioSlide').value),"
    "cfgIlumRange:Number(document.getElementById('idCfgIlumRangeSlide').value),"
    "cfgIlumMinRange:Number(document.getElementById('idCfgIlumMinRangeSlide').value),"
    "cfgIlumRangeRate:Number(document.getElementById('idCfgIlumRangeRateSlide').value),"
    "UsysLow:Number(document.getElementById('idUsysLow').value),"
    "UsysHigh:Number(document.getElementById('idUsysHigh').value),"
    "cfgIllFDTD:(document.getElementById('idCfgIllFDTD').checked?true:false),"
    "cfgIllConsProxRate:(document.getElementById('idCfgIllConsProxRate').checked?true:false)},null);";

// A slider with a text box beside it; each follows the other.
tString slider(const char* base, const char* name, int min, int max, int value, const tString& before,
               const tString& after, const tString& label, int size, bool withStep) {
    // Both ids are derived from the base name, so "Time" gives idCfgIlumTimeSlide and
    // idCfgIlumTimeTxt.
    const tString slide = tString("idCfgIlum") + base + "Slide", text = tString("idCfgIlum") + base + "Txt";
    const tString v = tString::fromInt(value);
    // Each element's onchange copies its value into the other. A typed value therefore reaches the
    // slider, which is what the command reads. withStep adds step="1".
    return before + "<input type=\"range\" id=\"" + slide + "\" min=\"" + tString::fromInt(min) + "\" max=\"" +
           tString::fromInt(max) + "\"" + (withStep ? " step=\"1\"" : "") +
           " onchange=\"document.getElementById( '" + text + "' ).value = this.value;\" name=\"" + name +
           "\" value=\"" + v + "\"/>" + after + "<br/>" + label + "&nbsp;<input size=\"" + tString::fromInt(size) +
           "\" id=\"" + text + "\" onchange=\"document.getElementById( '" + slide +
           "' ).value = this.value;\" value=\"" + v + "\"/>";
}

} // namespace

tString pk_wp_config::getIluminationCfg(const tCfgViewer& viewer) const {
    // When illumination is disabled the section returns empty and is left out of the page.
    if (!viewer.basic.illuminationEna) return tString();
    tAuxControl aux;
    // The configuration stays default-constructed when there is no getter.
    if (methods_->auxCntrl_getCfg) methods_->auxCntrl_getCfg(&aux);
    auto mode = [&](const char* value, int m, tePkLangPhrase label) {
        return H::inputRadio("cfgIlumOpMode", value, aux.opMode == static_cast<uint32_t>(m)) + pk_lang::get(label);
    };
    tString t = "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">";
    t += H::tr(H::td(pk_lang::get(117), 0, 4) + H::td(mode("cfgIlumOpModePermOn", kModeOn, 336)) +
               H::td("<img width=\"300\" src=\"/web/illumination.svg\" alt=\"illumination.svg\"/>", 0, 11));
    t += H::tr(H::td(mode("cfgIlumOpModePermOff", kModeOff, 337)));
    t += H::tr(H::td(mode("cfgIlumOpModeTimed", kModeProximity, 338)));
    t += H::tr(H::td(mode("cfgIlumOpModeKeyStroke", kModeKeyStroke, 639)));
    t += H::tr(H::td(pk_lang::get(507)) +
               H::td(H::inputCheckBox("cfgIllFDTD", aux.fromDuskTillDawn, false, "", "idCfgIllFDTD")));
    t += H::tr("<td colspan=\"2\">" +
               slider("Time", "cfgIlumTime", 1, 254, aux.onTime_s, "1 s", "254 s", pk_lang::get(187), 3, true) +
               "</td>");
    t += H::tr("<td colspan=\"2\">" + slider("PwmRatio", "cfgIlumPwmRatio", 1, 100, aux.pwmRatio, "0 %", "100 %",
                                             pk_lang::get(601), 3, true) +
               "</td>");
    const tString maxRange = tString::fromInt(kMaxRange_mm);
    // The range offset runs from 0 to kMaxRange_mm without a step attribute.
    t += H::tr("<td colspan=\"2\">" +
               slider("Range", "cfgIlumRange", 0, kMaxRange_mm, aux.rangeOffset,
                      "(" + pk_lang::get(342) + ")&nbsp;0 mm&nbsp;",
                      "&nbsp;" + maxRange + " mm&nbsp;(" + pk_lang::get(345) + ")", pk_lang::get(340), 4, false) +
               "</td>");
    // The minimum range runs from 0 to 600 mm.
    t += H::tr("<td colspan=\"2\">" + slider("MinRange", "cfgIlumMinRange", 0, 600, aux.minRange, "0 mm&nbsp;",
                                             "&nbsp;600 mm", pk_lang::get(576), 4, false) +
               "</td>");
    // The proximity rate runs from 1 to 100. The box next to it sets considerProxyRate.
    t += H::tr("<td colspan=\"2\">" +
               slider("RangeRate", "cfgIlumRangeRate", 1, 100, aux.proxyRate,
                      "(" + pk_lang::get(343) + ")&nbsp;0&nbsp;",
                      "&nbsp;100&nbsp;(" + pk_lang::get(344) + ")", pk_lang::get(341), 4, false) +
               "&nbsp;(" + pk_lang::get(234) + " " +
               H::inputCheckBox("cfgIllConsProxRate", aux.considerProxyRate, false, "", "idCfgIllConsProxRate") +
               ")</td>");
    // The off and on voltages are rendered by hysterisRanges under the base name "Usys". The
    // button below runs the submit script.
    t += "<tr><td colspan=\"2\">" + H::hysterisRanges("Usys", aux.offVoltage, 10500, aux.onVoltage, 13000, 500) +
         "</td></tr><tr><td colspan=\"2\">" + H::button(pk_lang::get(174), kIlluminationSubmit) + "</td></tr></table>";
    return section("idAncIllumination", 60, t);
}
