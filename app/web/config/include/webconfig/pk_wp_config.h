#pragma once
// The configuration page "/config.html": a column of collapsible sections,
// one per concern, followed by a navigation bar that opens a section.
// Which sections a user sees follows from four facts about the session's
// user (maker service, reseller, administrator, configuration right) and
// the basic feature switches; every request rebuilds the page.
//
// Adding a section:
//   1. declare its builder in the block "Section builders" below;
//   2. write the builder in a file of its own, src/cfg_<concern>.cpp; it
//      returns section(anchor, title, content), or an empty text when its
//      own condition leaves the section out;
//   3. add its row to kSections in src/pk_wp_config.cpp at its place on the
//      page (the row also gives the navigation bar's link);
//   4. add the file to the library in CMakeLists.txt.
// Its form actions derive from tConfigRightAction (config_action.h) and
// are registered in web_config.cpp; a store value the methods table does
// not offer gets a slot in webconfig::tConfigPageCalls, which the
// controller fills in app/controller/web_calls/web_config_calls.cpp.  Tests
// build sections against the fake controller of tests/config_test_device.h.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "core/tParam.h"
#include "kt/tString.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

// What the page knows about one request; worked out once per page.
struct tCfgViewer {
    const mg_connection* conn = nullptr;  // null in tests of the builders
    int user = 0;
    bool makerService = false;  // role 73
    bool reseller = false;      // role 64 or 73
    bool admin = false;         // role 2, 64 or 73
    bool configRight = false;   // right 2
    tBasicConfig basic;         // the feature switches
    bool mobileEna = false;     // the mobile record's copy of the switch
    bool lcdActive = false;     // the board record's line LCD
};

class pk_wp_config : public tWebPage, public pk_generic {
public:
    static constexpr const char* kPath = "/config.html";

    // methods and calls outlive the page (the controller's table and a copy).
    pk_wp_config(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls);

    bool isAllowed(mg_connection*) override { return true; }
    bool pageContentList(mg_connection*, tStringList&) override { return false; }
    tString page(mg_connection* conn, const char* query) override;

    tCfgViewer viewerOf(const mg_connection* conn) const;
    // Everything between the page head and its tail.
    tString pageContent(const tCfgViewer& viewer) const;
    tString navBar(const tCfgViewer& viewer) const;

    // One section: the list item with the checkbox that opens it, its
    // title and content.  Form actions come back to kPath + "#" + anchor.
    static tString section(const char* anchor, tePkLangPhrase title, const tString& content);

    // --- Section builders (in page order) ---
    tString basicConfiguration(const tCfgViewer& viewer) const;
    tString userManagement(const tCfgViewer& viewer) const;
    tString generalDeviceOptions(const tCfgViewer& viewer) const;
    tString rebootOptions(const tCfgViewer& viewer) const;
    tString powerFailOptions(const tCfgViewer& viewer) const;
    tString sleepOptions(const tCfgViewer& viewer) const;
    tString operatingModeOptions(const tCfgViewer& viewer) const;
    tString updateParamTable(const tCfgViewer& viewer) const;
    tString getLogConfig(const tCfgViewer& viewer) const;
    // DAB+, calamity mode, mobile, OpenVPN, speech and keys
    tString ttsCfg(const tCfgViewer& viewer) const;
    tString dabPlusConfig(const tCfgViewer& viewer) const;
    tString calamityModeConfig(const tCfgViewer& viewer) const;
    tString mobileConfig(const tCfgViewer& viewer) const;
    // The operator table of the mobile section; may set cfg.ops to "auto".
    tString mobileConfigOperatorSelection(tMobileConfig& cfg) const;
    tString openVpnConfig(const tCfgViewer& viewer) const;
    tString getKeyConfig(const tCfgViewer& viewer) const;
    // One key's row: usage, logical display and (shown only) event.
    tString getDedicatedKeyUsage(const tFrameList& frames, tePkUserInterface key) const;
    // device sections: station bus, line LCD, e-paper controllers,
    // illumination, radio module, image conversion, customer device interface
    tString getKelosOptions(const tCfgViewer& viewer) const;
    tString getLcdOptions(const tCfgViewer& viewer) const;
    tString deviceDisplayConfig(const tCfgViewer& viewer) const;
    tString getEpdcConfig(const tCfgViewer& viewer) const;
    tString getIluminationCfg(const tCfgViewer& viewer) const;
    tString getLuRadioConfig(const tCfgViewer& viewer) const;
    tString imageOptions(const tCfgViewer& viewer) const;
    tString pcdiOptions(const tCfgViewer& viewer) const;
    // --- end of section builders ---

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives the page
    webconfig::tConfigPageCalls calls_;
};
