// The key usage section: what each key and gesture does and on which
// logical display, the gesture sensor's approach threshold and the mode for
// visually handicapped users; sent to "/config/ttsKeyUsage.act".
#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "core/tParam.h"
#include "webconfig/active_keys.h"
#include "webconfig/pk_wa_configKeyUsage.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// Returns a default tstKeyInfo when there is no getter.
tstKeyInfo keyInfo(tstPkGeneralMethods& m, int key) {
    return m.getKeyInfo ? m.getKeyInfo(tePkUserInterface(key)) : tstKeyInfo();
}

// A slider over an option integer's bounds.
tString optionSlider(tstPkGeneralMethods& m, const webconfig::tConfigPageCalls& calls, teCfgVlaueInt option,
                     const char* name) {
    // When the bounds cannot be read, both become 1. The value then falls back to min when there
    // is no getter.
    int min = 1, max = 1;
    if (!calls.globalIntBounds || !calls.globalIntBounds(option, &min, &max)) min = max = 1;
    const int value = m.get_globalInt ? m.get_globalInt(option) : min;
    return H::inputRangeWithInfo(name, value, min, max, 1);
}

} // namespace

// Builds one table row per key. The row holds the key's usage dropdown, a logical display dropdown
// named cfgKey<n>Ld and its event dropdown.
tString pk_wp_config::getDedicatedKeyUsage(const tFrameList& frames, tePkUserInterface key) const {
    const tstKeyInfo info = keyInfo(*methods_, key);
    pk_web_htmlDropDown_keyUsage usage(unsigned(key), info.usage);
    pk_web_htmlDropDown_keyEvent event(unsigned(key), info.event);
    pk_web_htmlDropDown_frameSelection display(frames, info.logicalDisplay);
    display.setName("cfgKey" + tString::fromInt(key) + "Ld");
    return "<tr><td>" + pk_lang::get(384) + " " + tString::fromInt(key) + ":</td><td>" +
           usage.pk_web_htmlHelper(true) + "</td><td>" + display.pk_web_htmlHelper(true) + "</td><td>" +
           event.pk_web_htmlHelper(false) + "</td></tr>";
}

tString pk_wp_config::getKeyConfig(const tCfgViewer& viewer) const {
    tstPkGeneralMethods& m = *methods_;
    const bool vhcm = viewer.basic.vhcmEna;
    tString body = "<form action=\"" + tString(pk_wa_configKeyUsage::kPath) +
                   "\" accept-charset=\"UTF-8\" method=\"GET\"><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" +
                   H::tr(H::td(pk_lang::get(384)) + H::td(pk_lang::get(37)) + H::td(pk_lang::get(489)) +
                         H::td(pk_lang::get(385)));
    tFrameList frames;
    // The frame list is fetched with true here, while the display section passes false.
    if (m.getFrameList) m.getFrameList(&frames, true);
    // One row is added for each key that activeKeys returns.
    for (uint16_t key : webconfig::activeKeys(m, calls_)) body += getDedicatedKeyUsage(frames, tePkUserInterface(key));

    // The gesture rows only appear when a gesture sensor is reported. Without a threshold call the
    // threshold shows as 800.
    if (calls_.gestureSensor && calls_.gestureSensor()) {
        const uint16_t threshold = calls_.proximityThreshold ? calls_.proximityThreshold() : 800;
        // Gestures 1 to 6 take phrases 411 to 416, and only the first has no colon. Row 6 also
        // carries the approach threshold slider from 80 to 32000, whose onchange mirrors its value
        // into the box idCfgProxyDistance.
        for (int key = 1; key <= 6; ++key) {
            pk_web_htmlDropDown_keyUsage usage(unsigned(key), keyInfo(m, key).usage);
            body += "<tr><td>" + pk_lang::get(tePkLangPhrase(410 + key)) + (key == 1 ? "" : ":") + "</td><td>" +
                    usage.pk_web_htmlHelper(true);
            if (key == 6)
                body += "<br/>" + pk_lang::get(417) + ":&nbsp;" + pk_lang::get(419) +
                        H::inputRange("cfgProxyApproachTriggerValue", threshold, 80, 32000, 1, "",
                                      "document.getElementById( 'idCfgProxyDistance' ).value = this.value;") +
                        pk_lang::get(418) + "&nbsp;(" +
                        H::inputTextInt("", threshold, 5, 0, true, "idCfgProxyDistance") + ")";
            body += "</td></tr>";
        }
    }
    // The mode for visually handicapped users is only offered when the basic configuration enables
    // it.
    if (vhcm) {
        tVhcm mode;
        // A default mode is used when the getter is missing or fails.
        if (!m.getVhcm || !m.getVhcm(&mode)) mode = tVhcm();
        pk_web_htmlDropDown_vhcmActivator activator(mode.activationMode);
        tString radios;
        // This adds three radios for operating modes 0 to 2, labelled with phrases 500 to 502. A
        // line break goes before each radio but the first.
        for (int op = 0; op <= 2; ++op)
            radios += tString(op ? "<br/>" : "") + H::inputRadio("vhcmOpMode", tString::fromInt(op), mode.opMode == op) +
                      "&nbsp;" + pk_lang::get(tePkLangPhrase(500 + op));
        body += "<tr><th colspan=\"3\">" + pk_lang::get(495) + "</th></tr><tr><td>" + pk_lang::get(117) + "</td><td>" +
                radios + "</td>" + H::td(activator.pk_web_htmlHelper(true)) + "</tr>";
        body += "<tr><td>" + pk_lang::get(493) + ":</td><td>" +
                optionSlider(m, calls_, CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME,
                             "cfgKeyStrokeDurForEnaVisHandiCappedMode") +
                "</td></tr>";
        body += "<tr><td>" + pk_lang::get(494) + ":</td><td>" +
                optionSlider(m, calls_, CFG_INT_VHCM_ACTIVE_TIME, "cfgActiveTimeVisHandiCappedMode") + "</td></tr>";
    }
    body += "<tr><td colspan=\"3\">" + H::submitDefault() + "</td></tr></table></form>";
    // The section heading phrase depends on whether that mode is enabled.
    return section("idAncKeyUsage", vhcm ? 382 : 383, body);
}
