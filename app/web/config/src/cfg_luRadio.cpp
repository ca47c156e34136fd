// The radio module section and its action "/config/luRadio.act".  The
// network's authentication value is a secret of the radio link: the page
// never shows it, and an empty field keeps the stored one.
#include "core/pk_lang.h"
#include "form_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;
using namespace webconfig;

namespace {

// Closes the current row and opens the right-aligned label cell of the next row, so each row()
// call leaves the table ready for the next label; the opening string below ends with that same
// open cell.
constexpr const char* kLabelEnd = "</td></tr><tr><td align=\"right\">";

// Gives a default-constructed record when the getter is missing. handle starts from this record,
// so a field missing from the query keeps its stored value.
tAuxControl storedRecord(tstPkGeneralMethods* methods) {
    tAuxControl aux;
    if (methods->auxCntrl_getCfg) methods->auxCntrl_getCfg(&aux);
    return aux;
}

} // namespace

tString pk_wp_config::getLuRadioConfig(const tCfgViewer& viewer) const {
    // Only users with rightAll see the section; any other viewer, or a missing rights check, gets
    // an empty string.
    if (!methods_->user_hasRight || !methods_->user_hasRight(viewer.user, rightAll)) return tString();
    const tAuxControl aux = storedRecord(methods_);
    pk_web_htmlDropDown_luRadioRole role(static_cast<int>(aux.role));
    pk_web_htmlDropDown_luRadioDataRate rate(static_cast<int>(aux.dataRate));

    tString t = "<form action=\"/config/luRadio.act\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" "
                "cellspacing=\"3\"><tr><td align=\"right\">";
    auto row = [&](tePkLangPhrase label, const tString& value) {
        t += pk_lang::get(label) + "</td><td colspan=\"2\">" + value + kLabelEnd;
    };
    // Like row, but the value and an "ms" unit cell share the two right-hand columns.
    auto rowMs = [&](tePkLangPhrase label, const tString& value) {
        t += pk_lang::get(label) + "</td><td>" + value + "</td><td>ms</td></tr><tr><td align=\"right\">";
    };
    row(19, role.pk_web_htmlHelper(true));
    row(17, rate.pk_web_htmlHelper(true));
    row(16, H::inputText("cfgLuRadioChannelMask", hexText(aux.channelMask, 4), 6, 6));
    row(18, H::inputText("cfgLuRadioPanId", hexText(aux.panId, 4), 6, 6));
    rowMs(20, H::inputTextInt("cfgLuRadioScanTime", aux.scanTime_ms, 5, 5));
    rowMs(21, H::inputTextInt("cfgLuRadioSleepTime", aux.sleepTime_ms, 5, 5));
    // The password field is drawn without a value. The trace level slider's range, -1 to 10,
    // matches the bounds handle uses for cfgLuRadioTL.
    t += pk_lang::get(15) + "</td><td colspan=\"2\">" + H::inputPassword("cfgLuRadioAuthSeq") +
         "</td></tr><tr><td align=\"right\">trace level</td><td colspan=\"2\"><input type=\"range\" "
         "name=\"cfgLuRadioTL\" min=\"-1\" max=\"10\" step=\"1\" value=\"" +
         tString::fromInt(aux.traceLevel) + "\"/></td></tr>";
    // One hex field per master, named cfgLuRadioMasterMac0 and up; handle rebuilds the same names
    // to read them back.
    for (int i = 0; i < tAuxControl::MASTER_COUNT; ++i)
        t += "<tr><td align=\"right\">" + pk_lang::get(22) + " " + tString::fromInt(i) + "</td><td colspan=\"2\">" +
             H::inputText("cfgLuRadioMasterMac" + tString::fromInt(i), hexText(aux.validMasters[i], 16), 24, 24) +
             "</td></tr>";
    t += "<tr><td colspan=\"3\">" + H::submitDefault() + "</td></tr></table></form><br>";
    return section("idAncLuRadio", 14, t);
}

void pk_wa_configLuRadio::handle(const tWebQuery& q) {
    // Without a setter nothing is read or saved.
    if (!methods_->auxCntrl_setCfg) return;
    tAuxControl aux = storedRecord(methods_);
    // A negative index means the posted text matches no option, so the stored role stays.
    const int role = pk_web_htmlDropDown_luRadioRole(0).indexOfSelectedOption(q.value("cfgLuRadioRole"));
    if (role >= 0) aux.role = static_cast<uint32_t>(role);
    takeInt(q, "cfgLuRadioDataRate", 0, 3, &aux.dataRate);
    takeHex(q, "cfgLuRadioChannelMask", 0xffff, &aux.channelMask);
    takeHex(q, "cfgLuRadioPanId", 0xffff, &aux.panId);
    takeInt(q, "cfgLuRadioScanTime", 0, 0xffff, &aux.scanTime_ms);
    takeInt(q, "cfgLuRadioSleepTime", 0, 0xffff, &aux.sleepTime_ms);
    takeHex(q, "cfgLuRadioAuthSeq", 0xffffffffu, &aux.authSeq);
    takeInt(q, "cfgLuRadioTL", -1, 10, &aux.traceLevel);
    // Each master accepts any 64-bit hex value.
    for (int i = 0; i < tAuxControl::MASTER_COUNT; ++i)
        takeHex(q, ("cfgLuRadioMasterMac" + tString::fromInt(i)).c_str(), UINT64_MAX, &aux.validMasters[i]);
    // The whole record is written back at once and then saved, so fields that were not posted keep
    // their stored values.
    methods_->auxCntrl_setCfg(&aux);
    save("radio cfg");
}
