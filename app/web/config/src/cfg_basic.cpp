// The basic section: component and feature switches, energy options, the
// server connection with its real-time frame and fallback images, and the
// display synchronisation role; sent whole as the JSON command
// "setBasicConfig".  Shown to resellers and the maker service only.
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "core/tFrameList.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webconfig/pk_wp_config.h"

using H = pk_web_htmlHelper;

namespace {

// One checkbox row of a switch table. flag points at the tBasicConfig member the box shows; a null
// flag makes switchRows pick the value by the row's id instead. id is the element that
// submitBasicConfig reads through kKeys, so both tables must use the same id.
struct tSwitch {
    tePkLangPhrase label;
    bool withActive;  // "<label> active:"
    const char* id;
    bool tBasicConfig::*flag;
};

// Left (HW) column. Every row here adds the "active" phrase after its label.
const tSwitch kHardware[] = {
    {420, true, "idcfgStartupPcdiActive", &tBasicConfig::pcdiEna},
    {211, true, "idcfgStartupSoundActive", &tBasicConfig::audioEna},
    {213, true, "iddabRecvEna", &tBasicConfig::dabEna},
    {60, true, "idilluminationEna", &tBasicConfig::illuminationEna},
    {212, true, "idmobileUmtsEna", nullptr},  // the mobile record's copy
    {205, true, "idcfgStartupWifiSysEna", &tBasicConfig::wifiEna},
};

// Right (SW) column, drawn in this order. The null-flag row takes the web slideshow-key option,
// not a basic switch.
const tSwitch kSoftware[] = {
    {210, false, "idsuShowAllFiles", &tBasicConfig::showAllFilesEna},
    {34, true, "idsleep", &tBasicConfig::saveEnergyEna},
    {227, false, "idCfgStartupEpdcPartialUpdate", &tBasicConfig::partialUpdateEna},
    {495, false, "idCfgStartupVisualHandicappedMode", &tBasicConfig::vhcmEna},
    {504, false, "idCfgStartupUseDeltaWaveforms", &tBasicConfig::deltaWfrmsEna},
    {505, false, "idCfgAutoSlideshowKeyNewFilesWeb", nullptr},  // option flag 8
    {614, false, "idCfgUsePartUpdateOfEpdc", &tBasicConfig::partUpdateOfEpdc},
    {605, true, "idCfgBcCalamityModeActive", &tBasicConfig::calamityModeEna},
};

// Energy table, drawn below the HW/SW columns with no "active" suffix.
const tSwitch kEnergy[] = {
    {629, false, "idCfgBcPowerDownCpu", &tBasicConfig::powerDownCpu},
    {633, false, "idCfgBcUseWtwf", &tBasicConfig::useWtwf},
    {636, false, "idCfgBcUseMobUart", &tBasicConfig::useMobileUart},
};

// Key, element, kind (n number, t text, f flag).
const char* const kKeys[][3] = {
    {"cfgSyncRole", "idCfgSyncRole", "n"},
    {"cfgSyncPort", "idCfgSyncPort", "n"},
    {"cfgSyncSourceIp", "idCfgSyncSourceIp", "t"},
    {"cfgCusSrvRtFbEna", "idCfgCusSrvRtFbEna", "f"},
    {"cfgCustomer", "idCfgCustomer", "t"},
    {"cfgCusSrvPort", "idCfgCusSrvPort", "n"},
    {"cfgCusSrvAddr", "idCfgCusSrvAddr", "t"},
    {"cfgCusSrvConnEna", "idCfgCusSrvConnEna", "f"},
    {"cfgStartupUseDeltaWaveforms", "idCfgStartupUseDeltaWaveforms", "f"},
    {"cfgUsePartUpdateOfEpdc", "idCfgUsePartUpdateOfEpdc", "f"},
    {"CfgBcCalamityModeActive", "idCfgBcCalamityModeActive", "f"},
    {"cfgAutoSlideshowKeyNewFilesWeb", "idCfgAutoSlideshowKeyNewFilesWeb", "f"},
    {"cfgStartupVisualHandicappedMode", "idCfgStartupVisualHandicappedMode", "f"},
    {"cfgStartupEpdcPartialUpdate", "idCfgStartupEpdcPartialUpdate", "f"},
    {"CfgBcPowerDownCpu", "idCfgBcPowerDownCpu", "f"},
    {"CfgBcUseWtwf", "idCfgBcUseWtwf", "f"},
    {"CfgBcUseMobUart", "idCfgBcUseMobUart", "f"},
    {"cfgStartupPcdiActive", "idcfgStartupPcdiActive", "f"},
    {"cfgStartupSoundActive", "idcfgStartupSoundActive", "f"},
    {"dabRecvEna", "iddabRecvEna", "f"},
    {"illuminationEna", "idilluminationEna", "f"},
    {"mobileUmtsEna", "idmobileUmtsEna", "f"},
    {"cfgStartupWifiSysEna", "idcfgStartupWifiSysEna", "f"},
    {"suShowAllFiles", "idsuShowAllFiles", "f"},
    {"sleep", "idsleep", "f"},
    {"cfgCusSrvRtFrame", "idCfgRtFrm", "n"},
};

// Builds submitBasicConfig, which sends one member per kKeys row plus the collected fallback
// images. The kind letter picks how the element is read. For example,
// {"cfgSyncPort","idCfgSyncPort","n"} becomes "    cfgSyncPort:
// Number(j('#idCfgSyncPort').val()),\r\n". An "f" row becomes the checked state as true or false.
tString pageScript() {
    tString members = "    cusSrvRtFbImg: images,\r\n";
    for (const auto& k : kKeys) {
        const tString el = tString("j('#") + k[1] + "')";
        const tString value = k[2][0] == 'n'   ? "Number(" + el + ".val())"
                              : k[2][0] == 't' ? "String(" + el + ".val())"
                                               : el + ".prop('checked') ? true : false";
        members += tString("    ") + k[0] + ": " + value + ",\r\n";
    }
    // Cuts the three characters ",\r\n" from the last member so the object literal ends without a
    // trailing comma. The literal is then closed by "\r\n  }". members always holds at least the
    // images line, so the cut never runs past its start.
    members.resize(members.size() - 3);  // the last ",\r\n"
    // cfg_sync toggles the sync rows by role. Role 0 hides both the source IP row and the port
    // cell, 1 shows only the port, 2 shows both. Those ids are set on the rows built further down.
    return "<script type=\"text/javascript\">\r\n"
           "function submitBasicConfig() {\r\n"
           "  var images = [];\r\n"
           "  j('.clsCfgCusSrvRtFallbackDd').each(function() { images.push(String(j(this).val())); });\r\n"
           "  comm_action('setBasicConfig', {\r\n" +
           members +
           "\r\n  }, null);\r\n"
           "}\r\n"
           "function cfg_sync() {\r\n"
           "  var role = Number(j('#idCfgSyncRole').val());\r\n"
           "  console.log('sync role: ' + role);\r\n"
           "  if (role == 0) { j('#idSourceIp').hide(); j('#idSourcePort').hide(); }\r\n"
           "  else if (role == 1) { j('#idSourceIp').hide(); j('#idSourcePort').show(); }\r\n"
           "  else if (role == 2) { j('#idSourceIp').show(); j('#idSourcePort').show(); }\r\n"
           "  else console.log('invalid sync selection: ' + role);\r\n"
           "}\r\n"
           "</script>\r\n";
}

// A switch with a flag shows that member of basic. Without a flag, the id "idmobileUmtsEna" takes
// mobileEna and every other flagless row takes slideshowKey. A new flagless switch therefore shows
// the slideshow option unless this line learns its id. The label is the phrase, then " " and
// phrase 0 when withActive is set, then ":".
tString switchRows(const tSwitch* switches, size_t n, const tBasicConfig& basic, bool mobileEna, bool slideshowKey) {
    tString rows;
    for (size_t i = 0; i < n; ++i) {
        const tSwitch& s = switches[i];
        const bool on = s.flag ? basic.*s.flag : (tString(s.id) == "idmobileUmtsEna" ? mobileEna : slideshowKey);
        const tString label = pk_lang::get(s.label) + (s.withActive ? " " + pk_lang::get(0) : tString()) + ":";
        rows += H::tr(H::td(label) + H::td(H::inputCheckBox("", on, false, "", s.id)));
    }
    return rows;
}

// Right-aligned "phrase:" cell beside the content. id goes on the row, which is how cfg_sync finds
// the source IP row.
tString labelRow(tePkLangPhrase phrase, const tString& content, const tString& id = "") {
    return H::tr(H::td(pk_lang::get(phrase) + ":", 0, 0, H::alignRight) + H::td(content), id);
}

} // namespace

// Non-resellers get no section; per tCfgViewer the reseller flag also covers the maker service.
// Each store read below runs only when its method is present and otherwise leaves the defaults set
// here.
tString pk_wp_config::basicConfiguration(const tCfgViewer& viewer) const {
    if (!viewer.reseller) return tString();
    const tBasicConfig& basic = viewer.basic;
    // Server fields are set by hand so a missing srvConn_get still shows an empty, disabled,
    // port-0 connection.
    tServerConn server;
    server.port = 0;
    server.server.clear();
    server.ena = false;
    server.rtFrame = 0;
    if (methods_->srvConn_get) methods_->srvConn_get(&server);
    tFrameList frames;
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);
    tFallbackConfig fallback;
    if (methods_->getFallbackConfig) methods_->getFallbackConfig(&fallback);
    // Read as false when get_globalBool is absent.
    const bool slideshowKey = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY);
    // Defaults to no role, an empty IP and port 0 when syncSettings is not offered.
    tePkSyncRole syncRole = PK_SYNC_ROLE_NONE;
    tString syncSourceIp;
    uint16_t syncPort = 0;
    if (calls_.syncSettings) calls_.syncSettings(&syncRole, &syncSourceIp, &syncPort);

    const tString table1 = "<table border=\"1\" cellpadding=\"2\">";
    // The outer borderless table places the HW table and the SW table side by side, with a spacer
    // cell between them.
    tString html = "<form><h3>" + pk_lang::get(6) + ":</h3><table border=\"0\">" + H::tr(H::td("HW") + H::td("") + H::td("SW")) +
                   "<tr><td>" + table1 + switchRows(kHardware, std::size(kHardware), basic, viewer.mobileEna, slideshowKey) +
                   "</table></td><td>&nbsp;&nbsp;&nbsp;</td><td>" + table1 +
                   switchRows(kSoftware, std::size(kSoftware), basic, viewer.mobileEna, slideshowKey) +
                   "</table></td></tr></table>";
    html += "<h3>" + pk_lang::get(628) + "</h3>" + table1 +
            switchRows(kEnergy, std::size(kEnergy), basic, viewer.mobileEna, slideshowKey) + "</table>";

    tString active = H::inputCheckBox("", server.ena, false, "", "idCfgCusSrvConnEna");
    // The maker service also gets a button that flips the connection checkbox and at once sends
    // the whole section, not just this switch.
    if (viewer.makerService)
        active += H::button(pk_lang::get(562), "j('#idCfgCusSrvConnEna').prop('checked', "
                                               "!j('#idCfgCusSrvConnEna').prop('checked'));submitBasicConfig();");
    // Preselects the stored real-time frame. The id must stay "idCfgRtFrm" because kKeys reads
    // cfgCusSrvRtFrame from it.
    pk_web_htmlDropDown_frameSelection rtFrame(frames, server.rtFrame);
    rtFrame.id = "idCfgRtFrm";
    tString rows = labelRow(0, active);
    rows += labelRow(280, H::inputText("", server.server, 32, 0, false, "idCfgCusSrvAddr"));
    rows += labelRow(124, H::inputTextInt("", server.port, 5, 5, false, "idCfgCusSrvPort"));
    rows += labelRow(496, H::inputText("cfgCustomer", basic.cus, 10, 16, false, "idCfgCustomer"));
    rows += H::tr(H::th(pk_lang::get(559), 2));
    rows += labelRow(560, rtFrame.pk_web_htmlHelper(true));
    rows += H::tr(H::th(pk_lang::get(290), 2));
    // The fallback checkbox enables or disables every image drop-down through their shared class,
    // the same class submitBasicConfig collects.
    rows += H::tr(H::td(pk_lang::get(433) + " " + pk_lang::get(0) + ":", 0, 0, H::alignRight) +
                  H::td(H::inputCheckBox("cfgCusSrvRtFallbackEna", fallback.srvConnFbEna, false,
                                         "j('.clsCfgCusSrvRtFallbackDd').prop('disabled',!this.checked);",
                                         "idCfgCusSrvRtFbEna")));
    // One fallback drop-down per frame, in frame-list order, which is also the order the script
    // pushes their values into cusSrvRtFbImg. Frames beyond the stored image list start with an
    // empty selection. For example, 3 frames and 1 stored image gives selections image0, "", "".
    for (unsigned j = 0; j < frames.count(); ++j) {
        const tString selected = j < fallback.srvConnRtImages.size() ? fallback.srvConnRtImages[j] : tString();
        pk_web_htmlDropDown_imageList images("fbCusSrvImgDua" + tString::fromUInt(j), methods_->listAvailableImages,
                                             selected, true);
        images.addClass("clsCfgCusSrvRtFallbackDd");
        rows += H::tr(H::td(pk_lang::get(489) + "&nbsp;<b>" + H::htmlText(frames.get(j)->name) + "</b>") +
                      H::td(images.pk_web_htmlHelper(fallback.srvConnFbEna)));
    }
    html += "<h3>" + pk_lang::get(287) + "</h3><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows +
            "</table>";

    pk_web_htmlDropDown_syncRole role(syncRole);
    role.id = "idCfgSyncRole";
    tString sync = labelRow(531, role.pk_web_htmlHelper(true));
    // The row id "idSourceIp" and the cell id "idSourcePort" below are what cfg_sync shows and
    // hides.
    sync += labelRow(532, H::inputText("cfgSyncSourceIp", syncSourceIp, 0, 0, false, "idCfgSyncSourceIp"), "idSourceIp");
    sync += H::tr(H::td(pk_lang::get(533) + ":", 0, 0, H::alignRight) +
                  "<td id=\"idSourcePort\">" + H::inputTextInt("cfgSyncPort", syncPort, 5, 5, false, "idCfgSyncPort") +
                  "</td>");
    // The form has no action. The save button sits after it and sends everything through
    // submitBasicConfig, followed by the script text.
    html += "<h3>" + pk_lang::get(530) + "</h3><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + sync +
            "</table><br/></form><br/>" + H::button(pk_lang::get(174), "submitBasicConfig();") + pageScript();
    return section("idBasicCfg", 522, html);
}
