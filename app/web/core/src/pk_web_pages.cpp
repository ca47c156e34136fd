/*
 * Builds the HTML frame that wraps each configuration page. responseHead_ writes the document
 * head, the stylesheets, the library and page scripts and, unless the selection is hlNone, a menu
 * bar filtered by the session user's rights. It ends with an open content_container div.
 * responseTail closes that div, adds the footer and, unless bare, a status row with device name,
 * supply, version and chain indices. startupPage and loginPage place a body between the two. The
 * pThis pointer, set by the constructor and cleared by the destructor, lets responseHead_ reach
 * the methods table and the user-name callback; while it is null, defaults are used and no user
 * name is shown.
 */
#include "webcore/pk_web_pages.h"

#include "core/pk_lang.h"
#include "core/tParam.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_js.h"

using H = pk_web_htmlHelper;

// Holds the most recently constructed instance; destroying any instance sets it back to null. The
// atomic makes each read and write of the pointer whole, not the use of the object it points to.
std::atomic<pk_web_pages*> pk_web_pages::pThis{nullptr};

namespace {

// Opens every page up to the shared stylesheets; the head is left open so that later parts can
// append further tags.
const char* const kHeadStart =
    "<!DOCTYPE html>\r\n<html>\r\n <head>\r\n  <meta charset=\"utf-8\">\r\n"
    "  <title>Konfiguration luVorn</title>\r\n"
    "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/format.css\"/>\r\n"
    "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/css/jquery.contextMenu.css\"/>\r\n"
    "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/css/core.css\"/>\r\n";

// Added only for the hlImages selection, so the browser does not serve that page from its cache.
const char* const kNoCache =
    "  <meta http-equiv=\"Cache-Control\" content=\"no-cache, no-store, must-revalidate\" />\r\n"
    "  <meta http-equiv=\"Pragma\" content=\"no-cache\" />\r\n"
    "  <meta http-equiv=\"Expires\" content=\"0\" />\r\n";

// Emitted after the per-page stylesheets and before the inline configuration and page scripts, so
// those scripts can already use jQuery.
const char* const kLibraries =
    "  <script type=\"text/javascript\" src=\"/web/js/jquery.js\" ></script>\r\n"
    "  <script type=\"text/javascript\" src=\"/web/js/jquery-ui.js\" ></script>\r\n"
    "  <script type=\"text/javascript\" src=\"/web/js/jquery.ui.position.js\" ></script>\r\n"
    "  <script type=\"text/javascript\" src=\"/web/js/jquery.contextMenu.js\" ></script>\r\n"
    "  <script type=\"text/javascript\" src=\"/web/js/pageControl.js\" ></script>\r\n";

// The file name is escaped as an attribute value and always loaded from /web/js/.
tString scriptFile(const tString& file) {
    return "  <script type=\"text/javascript\" src=\"/web/js/" + H::htmlAttr(file) + "\" ></script>\r\n";
}

// The body is inserted verbatim, so it must not contain a closing script tag of its own.
tString inlineScript(const tString& body) { return "  <script type=\"text/javascript\">" + body + "</script>\r\n"; }

// shownWhen: a right the user must hold, or one of these.
enum tShownWhen : uint32_t { kAlways = 0, kDabEnabled = 0xffffffffu };

// One menu link: selection decides highlighting, style replaces the clsHeaderLink class when it is
// non-null, and shownWhen is kAlways, kDabEnabled or a user right.
struct tMenuEntry {
    const char* link;
    tePkLangPhrase phrase;
    pk_web_pages::teHeadLineSelection selection;
    const char* style;  // in place of the link class
    uint32_t shownWhen;
};

// The array order is the order of the cells in the header row. The login entry carries hlNone, so
// it is never highlighted.
const tMenuEntry kMenu[] = {
    {"/index.html", 350, pk_web_pages::hlIndex, nullptr, kAlways},
    {"/events.html", 40, pk_web_pages::hlEvents, nullptr, rightEvents},
    {"/schedule.html", 140, pk_web_pages::hlSchedule, nullptr, rightSched},
    {"/config.html", 8, pk_web_pages::hlConfig, nullptr, kAlways},
    {"/images.html", 63, pk_web_pages::hlImages, nullptr, rightImages},
    {"/update.html", 198, pk_web_pages::hlUpdate, nullptr, rightUpdate},
    {"/log.html", 77, pk_web_pages::hlLog, nullptr, rightLog},
    {"/info.html", 66, pk_web_pages::hlInfo, nullptr, kAlways},
    {"/system.html", 179, pk_web_pages::hlSystem, nullptr, kAlways},
    {"/dab.html", 317, pk_web_pages::hlDab, nullptr, kDabEnabled},
    {"/network.html", 94, pk_web_pages::hlNetwork, nullptr, kAlways},
    {"/startup.html", 170, pk_web_pages::hlStartup, "color:#FFFF00; font-family:Arial;", rightStartup},
    {"/test.html", 171, pk_web_pages::hlTest, "color:#00FF00; font-family:Arial;", rightTest},
    {"/login.html", 445, pk_web_pages::hlNone, nullptr, kAlways},
};

// For example, on a page built with hlLog the log entry gets clsHeaderElementSlected and every
// other entry gets clsHeaderElement; an hlNone entry stays plain even when the page itself is
// hlNone.
tString menuCell(const tMenuEntry& e, pk_web_pages::teHeadLineSelection selected) {
    const bool highlighted = e.selection != pk_web_pages::hlNone && e.selection == selected;
    const tString look = e.style ? tString(" style=\"") + e.style + "\"" : tString(" class=\"clsHeaderLink\"");
    return tString("<td class=\"") + (highlighted ? "clsHeaderElementSlected" : "clsHeaderElement") + "\"><a" +
           look + " href=\"" + e.link + "\">" + pk_lang::get(e.phrase) + "</a></td>";
}

// Returns false when the methods table or its user_hasRight callback is absent, so right-gated
// entries and buttons are hidden instead of calling through null.
bool hasRight(tstPkGeneralMethods* m, int user, uint32_t right) {
    return m && m->user_hasRight && m->user_hasRight(user, static_cast<teUserRight>(right));
}

// Builds one button each for key indexes 0, 7, 9 and 10; the first handler sends keyDown and the
// second sends keyUp for that index through comm_action('test').
tString keyButtons() {
    tString keys;
    for (int key : {0, 7, 9, 10}) {
        const tString idx = tString::fromInt(key);
        keys += H::button("key" + idx, "", "comm_action('test',{task:'keyDown',idx:" + idx + "}, null);",
                          "comm_action('test',{task:'keyUp',idx:" + idx + "}, null);");
    }
    return keys;
}

// "12V=" where the board runs from a 12 V supply, else "230V~".
tString supplyLabel(tstPkGeneralMethods* m, const tSystemState& state) {
    // An unreadable hardware config gives 230V~. Revisions 0 to 2 decide by heatingType (0 or 2
    // means 12 V), higher revisions decide by whether mains is detected, and a negative revision
    // falls through to 230V~.
    tHwConfig hw;
    if (!m || !m->getHwCfg || !m->getHwCfg(&hw)) return "230V~";
    bool twelveVolt = false;
    if (hw.baseRevision >= 0 && hw.baseRevision <= 2)
        twelveVolt = hw.heatingType == 0 || hw.heatingType == 2;
    else if (hw.baseRevision > 2)
        twelveVolt = !state.mainsDetected;
    return twelveVolt ? "12V=" : "230V~";
}

// Each lookup has a fallback: an empty name, chain and entry -1, an empty version. The key buttons
// appear only for users with rightTest.
tString statusRow(tstPkGeneralMethods* m, const mg_connection* conn) {
    tString deviceName;
    tePkLang lang = PK_LANG_ENGLISH;
    float latitude = 0, longitude = 0;
    // Only the device name is used here; a failed read clears it, so no partial name is shown.
    if (!m || !m->getGeneralDeviceConfig || !m->getGeneralDeviceConfig(&deviceName, &lang, &latitude, &longitude))
        deviceName.clear();
    tSystemState state;
    // Whether this call succeeds is ignored, so the row shows whatever the default-constructed
    // state holds when it fails.
    if (m && m->getSystemState) m->getSystemState(&state);
    int chain = -1, entry = -1;
    if (!m || !m->getChainIndex || !m->getChainIndex(&chain, &entry)) chain = entry = -1;
    const tString version = m && m->getVersion ? m->getVersion(PK_VERSION_APPLICATION) : tString();

    tString cells = H::td(H::htmlText(deviceName));
    cells += H::td("U<sub>sys</sub>: " + supplyLabel(m, state) +
                   tString::sprintfmt(" (internal: %.02fV)", state.voltage1_mV / 1000.0));
    cells += H::td(H::htmlText(version));
    if (hasRight(m, mg_session_getUserId(conn), rightTest)) cells += H::td(keyButtons());
    // The chain and entry values and the logout countdown sit in spans with ids for client-side
    // lookup; idRemainingTime is emitted empty.
    cells += H::td("ic:&nbsp;<span id=\"idFootIc\">" + tString::fromInt(chain) +
                   "</span>&nbsp;|&nbsp;ice:&nbsp;<span id=\"idFootIce\">" + tString::fromInt(entry) + "</span>");
    cells += H::td("logout in: <span id=\"idRemainingTime\"></span>&nbsp;" +
                   H::button("&#8634;", "pageCntrl_refresh();"));
    return "<div style=\"position:absolute;bottom:0px;left:0px;right:0px;\">"
           "<table width=\"100%\" border=\"1\" cellspacing=\"2\"><tr>" +
           cells + "</tr></table></div>";
}

// Blocks the submit only while the user name field is empty; the password field is not checked.
const char* const kLoginScript =
    "function completeSubmit() {"
    " if (document.getElementById('idPkLoginUser').value == '') {"
    " alert('please insert name and password'); return false; }"
    " return true; }";

} // namespace

pk_web_pages::pk_web_pages(tstPkGeneralMethods* methods, tString (*userName)(int user))
    : methods_(methods), userName_(userName) {
    // Publishes this instance for responseHead_, which reaches the methods through pThis.
    pThis = this;
}

pk_web_pages::~pk_web_pages() { pThis = nullptr; }

// Assembles the page in a fixed order: head, no-cache tags for images, styles, libraries, the
// langIdx and boPcdiDisabled variables, script files, then the page script or light script, then
// the menu. boPcdiDisabled is the inverse of pcdiEna. A failed or absent basic config read leaves
// defaults in place. Empty names in scripts or styles are skipped.
tString pk_web_pages::responseHead_(const mg_connection* conn, teHeadLineSelection selection,
                                    const tStringList& scripts, const tStringList& styles, bool withPageScript,
                                    bool lightScript) {
    pk_web_pages* self = pThis;
    tstPkGeneralMethods* m = self ? self->methods_ : nullptr;
    tBasicConfig basic;
    if (m && m->getBasicConfig && !m->getBasicConfig(&basic)) basic = tBasicConfig();

    tString head = kHeadStart;
    if (selection == hlImages) head += kNoCache;
    for (const tString& style : styles)
        if (!style.empty())
            head += "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/css/" + H::htmlAttr(style) + "\"/>\r\n";
    head += kLibraries;
    head += inlineScript("var j = jQuery.noConflict();var langIdx = " +
                         tString::fromInt(static_cast<int>(pk_lang::getLangIdx())) +
                         ";var boPcdiDisabled = " + (basic.pcdiEna ? "false" : "true") + ";");
    for (const tString& script : scripts)
        if (!script.empty()) head += scriptFile(script);
    // Only the full-script path sets body onload to web_start(); without it the light variant adds
    // only the communication script and the body gets no handler.
    if (withPageScript) {
        head += inlineScript(lightScript ? pk_web_js::getJsLight() : pk_web_js::getJS());
        if (selection == hlImages) head += scriptFile("img.context.js");
        head += "</head>\r\n<body onload=\"web_start();\">\r\n";
    } else {
        if (lightScript) head += inlineScript(pk_web_js::getJCom());
        head += " </head> <body>";
    }

    if (selection != hlNone) {
        const int user = mg_session_getUserId(conn);
        head += "<div id=\"header\"><table style=\"float:left;\"><tr>";
        for (const tMenuEntry& e : kMenu) {
            // kAlways entries always show, kDabEnabled entries follow basic.dabEna, and any other
            // value is checked as a right of the session user.
            const bool shown = e.shownWhen == kAlways ||
                               (e.shownWhen == kDabEnabled ? basic.dabEna : hasRight(m, user, e.shownWhen));
            if (shown) head += menuCell(e, selection);
        }
        const tString name = self && self->userName_ ? self->userName_(user) : tString();
        head += "</tr></table><div style=\"float:right;\"><font color=\"#00BFFF\">" + H::htmlText(name) +
                "</font></div><div style=\"float:right;\"><span id=\"idFuseNote\" class=\"blink\"></span></div></div>";
    }
    return head + "<div id=\"content_container\">";
}

// The leading div close ends the content_container that responseHead_ left open. The
// log-collection progress and download elements start hidden. bare omits the status row;
// startupPage and loginPage pass true.
tString pk_web_pages::responseTail(tstPkGeneralMethods* methods, bool bare, const mg_connection* conn) {
    tString tail =
        "</div>\r\n<div id=\"footer\"><a href=\"/info.html\">ovra</a>"
        "<table id=\"idFooterTable\" style=\"text-align:left\"></table>"
        "<div id=\"idFtrInfo\" style=\"float:right;\">"
        "<div id=\"idLogColProg\" style=\"display:none;width:64px;height:64px;"
        "background-image:url('/web/img/progress.gif');\">ZIP<br/>log<br/>data</div>"
        "<div id=\"idLogColDwn\" style=\"display:none;\"><a href=\"/log/log_collection.zip\">"
        "<img src=\"/web/img/dwnLog.png\" alt=\"log\"/></a></div></div>";
    tail += inlineScript(pk_web_js::getFooterScript()) + "</div>\r\n";
    if (!bare) tail += statusRow(methods, conn);
    return tail + "</body></html>\r\n";
}

tString pk_web_pages::startupPage(const mg_connection* conn) const {
    // With no startupForm_ callback set, returns an empty string instead of a page without a body.
    if (!startupForm_) return tString();
    return responseHead_(conn, hlStartup, {}, {}, true, false) + startupForm_(conn) +
           responseTail(methods_, true, conn);
}

// Returns a note only when "locked" is account or address and "s" is above zero; otherwise it
// returns an empty string. Waits below 120 seconds are shown in seconds (90 gives "90 seconds");
// longer waits are rounded up to minutes, so 125 gives (125+59)/60 = 3 minutes.
tString pk_web_pages::loginLockNote(const char* query) {
    const tWebQuery q(query ? query : "");
    const tString what = q.value("locked");
    const int seconds = q.valueIntDef("s", 0);
    if ((what != "account" && what != "address") || seconds <= 0) return tString();
    const tString wait = seconds < 120 ? tString::fromInt(seconds) + " seconds"
                                       : tString::fromInt((seconds + 59) / 60) + " minutes";
    const tString text = what == "account" ? "This account is locked after too many failed log-ins."
                                           : "Log-ins from this address are locked after too many failures.";
    return "<p id=\"idPkLoginLocked\" class=\"clsError\">" + text + " Try again in " + wait + ".</p>\r\n";
}

tString pk_web_pages::loginPage(const mg_connection* conn) const {
    // A null connection or missing request info means no query, so the lock note is left out.
    const mg_request_info* ri = conn ? mg_get_request_info(conn) : nullptr;
    const tString form =
        "<center>\r\n<h2>luVorn login</h2>\r\n" + loginLockNote(ri ? ri->query_string : nullptr) +
        scriptFile("sha1.js") + inlineScript(kLoginScript) +
        "<form id=\"frmLogin\" name=\"frmLogin\" method=\"post\" action=\"/sessionauthorize\" "
        "onsubmit=\"return completeSubmit();\">" +
        H::table(H::tr(H::td("name:") +
                       H::td("<input name=\"user\" type=\"text\" id=\"idPkLoginUser\" autocomplete=\"username\" "
                             "autofocus/>")) +
                 H::tr(H::td("password:") + H::td(H::inputPassword("password", "idPkLoginPw", "", "", true))) +
                 H::tr(H::td("<input type=\"submit\" id=\"idPkLoginSubmit\" value=\"Login\"/>", 2))) +
        "</form>\r\n</center>\r\n";
    // hlNone suppresses the menu bar and withPageScript false gives a body without web_start, so
    // the login form works without the page framework.
    return responseHead_(conn, hlNone, {}, {}, false, false) + form + responseTail(methods_, true, conn);
}
