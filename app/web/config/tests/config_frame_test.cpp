// The configuration page's frame: which sections and links a user gets by
// role and right, and the markup that opens a section.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "webconfig/pk_wp_config.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// The anchors of the sections on the page, in order.
tStringList sectionAnchors(const tString& page) {
    // The section list lies between the start of the collapsible list and the banner; each entry's
    // id is navid followed by the section's anchor.
    tStringList anchors;
    const tString list = page.strAfter("<div class=\"clsCE\"><ul>").strBefor("</ul></div><div class=\"banner\">");
    size_t at = 0;
    while ((at = list.find("<li id=\"navid", at)) != tString::npos) {
        // 13 is the length of <li id="navid, so the anchor runs from here to the next quote; <li
        // id="navididAncKelos" gives idAncKelos.
        at += 13;
        anchors.push_back(list.substr(at, list.find('"', at) - at));
    }
    return anchors;
}

// The anchors the navigation bar links to, in order.
tStringList linkAnchors(const tString& page) {
    tStringList anchors;
    // Links are searched only after the banner starts, so the section list's own ids are not
    // counted.
    const tString bar = page.strAfter("<div class=\"banner\">");
    size_t at = 0;
    while ((at = bar.find("href=\"#navid", at)) != tString::npos) {
        // 12 is the length of href="#navid.
        at += 12;
        anchors.push_back(bar.substr(at, bar.find('"', at) - at));
    }
    return anchors;
}

std::string joined(const tStringList& list) {
    std::string text;
    // Joins with single spaces and no trailing one, to match the expected strings.
    for (const tString& s : list) text += (text.empty() ? "" : " ") + s;
    return text;
}

class ConfigFrame : public cfgtest::DeviceTest {};

TEST_F(ConfigFrame, SectionsAndLinksFollowRoleAndRight) {
    const char* const base = "idAncUserMgmt idAncDevConv idAncRestartSys idAncPwrFail idAncKeyUsage";
    const char* const withSleep = "idAncUserMgmt idAncDevConv idAncRestartSys idAncPwrFail idAncSleep idAncKeyUsage";
    const char* const resellerAll = "idBasicCfg idAncUserMgmt idAncDevConv idAncRestartSys idAncPwrFail idAncOpmode "
                                    "idAncOpenVpn idAncUpdParam idAncLog idAncKelos idAncDisplayConfig idAncEpdCntrl "
                                    "idAncLuRadio idAncKeyUsage";
    // The image conversion link stands also where its section has nothing to show.
    const char* const resellerLinks = "idBasicCfg idAncUserMgmt idAncDevConv idAncRestartSys idAncPwrFail idAncOpmode "
                                      "idAncOpenVpn idAncUpdParam idAncLog idAncKelos idAncDisplayConfig "
                                      "idAncEpdCntrl idAncLuRadio idAncKeyUsage idAncImgConv";
    struct Case {
        const char* who;
        uint32_t role;
        uint32_t rights;
        bool saveEnergy;
        const char* sections;
        const char* links;  // empty: no navigation bar
    };
    // Without the configuration right a user gets a short list and no navigation bar; with it,
    // resellers and the maker service get every device section, and energy saving adds the sleep
    // section.
    const Case cases[] = {
        {"plain user without the right", roleUser, rightAll & ~rightConfig, true, "idAncUserMgmt", ""},
        {"reseller without the right", roleReseller, 0, false, "idBasicCfg idAncUserMgmt", ""},
        {"maker service without the right", roleLu, 0, false, "idBasicCfg idAncUserMgmt", ""},
        {"plain user with the right", roleUser, rightConfig, false, base, base},
        {"plain user, energy saving", roleUser, rightConfig, true, withSleep, withSleep},
        {"administrator", roleAdmin, rightAll, false, base, base},
        {"reseller", roleReseller, rightAll, false, resellerAll, resellerLinks},
        {"maker service", roleLu, rightAll, false, resellerAll, resellerLinks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        device.role = c.role;
        device.rights = c.rights;
        // Energy saving is set in every case so it never carries over from the case before.
        device.basic.saveEnergyEna = c.saveEnergy;
        const tString page = content();
        EXPECT_EQ(joined(sectionAnchors(page)), c.sections);
        EXPECT_EQ(joined(linkAnchors(page)), c.links);
        // The navigation bar exists exactly when the configuration right is held.
        EXPECT_EQ(has(page, "<div class=\"banner\">"), (c.rights & rightConfig) != 0);
    }
}

TEST_F(ConfigFrame, SectionOpensByItsCheckbox) {
    // A section is a list entry holding a checkbox with the section's id, a label with the
    // language text, and the body in a nested list.
    EXPECT_EQ(pk_wp_config::section("idAncX", 8, "body"),
              "<li id=\"navididAncX\"><input type=\"checkbox\" class=\"clsCEInput\" id=\"idAncX\"/>"
              "<label for=\"idAncX\">" + pk_lang::get(8) + "</label><ul><li><div>body</div></li></ul></li>");
}

TEST_F(ConfigFrame, LinkSetsTheSectionCheckbox) {
    device.rights = rightConfig;
    // The link first checks the section's checkbox, which opens it, then jumps to the entry.
    EXPECT_TRUE(has(content(), "<a onclick=\"document.getElementById( 'idAncDevConv').checked = true;\" "
                               "href=\"#navididAncDevConv\">"));
}

TEST_F(ConfigFrame, PageRunsTheTimeSlotsAndSyncScripts) {
    const tString page = content();
    EXPECT_TRUE(has(page, "loadTimeslots();"));
    EXPECT_TRUE(has(page, "if (typeof cfg_sync === 'function') cfg_sync();"));
    EXPECT_TRUE(has(page, "var g_frm = null;"));
    EXPECT_TRUE(has(page, "j.post('/ajaxFrames'"));
}

TEST_F(ConfigFrame, GeneralSectionOffersTheTestLanguageToTheMakerOnly) {
    device.rights = rightConfig;
    // The option with value 3 is offered to the maker service only; value 1 is selected for every
    // role.
    for (uint32_t role : {roleUser, roleAdmin, roleReseller, roleLu}) {
        device.role = role;
        const tString general = frame().generalDeviceOptions(viewer());
        EXPECT_EQ(has(general, "value=\"3\""), role == roleLu) << role;
        EXPECT_TRUE(has(general, "value=\"1\" selected")) << role;
    }
}

TEST_F(ConfigFrame, GeneralSectionEscapesTheStoredValues) {
    device.deviceName = "stop \"7\" <b>";
    device.timeZone = "CET-1\"><script>";
    const tString general = frame().generalDeviceOptions(viewer());
    // Quotes and angle brackets in the stored name come out as entities inside the value
    // attribute.
    EXPECT_TRUE(has(general, "value=\"stop &quot;7&quot; &lt;b&gt;\""));
    // The time zone must not close its attribute and open a script element.
    EXPECT_FALSE(has(general, "<script>\""));
    EXPECT_TRUE(has(general, "id=\"idSysTimezone\""));
    EXPECT_TRUE(has(general, "sysTimezone: j('#idSysTimezone').val()"));
}

TEST_F(ConfigFrame, BasicSectionForResellersWithEveryKey) {
    device.role = roleUser;
    // A plain user gets no basic section at all.
    EXPECT_EQ(frame().basicConfiguration(viewer()), "");
    device.role = roleReseller;
    const tString basic = frame().basicConfiguration(viewer());
    const tString object = basic.strAfter("comm_action('setBasicConfig', {").strBefor("}, null);");
    size_t keys = 0;
    // Each key stands on its own line indented by four spaces, so counting CRLF plus four spaces
    // counts keys; stepping past each match start keeps the search moving forward.
    for (size_t at = 0; (at = object.find("\r\n    ", at)) != tString::npos; ++at) ++keys;  // one key a line
    EXPECT_EQ(keys, 27u);
    EXPECT_TRUE(has(basic, "cusSrvRtFbImg: images"));
    EXPECT_TRUE(has(basic, "cfgCusSrvRtFrame: Number(j('#idCfgRtFrm').val())"));
    EXPECT_TRUE(has(basic, "CfgBcUseMobUart: j('#idCfgBcUseMobUart').prop('checked') ? true : false"));
    EXPECT_TRUE(has(basic, "function cfg_sync()"));
    EXPECT_TRUE(has(basic, "invalid sync selection: "));
    EXPECT_FALSE(has(basic, ">" + pk_lang::get(562) + "</button>"));  // the toggle: maker only
    device.role = roleLu;
    EXPECT_TRUE(has(frame().basicConfiguration(viewer()), ">" + pk_lang::get(562) + "</button>"));
}

TEST_F(ConfigFrame, BasicSectionFallbackRowsPerFrame) {
    device.role = roleReseller;
    // Without frames there are no per-frame fallback rows.
    EXPECT_FALSE(has(frame().basicConfiguration(viewer()), "fbCusSrvImgDua"));
    device.frames = {"left", "right"};
    device.fallback.srvConnRtImages = {"b.png", ""};
    const tString basic = frame().basicConfiguration(viewer());
    // The second frame's row has suffix 1, and stays disabled while the fallback is switched off.
    EXPECT_TRUE(has(basic, "name=\"fbCusSrvImgDua1\" size=\"1\" disabled=\"disabled\" class=\"clsCfgCusSrvRtFallbackDd\""));
    // The stored image of the first frame is preselected.
    EXPECT_TRUE(has(basic, "<option selected=\"selected\">b.png</option>"));
    device.fallback.srvConnFbEna = true;
    // Switching the fallback on drops every disabled attribute.
    EXPECT_FALSE(has(frame().basicConfiguration(viewer()), "disabled=\"disabled\""));
}

} // namespace
