// Mobile communication: the modem's dial-in, its connection watchdog by
// ping, the operator choice, the SIM PIN and the SMS control.  The dial-in
// password and the PIN are kept here as the modem setup needs them (the
// file is written readable by its owner only); they are never logged.
#include "config/cfg_section.h"

namespace {

#define MOBILE "mobileCommunication"
#define UMTS MOBILE "/umtsControl"
#define PING UMTS "/ping"
#define SMS MOBILE "/smsControl"

// A text for which an empty value means the given default.
#define MOBILE_TEXT_OR(element, name, expr, def) \
    tCfgAttr{element, name, tCfgType::Text, CFG_REF(expr), 0, def, false, 0, 0, false, true}

const tCfgAttr kMobile[] = {
    tCfgAttr{UMTS, nullptr, tCfgType::Text, nullptr},
    CFG_TEXT(MOBILE, "ops", mobile.ops, "", false),
    CFG_ROW(UMTS, "userEnabled", mobile.umtsControl.userEnabled, 0),
    CFG_ROW(UMTS, "resetAtMidnight", mobile.umtsControl.resetAtMidnight, 0),
    // Written for the modem setup's log switch; every read turns it on.
    CFG_ROW(UMTS, "logWvDial", mobile.logWvDial, 0),
    MOBILE_TEXT_OR(UMTS, "creditRequestStr", mobile.umtsControl.creditRequestStr, "*100#"),
    CFG_TEXT(UMTS, "password", mobile.umtsControl.password, "", false),
    CFG_TEXT(UMTS, "username", mobile.umtsControl.username, "", false),
    CFG_TEXT(UMTS, "providerDomain", mobile.umtsControl.providerDomain, "", false),
    MOBILE_TEXT_OR(UMTS, "atdDialString", mobile.umtsControl.atdDialString, "*99***1#"),
    CFG_TEXT(UMTS, "cfgFileTemplate", mobile.cfgFileTemplate, "", false),
    CFG_ROW(MOBILE, "forceOps", mobile.forceOps, 0),
    CFG_ROW(MOBILE, "loadOps", mobile.loadOps, 0),
    CFG_TEXT(PING, "server", mobile.umtsControl.pingServer, "", false),
    // Pinging more often than every 10 s loads the link; less often than
    // hourly does not watch it.
    CFG_CLAMPED(PING, "interval", mobile.umtsControl.pingInterval, 15, 10, 3600),
    CFG_CLAMPED(PING, "trialCount", mobile.umtsControl.trialCount, 8, 1, 10),
    CFG_ROW(PING, "pauseIfTraffic", mobile.umtsControl.pauseIfTraffic, 0),
    CFG_TEXT(MOBILE, "pin", mobile.pin, "", false),
    CFG_ROW(SMS, "userEnabled", mobile.smsEnabled, 0),
    CFG_ROW(SMS, "allowAnySender", mobile.allowAnySender, 0),
    CFG_TEXT(SMS, "whiteList", mobile.whiteList, "", false),
};

void readMobile(pk_config& c, tXML& xml, const tCfgSection& self) {
    cfgReadAttrs(c, xml, self.attrs, self.attrCount);
    cfgValues(c).mobile.logWvDial = true;
}

} // namespace

extern const tCfgSection cfgSectionMobile = {"mobileCommunication", 8, kMobile, sizeof kMobile / sizeof kMobile[0],
                                             readMobile, nullptr};
