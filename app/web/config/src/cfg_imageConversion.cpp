// The image conversion section and its action "/config/imageConversion.act".
// The controller's setter stores the settings, saves the configuration and
// renders the panels' content again.
#include "core/image_operation_settings.h"
#include "core/pk_lang.h"
#include "form_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;
using S = tstImageOperationSettings;

namespace {

// Beyond these a picture is all black or all white.
constexpr double kMinGamma = 0.1, kMaxGamma = 10.0;
// Brightening values outside 0 to 10 are ignored.
constexpr double kMinBrightening = 0.0, kMaxBrightening = 10.0;

// A label cell followed by a checkbox spanning the remaining two columns.
tString checkRow(tePkLangPhrase label, const char* name, bool checked) {
    return "<tr><td>" + pk_lang::get(label) + ":</td><td colspan=\"2\">" + H::inputCheckBox(name, checked) +
           "</td></tr>";
}

// The value is formatted with %g, so 2.2 shows as "2.2" and 1.0 as "1".
tString valueRow(tePkLangPhrase label, const char* box, bool checked, const char* name, float value) {
    return "<tr><td>" + pk_lang::get(label) + ":</td><td>" + H::inputCheckBox(box, checked) + "</td><td>" +
           pk_lang::get(394) + H::inputText(name, tString::sprintfmt("%g", static_cast<double>(value)), 5) +
           "</td></tr>";
}

// The text is parsed twice with different defaults, which lie below min and above max. Both
// results only agree when the text really parses, so "abc" gives min-1 and max+1 and keeps the
// field. "2.5" gives 2.5 twice and is stored when it lies within the range.
void takeFloat(const tWebQuery& q, const char* key, double min, double max, float* field) {
    const tString text = q.value(key).trim();
    const double a = text.toDoubleDef(min - 1), b = text.toDoubleDef(max + 1);
    if (a == b && a >= min && a <= max) *field = static_cast<float>(a);
}

} // namespace

// The section is empty when there is no settings getter.
tString pk_wp_config::imageOptions(const tCfgViewer&) const {
    if (!calls_.getImageSettings) return tString();
    S s;
    calls_.getImageSettings(&s);
    pk_web_htmlDropDown_colorDepth depth(s.ditherColorDepth);
    pk_web_htmlDropDown_ditherAlgorithmn algorithm(s.ditherAlgorithm);
    const tString t =
        "<form action=\"/config/imageConversion.act\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" "
        "cellspacing=\"3\">" +
        checkRow(387, "cfgDitherEna", s.dither()) +
        H::tr(H::td(pk_lang::get(388) + ":") + H::td(depth.pk_web_htmlHelper(true), 2)) +
        H::tr(H::td(pk_lang::get(635)) + H::td(algorithm.pk_web_htmlHelper(true), 2)) +
        checkRow(389, "cfgStretchEna", s.stretch()) + checkRow(390, "cfgInvertEna", s.invert()) +
        valueRow(392, "cfgGammaEna", s.gammaCorrection(), "cfgGammaValue", s.gammaCorrectionValue) +
        valueRow(393, "cfgBrightLinEna", s.brightenLinear(), "cfgBrightLinValue", s.brightenLinearValue) +
        "<tr><td colspan=\"3\">" + H::submitDefault() + "</td></tr></table></form>";
    return section("idAncImgConv", 386, t);
}

// Starts from the current settings and overwrites them from the form. Nothing happens unless both
// the getter and the setter exist.
void pk_wa_configImageConversion::handle(const tWebQuery& q) {
    if (!calls_.getImageSettings || !calls_.setImageSettings) return;
    S s;
    calls_.getImageSettings(&s);
    // An unticked box is absent from the query, so its flag is cleared.
    s.set(S::DITHER, q.checkboxChecked("cfgDitherEna"));
    s.set(S::STRETCH, q.checkboxChecked("cfgStretchEna"));
    s.set(S::INVERT, q.checkboxChecked("cfgInvertEna"));
    s.set(S::GAMMA_CORRECTION, q.checkboxChecked("cfgGammaEna"));
    s.set(S::BRIGHTEN_LINEAR, q.checkboxChecked("cfgBrightLinEna"));
    takeFloat(q, "cfgGammaValue", kMinGamma, kMaxGamma, &s.gammaCorrectionValue);
    takeFloat(q, "cfgBrightLinValue", kMinBrightening, kMaxBrightening, &s.brightenLinearValue);
    // The index of the submitted option is taken as the depth. When the lookup returns -1, the
    // current depth is kept.
    const int depth = pk_web_htmlDropDown_colorDepth(0).indexOfSelectedOption(q.value("cfgColorDepth"));
    if (depth >= 0) s.ditherColorDepth = static_cast<tePkColorDepth>(depth);
    int64_t algorithm = 0;
    // Only algorithm numbers from 0 to 4 are taken. Anything else keeps the current algorithm.
    if (webconfig::formInt(q, "cfgDitherAlgorithmn", 0, 4, &algorithm))
        s.ditherAlgorithm = static_cast<tePkDitherAlgorithm>(algorithm);
    // The setter saves the configuration itself.
    calls_.setImageSettings(s);
}
