/*
 * Turns a submitted mobile settings form into a tMobileConfig. applyMobileForm works on a copy of
 * the stored config and writes it back only when every check passes, so a refused form leaves the
 * caller's config untouched. Free text fields change only when the form sends them, checkboxes are
 * read on every submit, and secrets go through their own rule. The helpers clamp the ping interval
 * and trial count to fixed ranges.
 */
#include "webconfig/mobile_form.h"

#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "web/tWebQuery.h"

namespace webconfig {

namespace {

// An absent key leaves the current value, so a form that omits a field keeps what is stored.
void takeText(const tWebQuery& query, const char* key, tString& value) {
    if (query.valuePresent(key)) value = query.value(key);
}

// The stored secret is never shown: an empty field keeps it, and only its
// ticked clear box (key + "Clear") removes it.
void secret(const tWebQuery& query, const char* key, tString& value) {
    if (query.checkboxChecked((tString(key) + "Clear").c_str()))
        value.clear();
    else if (!query.value(key).empty())
        value = query.value(key);
}

} // namespace

// Wraps each operator field in braces behind a tag. For example, longName "A", shortName "B",
// numeric "1" and act "7" give "lan{A}_san{B}_num{1}_act{7}".
tString operatorKey(const tMobileOperator& op) {
    return "lan{" + op.longName + "}_san{" + op.shortName + "}_num{" + op.numeric + "}_act{" + op.act + "}";
}

// Defaults to 15 s when the field gives no number, then clamps to 10 ... 3600. For example, 5
// gives 10 and 7200 gives 3600. The cast to 16 bits comes before the clamp.
uint16_t pingIntervalOf(const tWebQuery& query) {
    const uint16_t v = static_cast<uint16_t>(query.valueIntDef("cfgMobPingInterval", 15));
    return v < 10 ? 10 : v > 3600 ? 3600 : v;
}

// Defaults to 4, then clamps to 1 ... 10. For example, 0 gives 1 and 12 gives 10.
uint8_t pingTrialsOf(const tWebQuery& query) {
    const uint8_t v = static_cast<uint8_t>(query.valueIntDef("cfgMobPingTrialCount", 4));
    return v == 0 ? 1 : v > 10 ? 10 : v;
}

// Returns an empty string on success, or the refusal text, in which case cfg is not changed.
tString applyMobileForm(const tWebQuery& query, const tString& workDir, tMobileConfig& cfg) {
    tMobileConfig c = cfg;
    // The stored enable flag, not the form, decides whether the mobile-only fields are read at
    // all. While it is off, those fields keep their stored values.
    if (c.mobileEna) {
        c.umtsControl.userEnabled = query.checkboxChecked("cfgMobileUmtsUserEnable");
        c.umtsControl.resetAtMidnight = query.checkboxChecked("cfgMobileUmtsResetMidnight");
        secret(query, "cfgMobileUmtsPassword", c.umtsControl.password);
        takeText(query, "cfgMobileUmtsUsername", c.umtsControl.username);
        takeText(query, "cfgMobileUmtsProviderDomain", c.umtsControl.providerDomain);
        takeText(query, "cfgMobileUmtsAtdDialString", c.umtsControl.atdDialString);
        takeText(query, "cfgMobileCreditReqtStr", c.umtsControl.creditRequestStr);
        c.logWvDial = query.checkboxChecked("cfgMobileUmtsLogConn");
        c.smsEnabled = query.checkboxChecked("cfgSmsUserEnable");
        c.allowAnySender = query.checkboxChecked("cfgSmsAllowAnySender");
        takeText(query, "cfgSmsWhiteList", c.whiteList);
    }
    // The PIN and the fields below are read whether or not mobile is enabled.
    secret(query, "cfgSmsPin", c.pin);
    takeText(query, "cfgMobileOps", c.ops);
    takeText(query, "cfgMobPingSrv", c.umtsControl.pingServer);
    c.umtsControl.pingInterval = pingIntervalOf(query);
    c.umtsControl.trialCount = pingTrialsOf(query);
    c.umtsControl.pauseIfTraffic = query.checkboxChecked("cfgMobPingPauseIfTraffic");
    c.loadOps = query.checkboxChecked("cfgMobileLoadOpList");
    c.forceOps = query.checkboxChecked("cfgMobileForceOps");
    // An empty template name is accepted and clears the template. A non-empty name must be a plain
    // base name of an existing non-directory entry in workDir/mobile, and workDir must be known.
    if (query.valuePresent("cfgMobileCfgTemplateFile")) {
        c.cfgFileTemplate = query.value("cfgMobileCfgTemplateFile");
        const tString path = workDir + "/mobile/" + c.cfgFileTemplate;
        if (!c.cfgFileTemplate.empty() && (workDir.empty() || !kt::isSafeBaseName(c.cfgFileTemplate) ||
                                           !tFileInfo::exists(path.c_str()) || tFileInfo::isDirectory(path.c_str())))
            return "configuration template must be a file in " + workDir + "/mobile";
    }
    // Commit point: this is reached only after the template check has passed.
    cfg = c;
    return tString();
}

} // namespace webconfig
