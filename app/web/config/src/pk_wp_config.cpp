/*
 * Builds the configuration web page from one table of sections. viewerOf() gathers the requesting
 * user's rights and the device switches into a tCfgViewer. pageContent() then walks kSections in
 * order and appends the output of each builder whose shown condition holds. navBar() walks the
 * same table with each row's separate linked condition, and is added only for viewers with the
 * config right. section() wraps a builder's output in a collapsible list item. Its checkbox id and
 * its "navid"-prefixed item id are the targets of navLink() and of the reopening code in cfgTs.js.
 */
#include "webconfig/pk_wp_config.h"

#include "core/pk_lang.h"
#include "web/mg_session.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

namespace {

using tBuilder = tString (pk_wp_config::*)(const tCfgViewer&) const;
using tCondition = bool (*)(const tCfgViewer&);

// One section of the page and its link in the navigation bar.  The link's
// condition is its own: it may name a section that its builder leaves out.
struct tSectionRow {
    // Id of the section's checkbox; the enclosing list item gets the id "navid" followed by this
    // text.
    const char* anchor;
    tePkLangPhrase title;
    tBuilder build;
    tCondition shown;   // the frame's condition for the section
    tCondition linked;  // the navigation bar's condition for the link
    // When set, its result replaces title as the link text; only the key usage row sets it.
    tePkLangPhrase (*label)(const tCfgViewer&) = nullptr;  // a label other than the title
};

bool always(const tCfgViewer&) { return true; }
bool configRight(const tCfgViewer& v) { return v.configRight; }
bool reseller(const tCfgViewer& v) { return v.reseller; }
bool saveEnergy(const tCfgViewer& v) { return v.basic.saveEnergyEna; }
bool configRightAndReseller(const tCfgViewer& v) { return v.configRight && v.reseller; }
bool resellerAndDab(const tCfgViewer& v) { return v.reseller && v.basic.dabEna; }
bool calamityMode(const tCfgViewer& v) { return v.basic.calamityModeEna; }
bool mobile(const tCfgViewer& v) { return v.mobileEna; }
// Picks the key usage link text from the vhcmEna switch; phrase 383 is also that row's own title.
tePkLangPhrase keyTitle(const tCfgViewer& v) { return v.basic.vhcmEna ? 382 : 383; }
bool audioAndReseller(const tCfgViewer& v) { return v.basic.audioEna && v.reseller; }
bool illuminationEna(const tCfgViewer& v) { return v.basic.illuminationEna; }
bool pcdiEna(const tCfgViewer& v) { return v.basic.pcdiEna; }
bool resellerAndLcd(const tCfgViewer& v) { return v.reseller && v.lcdActive; }

// In page order, which is also the order of the links.
const tSectionRow kSections[] = {
    {"idBasicCfg", 522, &pk_wp_config::basicConfiguration, always, reseller},
    {"idAncUserMgmt", 303, &pk_wp_config::userManagement, always, always},
    {"idAncDevConv", 302, &pk_wp_config::generalDeviceOptions, configRight, always},
    {"idAncRestartSys", 292, &pk_wp_config::rebootOptions, configRight, always},
    {"idAncPwrFail", 525, &pk_wp_config::powerFailOptions, configRight, always},
    {"idAncTTS", 189, &pk_wp_config::ttsCfg, configRightAndReseller, audioAndReseller},
    {"idAncSleep", 288, &pk_wp_config::sleepOptions, configRight, saveEnergy},
    {"idAncOpmode", 117, &pk_wp_config::operatingModeOptions, configRightAndReseller, reseller},
    {"idAncDabPlus", 317, &pk_wp_config::dabPlusConfig, configRightAndReseller, resellerAndDab},
    {"idAncCalModePlus", 605, &pk_wp_config::calamityModeConfig, configRight, calamityMode},
    {"idAncMobile", 87, &pk_wp_config::mobileConfig, configRight, mobile},
    {"idAncOpenVpn", 118, &pk_wp_config::openVpnConfig, configRightAndReseller, reseller},
    {"idAncUpdParam", 240, &pk_wp_config::updateParamTable, configRightAndReseller, reseller},
    {"idAncLog", 248, &pk_wp_config::getLogConfig, configRightAndReseller, reseller},
    {"idAncKelos", 261, &pk_wp_config::getKelosOptions, configRightAndReseller, reseller},
    {"idAncLcd", 262, &pk_wp_config::getLcdOptions, configRightAndReseller, resellerAndLcd},
    {"idAncDisplayConfig", 27, &pk_wp_config::deviceDisplayConfig, configRightAndReseller, reseller},
    {"idAncEpdCntrl", 354, &pk_wp_config::getEpdcConfig, configRightAndReseller, reseller},
    {"idAncIllumination", 60, &pk_wp_config::getIluminationCfg, configRight, illuminationEna},
    {"idAncLuRadio", 14, &pk_wp_config::getLuRadioConfig, configRightAndReseller, reseller},
    {"idAncKeyUsage", 383, &pk_wp_config::getKeyConfig, configRight, always, keyTitle},
    {"idAncImgConv", 386, &pk_wp_config::imageOptions, configRightAndReseller, reseller},
    {"idAncPcdi", 420, &pk_wp_config::pcdiOptions, configRight, pcdiEna},
};

// The onclick checks the section's checkbox so the section opens, and the href jumps to the list
// item that section() gives the id "navid" plus the anchor.
tString navLink(const char* anchor, tePkLangPhrase label) {
    const tString a = anchor;
    return "<a onclick=\"document.getElementById( '" + a + "').checked = true;\" href=\"#navid" + a + "\">" +
           pk_lang::get(label) + "</a> ";
}

// run_page loads the time slots and calls cfg_sync only when a function of that name is defined on
// the page.
const char* const kConfigJs =
    "<script language=\"javascript\" type=\"text/javascript\">\r\n"
    "function run_page() {\r\n"
    "  loadTimeslots();\r\n"
    "  if (typeof cfg_sync === 'function') cfg_sync();\r\n"
    "}\r\n"
    "</script>\r\n";

// On document ready, posts {"framedata":"load"} to /ajaxFrames and builds a CDevice in
// idFrameContainer from the JSON reply; g_frm keeps the last one built.
const char* const kFrameLoader =
    "<script language=\"javascript\" type=\"text/javascript\">\r\n"
    "var g_frm = null;\r\n"
    "function loadFrames( frmData ) {\r\n"
    "  if (frmData == null) frmData = {\"framedata\":\"load\"};\r\n"
    "  console.log('load frames');\r\n"
    "  j.post('/ajaxFrames', JSON.stringify(frmData), function( data ) {\r\n"
    "    g_frm = new CDevice( 'idFrameContainer', data );\r\n"
    "  }, 'json');\r\n"
    "}\r\n"
    "j(document).ready(function() { loadFrames( null ); });\r\n"
    "</script>\r\n";

} // namespace

pk_wp_config::pk_wp_config(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
    : tWebPage(kPath), pk_generic(owner), methods_(methods), calls_(calls) {}

// The page is the common head with the config scripts and styles, then the content built for the
// requesting user, then the common tail.
tString pk_wp_config::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlConfig,
                                       {"prototype.js", "calendarview.js", "dcsHtmlHelper.js", "cfgTs.js", "utils.js",
                                        "pk_framing.js", "password.js"},
                                       {"jquery-ui.css", "style.css", "pk_framing.css"}, true, true) +
           pageContent(viewerOf(conn)) + pk_web_pages::responseTail(methods_, false, conn);
}

// Every callback may be missing, and a missing one counts as false, so a bare setup yields a
// viewer with no rights. A null connection gives user 0.
tCfgViewer pk_wp_config::viewerOf(const mg_connection* conn) const {
    tCfgViewer v;
    v.conn = conn;
    v.user = conn ? mg_session_getUserId(conn) : 0;
    const tstPkGeneralMethods& m = *methods_;
    v.makerService = m.user_isLu && m.user_isLu(v.user);
    v.reseller = calls_.userIsReseller && calls_.userIsReseller(v.user);
    v.admin = m.user_isAdmin && m.user_isAdmin(v.user);
    v.configRight = m.user_hasRight && m.user_hasRight(v.user, rightConfig);
    // Falls back to default values when the getter is missing or fails, so a partly filled
    // structure is never used.
    if (!m.getBasicConfig || !m.getBasicConfig(&v.basic)) v.basic = tBasicConfig();
    if (m.getMobileConfig) {
        tMobileConfig mobile;
        // The getter's return value is not checked; mobileEna keeps its default when the getter is
        // missing.
        m.getMobileConfig(&mobile);
        v.mobileEna = mobile.mobileEna;
    }
    v.lcdActive = calls_.lcdActive && calls_.lcdActive();
    return v;
}

tString pk_wp_config::pageContent(const tCfgViewer& viewer) const {
    // Sections go into the clsCE list in kSections order; phrase 8 is the page heading.
    tString body = tString(kConfigJs) + kFrameLoader + "<h1>" + pk_lang::get(8) + "</h1><div class=\"clsCE\"><ul>";
    for (const tSectionRow& row : kSections)
        if (row.shown(viewer)) body += (this->*row.build)(viewer);
    body += "</ul></div>";
    if (viewer.configRight) body += navBar(viewer);
    return body;
}

tString pk_wp_config::navBar(const tCfgViewer& viewer) const {
    tString links;
    for (const tSectionRow& row : kSections)
        if (row.linked(viewer)) links += navLink(row.anchor, row.label ? row.label(viewer) : row.title);
    return "<div class=\"banner\"><p>" + links + "</p></div>";
}

// The checkbox comes before its label with class clsCEInput; cfgTs.js looks for exactly this class
// and the "navid" item to reopen a section after a submit.
tString pk_wp_config::section(const char* anchor, tePkLangPhrase title, const tString& content) {
    const tString a = anchor;
    return "<li id=\"navid" + a + "\"><input type=\"checkbox\" class=\"clsCEInput\" id=\"" + a +
           "\"/><label for=\"" + a + "\">" + pk_lang::get(title) + "</label><ul><li><div>" + content +
           "</div></li></ul></li>";
}
