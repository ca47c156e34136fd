/*
 * Drives pk_web_pages' static head and tail builders and its login and startup pages against a
 * fake controller. Every fake method reads the one global tFakeDevice at call time, and the
 * fixture resets it before each test. So a test changes a field and then builds the page, with no
 * need to rebuild the methods. The checks cover the header's style sheets, scripts and
 * rights-dependent menu, and the footer's name, supply label, version, chain index and test keys.
 * They also cover how markup in names and file entries is escaped.
 */
#include "webcore/pk_web_pages.h"

#include <gtest/gtest.h>

#include "core/pk_lang.h"
#include "core/tParam.h"
#include "webcore/pk_web_js.h"

namespace {

// What the fake controller answers; one test at a time sets it.
struct tFakeDevice {
    uint32_t rights = 0;
    bool dabEna = false;
    bool pcdiEna = false;
    // Appears in the footer as "<td>stop 7</td>".
    tString deviceName = "stop 7";
    tString userName = "ry";
    int32_t baseRevision = 5;
    int32_t supplyType = 1;
    // With revision 5 and supply 1 this gives the default footer label "230V~"; clearing it on the
    // same board gives "12V=".
    bool mainsDetected = true;
    // Shown in the footer in volts to two places: 12345 mV reads "12.35V".
    uint32_t voltage_mV = 12345;
};
// The lambdas in fakeMethods capture nothing, so this global is their only source.
tFakeDevice device;

tstPkGeneralMethods fakeMethods() {
    tstPkGeneralMethods m;
    // A right counts only when all of its bits are set, so rights 0 grants none and rightAll
    // grants every one asked for.
    m.user_hasRight = [](int, teUserRight r) { return (device.rights & r) == r; };
    m.getBasicConfig = [](tBasicConfig* b) {
        b->dabEna = device.dabEna;
        b->pcdiEna = device.pcdiEna;
        return true;
    };
    // Only the name is filled; the language and the two floats are left as the caller passed them.
    m.getGeneralDeviceConfig = [](tString* name, tePkLang*, float*, float*) {
        *name = device.deviceName;
        return true;
    };
    m.getSystemState = [](tSystemState* s) {
        s->voltage1_mV = device.voltage_mV;
        s->mainsDetected = device.mainsDetected;
    };
    m.getHwCfg = [](tHwConfig* hw) {
        hw->baseRevision = device.baseRevision;
        // The hardware heating type is fed from supplyType, which the supply label test varies.
        hw->heatingType = device.supplyType;
        return true;
    };
    // Fixed values that the footer shows as ic 2 and ice 5.
    m.getChainIndex = [](int* chain, int* entry) {
        *chain = 2;
        *entry = 5;
        return true;
    };
    m.getVersion = [](tePkVersion) { return tString("2.39.0.1933 - REL 94"); };
    return m;
}

bool has(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

// The menu's links in order.
tStringList menuLinks(const tString& head) {
    tStringList links;
    // Only text after the header div is searched, so the style sheet hrefs in the head are not
    // counted as menu links.
    const tString menu = head.strAfter("<div id=\"header\">");
    size_t at = 0;
    while ((at = menu.find("href=\"", at)) != tString::npos) {
        // 6 is the length of href=" so at points at the URL's first character, and the link runs
        // up to the next quote.
        at += 6;
        links.push_back(menu.substr(at, menu.find('"', at) - at));
    }
    return links;
}

class WebPages : public ::testing::Test {
protected:
    // Without this reset, rights or names set by one test would carry into the next.
    void SetUp() override { device = tFakeDevice(); }
    // Sessions are not needed: the fake controller gives every user the
    // same rights, and a missing connection is user 0.
    tString head(pk_web_pages::teHeadLineSelection sel, bool page = true, bool light = true) {
        // Builds the head with no connection and with empty script and style lists.
        return pk_web_pages::responseHead_(nullptr, sel, {}, {}, page, light);
    }
    pk_lang lang{PK_LANG_ENGLISH};
    tstPkGeneralMethods methods = fakeMethods();
    // This object is the frame through which the static builders read the DAB and PCDI flags; the
    // PcdiSwitch test shows the flags read as clear once it is replaced and the replacement ends.
    pk_web_pages pages{&methods, [](int) { return device.userName; }};
};

TEST_F(WebPages, HeadStartsWithTheThreeStyleSheetsAndEndsInTheContentContainer) {
    const tString h = head(pk_web_pages::hlIndex);
    EXPECT_TRUE(h.startsWith("<!DOCTYPE html>\r\n<html>\r\n <head>\r\n  <meta charset=\"utf-8\">\r\n"
                             "  <title>Konfiguration luVorn</title>\r\n"
                             "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/format.css\"/>\r\n"
                             "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/css/jquery.contextMenu.css\"/>\r\n"
                             "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/css/core.css\"/>\r\n"
                             "  <script type=\"text/javascript\" src=\"/web/js/jquery.js\" ></script>\r\n"));
    // The head leaves the content div open; the tail closes it, since it begins with "</div>".
    EXPECT_TRUE(h.endsWith("<div id=\"content_container\">"));
    // pcdiEna is false by default, so the script declares PCDI disabled.
    EXPECT_TRUE(has(h, "var j = jQuery.noConflict();var langIdx = 1;var boPcdiDisabled = true;"));
    EXPECT_TRUE(has(h, "</head>\r\n<body onload=\"web_start();\">\r\n"));
    // The light flag puts the light script into the head.
    EXPECT_TRUE(has(h, pk_web_js::getJsLight()));
    // The no-cache meta tag is only expected on the images page.
    EXPECT_FALSE(has(h, "Cache-Control"));
    // The class name is spelled "Slected" in the markup, and the selected page's cell uses it.
    EXPECT_TRUE(has(h, "<td class=\"clsHeaderElementSlected\"><a class=\"clsHeaderLink\" href=\"/index.html\">"));
}

TEST_F(WebPages, ExtraFilesSkipEmptyEntriesAndTheImagesPageAddsNoCacheAndItsScript) {
    // Empty names in both lists must be dropped instead of producing bare folder links.
    const tString h = pk_web_pages::responseHead_(nullptr, pk_web_pages::hlImages, {"", "utils.js"},
                                                  {"style.css", ""}, true, false);
    EXPECT_TRUE(has(h, "<meta http-equiv=\"Cache-Control\" content=\"no-cache, no-store, must-revalidate\" />"));
    EXPECT_TRUE(has(h, "  <link rel=\"stylesheet\" type=\"text/css\" href=\"/web/css/style.css\"/>\r\n"));
    EXPECT_FALSE(has(h, "href=\"/web/css/\""));
    EXPECT_TRUE(has(h, "  <script type=\"text/javascript\" src=\"/web/js/utils.js\" ></script>\r\n"));
    EXPECT_FALSE(has(h, "src=\"/web/js/\""));
    // With light false the full script is used instead of the light one.
    EXPECT_TRUE(has(h, pk_web_js::getJS()));
    EXPECT_TRUE(has(h, "src=\"/web/js/img.context.js\""));
}

TEST_F(WebPages, WithoutPageScriptTheBodyHasNoOnloadAndNoMenuForSelectionNone) {
    const tString bare = head(pk_web_pages::hlNone, false, false);
    // Without a page script the markup is compact, using spaces instead of CRLF, and the body has
    // no onload.
    EXPECT_TRUE(bare.endsWith(" </head> <body><div id=\"content_container\">"));
    EXPECT_FALSE(has(bare, "web_start"));
    EXPECT_FALSE(has(bare, "id=\"header\""));
    const tString comm = head(pk_web_pages::hlNone, false, true);
    // With light still true but no page, only the communication script is included.
    EXPECT_TRUE(has(comm, pk_web_js::getJCom()));
    EXPECT_FALSE(has(comm, "onload"));
}

TEST_F(WebPages, MenuFollowsRightsAndTheDabSwitch) {
    struct Case {
        uint32_t rights;
        bool dab;
        tStringList links;
    };
    // Rights 0 gives six links; the DAB switch adds /dab.html between system and network; rightAll
    // gives 13; rightTest adds only /test.html. In every case /login.html is last.
    const Case cases[] = {
        {0, false, {"/index.html", "/config.html", "/info.html", "/system.html", "/network.html", "/login.html"}},
        {0, true,
         {"/index.html", "/config.html", "/info.html", "/system.html", "/dab.html", "/network.html", "/login.html"}},
        {rightAll, false,
         {"/index.html", "/events.html", "/schedule.html", "/config.html", "/images.html", "/update.html", "/log.html",
          "/info.html", "/system.html", "/network.html", "/startup.html", "/test.html", "/login.html"}},
        {rightTest, false,
         {"/index.html", "/config.html", "/info.html", "/system.html", "/network.html", "/test.html", "/login.html"}},
    };
    for (const Case& c : cases) {
        device.rights = c.rights;
        device.dabEna = c.dab;
        // The selection hlConfig only marks a link; it does not change which links appear.
        EXPECT_EQ(menuLinks(head(pk_web_pages::hlConfig)), c.links) << c.rights << " " << c.dab;
    }
    device.rights = rightAll;
    const tString h = head(pk_web_pages::hlStartup);
    // The selected startup link is drawn in yellow, and the test link is always green.
    EXPECT_TRUE(has(h, "<td class=\"clsHeaderElementSlected\"><a style=\"color:#FFFF00; font-family:Arial;\" "
                           "href=\"/startup.html\">start up</a></td>"));
    EXPECT_TRUE(has(h, "<a style=\"color:#00FF00; font-family:Arial;\" href=\"/test.html\">test</a>"));
    EXPECT_TRUE(has(h, "<td class=\"clsHeaderElement\"><a class=\"clsHeaderLink\" href=\"/login.html\">logout"));
}

TEST_F(WebPages, PcdiSwitchReachesTheScriptAndMissingFrameReadsFlagsAsClear) {
    device.pcdiEna = device.dabEna = true;
    EXPECT_TRUE(has(head(pk_web_pages::hlIndex), "var boPcdiDisabled = false;"));
    tString withoutFrame;
    {
        // A second frame replaces the first; its end leaves none.
        pk_web_pages other(&methods, nullptr);
    }
    // The frame was replaced and then ended, so although pcdiEna and dabEna are both set, PCDI
    // reads as disabled and the DAB link is missing.
    withoutFrame = head(pk_web_pages::hlIndex);
    EXPECT_TRUE(has(withoutFrame, "var boPcdiDisabled = true;"));
    EXPECT_FALSE(has(withoutFrame, "/dab.html"));
}

TEST_F(WebPages, FooterShowsVersionSupplyAndChainAndKeysOnlyForTheTestRight) {
    // The second argument false asks for the full footer, with the positioned block and the
    // script.
    const tString tail = pk_web_pages::responseTail(&methods, false, nullptr);
    EXPECT_TRUE(tail.startsWith("</div>\r\n<div id=\"footer\">"));
    EXPECT_TRUE(tail.endsWith("</table></div></body></html>\r\n"));
    EXPECT_TRUE(has(tail, "<td>stop 7</td>"));
    // Revision 5, supply 1 and mains give "230V~"; 12345 mV gives "12.35V".
    EXPECT_TRUE(has(tail, "<td>U<sub>sys</sub>: 230V~ (internal: 12.35V)</td>"));
    EXPECT_TRUE(has(tail, "<td>2.39.0.1933 - REL 94</td>"));
    EXPECT_TRUE(has(tail, "ic:&nbsp;<span id=\"idFootIc\">2</span>&nbsp;|&nbsp;ice:&nbsp;<span "
                              "id=\"idFootIce\">5</span>"));
    EXPECT_TRUE(has(tail, "logout in: <span id=\"idRemainingTime\"></span>&nbsp;<button type=\"button\" "
                              "onclick=\"pageCntrl_refresh();\">&#8634;</button>"));
    // Rights are 0 here, so no test key buttons appear.
    EXPECT_FALSE(has(tail, "key0"));
    EXPECT_TRUE(has(tail, "<table id=\"idFooterTable\" style=\"text-align:left\"></table>"));
    EXPECT_TRUE(has(tail, pk_web_js::getFooterScript()));

    // With rightTest each key button sends keyDown on press and keyUp on release; keys 0, 7, 9 and
    // 10 are sampled.
    device.rights = rightTest;
    const tString keys = pk_web_pages::responseTail(&methods, false, nullptr);
    for (const char* idx : {"0", "7", "9", "10"})
        EXPECT_TRUE(has(keys, tString("<button type=\"button\" onmousedown=\"comm_action('test',{task:'keyDown',idx:") +
                                  idx + "}, null);\" onmouseup=\"comm_action('test',{task:'keyUp',idx:" + idx +
                                  "}, null);\">key" + idx + "</button>"))
            << idx;

    // A bare tail drops the positioned block and closes only the content div, body and html.
    const tString bare = pk_web_pages::responseTail(&methods, true, nullptr);
    EXPECT_FALSE(has(bare, "position:absolute"));
    EXPECT_TRUE(bare.endsWith("</div>\r\n</body></html>\r\n"));
}

TEST_F(WebPages, SupplyLabelFollowsBoardRevisionAndSupply) {
    struct Case {
        int32_t revision;
        int32_t supply;
        bool mains;
        const char* label;
    };
    // The label does not follow mains alone: revision 1 without mains shows "230V~", while
    // revision 5 without mains shows "12V=".
    const Case cases[] = {
        {0, 0, true, "12V="}, {2, 2, true, "12V="}, {1, 1, false, "230V~"},
        {4, 0, true, "230V~"}, {5, 1, false, "12V="},
    };
    for (const Case& c : cases) {
        device.baseRevision = c.revision;
        device.supplyType = c.supply;
        device.mainsDetected = c.mains;
        EXPECT_TRUE(has(pk_web_pages::responseTail(&methods, false, nullptr),
                        tString("U<sub>sys</sub>: ") + c.label + " (internal"))
            << c.revision << "/" << c.supply;
    }
    // With no methods at all the footer still renders, with "230V~" and 0.00V.
    EXPECT_TRUE(has(pk_web_pages::responseTail(nullptr, false, nullptr), "230V~ (internal: 0.00V)"));
}

TEST(WebPagesLogin, TheLockOutNoteSaysWhatIsLockedAndForHowLong) {
    // 30 seconds stays in seconds; 900 becomes 15 minutes; 121 becomes 3 minutes, so partial
    // minutes round up.
    EXPECT_EQ(pk_web_pages::loginLockNote("locked=account&s=30"),
              "<p id=\"idPkLoginLocked\" class=\"clsError\">This account is locked after too many failed log-ins. "
              "Try again in 30 seconds.</p>\r\n");
    EXPECT_TRUE(has(pk_web_pages::loginLockNote("locked=address&s=900"),
                    "Log-ins from this address are locked after too many failures. Try again in 15 minutes."));
    EXPECT_TRUE(has(pk_web_pages::loginLockNote("locked=account&s=121"), "Try again in 3 minutes."));
    // A missing or zero s, an unknown locked value or a missing locked key gives no note.
    for (const char* none : {"", "locked=account", "locked=account&s=0", "locked=%3Cb%3E&s=5", "s=5"})
        EXPECT_EQ(pk_web_pages::loginLockNote(none), "") << none;
    EXPECT_EQ(pk_web_pages::loginLockNote(nullptr), "");
}

TEST_F(WebPages, LoginPageHasTheFormWithoutMenuAndABareFooter) {
    // The login page has no menu and no onload, ends in a bare footer, and hashes on the client
    // through sha1.js before the form posts to /sessionauthorize.
    const tString page = pages.loginPage(nullptr);
    EXPECT_FALSE(has(page, "id=\"header\""));
    EXPECT_FALSE(has(page, "web_start"));
    EXPECT_FALSE(has(page, "position:absolute"));
    EXPECT_TRUE(has(page, "<center>\r\n<h2>luVorn login</h2>\r\n"));
    EXPECT_TRUE(has(page, "src=\"/web/js/sha1.js\""));
    EXPECT_TRUE(has(page, "action=\"/sessionauthorize\" onsubmit=\"return completeSubmit();\""));
    EXPECT_TRUE(has(page, "name=\"user\" type=\"text\" id=\"idPkLoginUser\""));
    EXPECT_TRUE(has(page, "<input name=\"password\" id=\"idPkLoginPw\" type=\"password\"/>"));
    EXPECT_TRUE(has(page, "<td colspan=\"2\"><input type=\"submit\" id=\"idPkLoginSubmit\" value=\"Login\"/>"));
    EXPECT_TRUE(has(page, "alert('please insert name and password')"));
    EXPECT_TRUE(page.endsWith("</body></html>\r\n"));
}

TEST_F(WebPages, StartupPageIsEmptyWithoutAFormAndFramedWithOne) {
    // Until setStartupForm gives a form, the page is empty, even before rights are checked.
    EXPECT_EQ(pages.startupPage(nullptr), "");
    device.rights = rightStartup;
    pages.setStartupForm([](const mg_connection*) { return tString("<p>form</p>"); });
    const tString page = pages.startupPage(nullptr);
    // The form's HTML sits alone in the content div, and the footer follows at once.
    EXPECT_TRUE(has(page, "<div id=\"content_container\"><p>form</p></div>\r\n<div id=\"footer\">"));
    EXPECT_TRUE(has(page, "clsHeaderElementSlected\"><a style=\"color:#FFFF00"));
    EXPECT_TRUE(has(page, pk_web_js::getJS()));
    // The startup page uses the bare tail, without the positioned block.
    EXPECT_FALSE(has(page, "position:absolute"));
}

TEST_F(WebPages, HostileNamesAndFilesStayInert) {
    device.deviceName = "<script>alert(1)</script>";
    const tString tail = pk_web_pages::responseTail(&methods, false, nullptr);
    // The device name is HTML-escaped in the footer.
    EXPECT_FALSE(has(tail, "<script>alert"));
    EXPECT_TRUE(has(tail, "&lt;script&gt;alert(1)&lt;/script&gt;"));
    device.userName = "</font><img src=x onerror=alert(1)>";
    // The user name is escaped inside the header's font tag.
    EXPECT_TRUE(has(head(pk_web_pages::hlIndex),
                    "<font color=\"#00BFFF\">&lt;/font&gt;&lt;img src=x onerror=alert(1)&gt;</font>"));
    const tString h = pk_web_pages::responseHead_(nullptr, pk_web_pages::hlNone, {"a\" onload=\"x()"},
                                                  {"\"><script>"}, false, false);
    // Quotes in extra script or style names must not end the attribute they are placed in.
    EXPECT_FALSE(has(h, "\" onload=\"x()"));
    EXPECT_FALSE(has(h, "\"><script>"));
}

} // namespace
