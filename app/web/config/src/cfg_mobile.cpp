// The mobile communication section: the modem's identity, SIM PIN (and PUK
// when the SIM is blocked), SMS reception, data link, reachability check,
// dial-up template and the operator selection, sent to "/config/sms.act".
// Stored secrets are not sent back to the browser: their fields show only
// whether one is set, and an empty field keeps it.
#include "core/mobile_operators.h"
#include "core/mobile_state.h"
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "kt/html_escape.h"
#include "webconfig/mobile_form.h"
#include "webconfig/pk_wa_configSms.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// A label spanning two columns, so the value lands in the third column of the three-column table.
tString mobileLabel(tePkLangPhrase phrase) { return "<td colspan=\"2\">" + pk_lang::get(phrase) + ":</td>"; }

// Escapes text that comes from the modem before it is put into the page.
tString text(const tString& value) { return kt::htmlEscape(value); }

// A read-only input with no size limit, used for values the form only shows.
tString readOnly(const char* name, const tString& value) { return H::td(H::inputText(name, value, 0, 0, true)); }

// Whether a secret is stored, and the box that clears a stored one.
tString isSet(const tString& secret, const char* field) {
    if (secret.empty()) return "&nbsp;(not set)";
    const tString box = tString(field) + "Clear";
    return "&nbsp;(set)&nbsp;" + H::inputCheckBox(box, false, false, "", "id" + box) + "<label for=\"id" + box +
           "\">clear</label>";
}

const char* modeText(int mode) {
    // Only modes 0, 1, 2 and 4 have names; 3 and any other value give "invalid".
    switch (mode) {
    case 0: return "automatic";
    case 1: return "manual";
    case 2: return "deregister";
    case 4: return "manual/automatic";
    }
    return "invalid";
}

const char* stateText(int state) {
    static const char* const kStates[] = {"unknown", "available", "current", "forbidden"};
    // Bounds-checks the index, so a state outside 0 to 3 gives "invalid" rather than reading past
    // the table.
    return state >= 0 && state < 4 ? kStates[state] : "invalid";
}

const char* actText(const tString& act) {
    // A non-numeric access technology string becomes -1 before it reaches mode_str.
    return tMobileState::mode_str(static_cast<tePkMobileRan>(act.toIntDef(-1)));
}

tString currentName(const tMobileOperator& op) {
    // The operator's format decides which of its three names is shown; any other format gives
    // "invalid".
    switch (op.format) {
    case 0: return text(op.longName) + " (long alphanumeric)";
    case 1: return text(op.shortName) + " (short alphanumeric)";
    case 2: return text(op.numeric) + " (numeric)";
    }
    return "invalid";
}

// The built-in APN presets as script data; the browser fills the link
// fields from the one chosen.
tString presetScript(const webconfig::tConfigPageCalls& calls) {
    tString rows;
    tStringList p;
    for (unsigned i = 0; calls.apnPreset && calls.apnPreset(i, &p); ++i) {
        if (p.size() != 6) break;
        rows += tString(i ? "," : "") + "{name:'" + H::jsString(p[0]) + "',apn:'" + H::jsString(p[1]) + "',ds:'" +
                H::jsString(p[2]) + "',user:'" + H::jsString(p[3]) + "',pw:'" + H::jsString(p[4]) +
                "',creditUSSD:'" + H::jsString(p[5]) + "'}\r\n";
    }
    // The script first adds a "_" option with value -1, then one option per preset, using the
    // preset's index as the option value. preselectApnSettings ignores -1 and copies the chosen
    // preset into the inputs by id, so those ids must match the ones mobileConfig gives the link
    // fields.
    return "\r\n<script type=\"text/javascript\" language=\"javascript\">\r\nvar arProfiles = new Array(" + rows +
           ");\r\n"
           "(function() {\r\n"
           "  var sel = document.getElementById('idApnSelection');\r\n"
           "  sel.options.add(new Option('_', '-1'));\r\n"
           "  for (var i = 0; i < arProfiles.length; i++) sel.options.add(new Option(arProfiles[i].name, i));\r\n"
           "})();\r\n"
           "function preselectApnSettings() {\r\n"
           "  var i = Number(document.getElementById('idApnSelection').value);\r\n"
           "  if (i < 0 || i >= arProfiles.length) return;\r\n"
           "  var p = arProfiles[i];\r\n"
           "  document.getElementById('idcfgMobileUmtsUsername').value = p.user;\r\n"
           "  document.getElementById('idcfgMobileUmtsPassword').value = p.pw;\r\n"
           "  document.getElementById('idcfgMobileUmtsProviderDomain').value = p.apn;\r\n"
           "  document.getElementById('idcfgMobileUmtsAtdDialString').value = p.ds;\r\n"
           "  document.getElementById('idcfgMobileCreditReqtStr').value = p.creditUSSD;\r\n"
           "}\r\n"
           "</script>";
}

tString linkRow(tePkLangPhrase phrase, tePkLangPhrase hint, const char* name, const tString& value) {
    // The input's id is "id" plus its name, which is what the preset script looks up. A hint of 0
    // means the label ends with a plain colon.
    const tString id = tString("id") + name;
    return "<td colspan=\"2\">" + pk_lang::get(phrase) + (hint ? ":<br/>" + pk_lang::get(hint) : tString(":")) +
           "</td>" + H::td(H::inputText(name, value, 0, 0, false, id));
}

} // namespace

// Returns empty when the list cannot be read or loading the operator list is turned off. cfg is
// changed: a stored selection that matches no listed operator is reset to "auto", so exactly one
// radio starts checked.
tString pk_wp_config::mobileConfigOperatorSelection(tMobileConfig& cfg) const {
    tOperatorList list;
    if (!methods_->mobile_getOperatorList || !methods_->mobile_getOperatorList(&list) || !cfg.loadOps)
        return tString();
    tString out = H::h("operator selection", 2) + H::inputCheckBox("cfgMobileForceOps", cfg.forceOps) +
                  "&nbsp;force selection (otherwise do also auto)<table>";
    out += "<tr><th colspan=\"5\">current operator</th></tr>";
    out += H::tr(H::td("mode") + H::td("name") + H::td("AcT"));
    out += H::tr(H::td(modeText(list.mode)) + H::td(currentName(list.current)) + H::td(actText(list.current.act)));
    out += H::tr(H::td("sel") + H::td("name") + H::td("numeric") + H::td("AcT") + H::td("state"));
    bool found = false;
    // Null entries are skipped here and in the table loop below.
    for (const auto& op : list.entries)
        if (op && webconfig::operatorKey(*op) == cfg.ops) found = true;
    if (!found) cfg.ops = "auto";
    out += H::tr(H::td(H::inputRadio("cfgMobileOps", "auto", cfg.ops == "auto")) + "<td colspan=\"4\">auto select</td>");
    for (const auto& op : list.entries) {
        if (!op) continue;
        const tString key = webconfig::operatorKey(*op);
        out += H::tr(H::td(H::inputRadio("cfgMobileOps", key, key == cfg.ops)) + H::td(text(op->longName)) +
                     H::td(text(op->numeric)) + H::td(actText(op->act)) + H::td(stateText(op->state)));
    }
    return out + "</table>";
}

tString pk_wp_config::mobileConfig(const tCfgViewer&) const {
    tMobileConfig cfg;
    if (methods_->getMobileConfig) methods_->getMobileConfig(&cfg);
    // With mobile turned off the whole section is left out.
    if (!cfg.mobileEna) return tString();
    tMobileState state;
    // If reading the modem state fails, every read-only field shows an empty default state.
    if (!methods_->getMobileState || !methods_->getMobileState(&state)) state = tMobileState();
    const tString workDir = methods_->workDir ? methods_->workDir() : tString();
    // Templates are listed from the work directory's "mobile" folder; with no work directory an
    // empty folder path is passed.
    pk_web_htmlDropDown_files templates("cfgMobileCfgTemplateFile", workDir.empty() ? tString() : workDir + "/mobile",
                                        cfg.cfgFileTemplate);
    tString operators = mobileConfigOperatorSelection(cfg);
    // The operator table sits in a cell to the right of the first row and spans the rows below it.
    if (!operators.empty()) operators = "<td rowspan=\"24\">" + operators + "</td>";
    tString puk;
    // The PUK field appears only when the SIM asks for it, and it is appended to the PIN cell.
    if (calls_.mobilePukRequired && calls_.mobilePukRequired())
        puk = pk_lang::get(88) + "<br/>SIM PUK: " + H::inputText("cfgSmsPuk", "", 8);

    const webconfig::tConfigPageCalls& calls = calls_;
    const tMobileConfig::tUmtsControl& u = cfg.umtsControl;
    tString rows;
    rows += H::tr(mobileLabel(475) + readOnly("num", state.sim.number) + operators);
    rows += H::tr(mobileLabel(476) + readOnly("imei", state.device.imei));
    rows += H::tr(mobileLabel(477) + readOnly("imsi", state.sim.imsi));
    rows += H::tr(mobileLabel(479) + readOnly("imsi", state.sim.ccid));
    rows += H::tr(mobileLabel(478) + readOnly("manu", state.device.manufacturer + " - " + state.device.product));
    rows += H::tr("<td colspan=\"2\">LAC:</td>" + H::td(H::inputTextInt("lac", int64_t(state.lac), 0, 0, true)));
    rows += H::tr("<td colspan=\"2\">CID:</td>" + H::td(H::inputTextInt("cid", int64_t(state.cid), 0, 0, true)));
    // The PIN field is always drawn empty; isSet only tells whether a PIN is stored.
    rows += H::tr(mobileLabel(232) + H::td(H::inputText("cfgSmsPin", "", 4, 4) + isSet(cfg.pin, "cfgSmsPin") + puk));
    rows += H::tr(mobileLabel(233) + H::td(H::inputCheckBox("cfgSmsUserEnable", cfg.smsEnabled)));
    rows += H::tr(mobileLabel(235) + H::td(H::inputCheckBox("cfgSmsAllowAnySender", cfg.allowAnySender)));
    rows += H::tr(mobileLabel(236) + H::td(H::inputText("cfgSmsWhiteList", cfg.whiteList, 48, 128)));
    rows += H::tr("<td colspan=\"3\">(" + pk_lang::get(237) + ": 4901511234567)</td>");
    rows += H::tr("<td colspan=\"2\">" + pk_lang::get(238) + " " + pk_lang::get(0) + ":</td>" +
                  H::td(H::inputCheckBox("cfgMobileUmtsUserEnable", u.userEnabled)));
    rows += H::tr("<td colspan=\"2\">log wvdial connect attempts:</td>" +
                  H::td(H::inputCheckBox("cfgMobileUmtsLogConn", cfg.logWvDial)));
    rows += H::tr(mobileLabel(239) + H::td(H::inputCheckBox("cfgMobileUmtsResetMidnight", u.resetAtMidnight)));
    rows += H::tr("<td colspan=\"2\">" + pk_lang::get(439) +
                  "</td><td><select id=\"idApnSelection\" onchange=\"preselectApnSettings();\"></select></td>");
    rows += H::tr(linkRow(272, 274, "cfgMobileUmtsUsername", u.username));
    // Like the PIN, the link password is never filled in from the store; a chosen APN preset can
    // still fill it in the browser.
    rows += H::tr("<td colspan=\"2\">" + pk_lang::get(273) + ":<br/>" + pk_lang::get(274) + "</td>" +
                  H::td(H::inputText("cfgMobileUmtsPassword", "", 0, 0, false, "idcfgMobileUmtsPassword") +
                        isSet(u.password, "cfgMobileUmtsPassword")));
    rows += H::tr(linkRow(275, 274, "cfgMobileUmtsProviderDomain", u.providerDomain));
    rows += H::tr(linkRow(276, 0, "cfgMobileUmtsAtdDialString", u.atdDialString));
    rows += H::tr(linkRow(176, 0, "cfgMobileCreditReqtStr", u.creditRequestStr));
    // The ping label spans four rows: the server row here and the interval, trial count and pause
    // rows after it. The test button sends the server typed in, not the stored one.
    rows += H::tr("<td rowspan=\"4\">" + pk_lang::get(177) + ":</td>" + H::td(pk_lang::get(280) + ":") +
                  H::td(H::inputText("cfgMobPingSrv", u.pingServer, 0, 0, false, "idcfgMobPingSrv") +
                        H::button("test", "comm_action('ping',{task:'testPing',ip:j('#idcfgMobPingSrv').val()},null);")));
    rows += H::tr(H::td(pk_lang::get(253) + ":") +
                  H::td(H::inputTextInt("cfgMobPingInterval", u.pingInterval, 4, 4, false, "idcfgMobPingInterval")));
    rows += H::tr(H::td(pk_lang::get(254) + ":") +
                  H::td(H::inputTextInt("cfgMobPingTrialCount", u.trialCount, 2, 2, false, "idcfgMobPingTrialCount")));
    rows += H::tr(H::td(pk_lang::get(637)) + H::td(H::inputCheckBox("cfgMobPingPauseIfTraffic", u.pauseIfTraffic, false,
                                                                      "", "idcfgMobPingPauseIfTraffic")));
    rows += H::tr(mobileLabel(255) + H::td(templates.pk_web_htmlHelper(true)));
    rows += H::tr(mobileLabel(256) + H::td(H::inputCheckBox("cfgMobileLoadOpList", cfg.loadOps)));
    rows += H::tr("<td colspan=\"3\">" + H::submitDefault() + "</td>");

    // The form posts to pk_wa_configSms::kPath. The remaining-amount button only sets a page
    // variable. The preset script comes after the form so that idApnSelection already exists when
    // it runs.
    return section("idAncMobile", 87,
                   tString("<form action=\"") + pk_wa_configSms::kPath +
                       "\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows +
                       "</table></form><br><button type=\"button\" onclick=\"boGetRemainingMobileAmount = true;\">" +
                       pk_lang::get(175) + "</button>" + presetScript(calls));
}
