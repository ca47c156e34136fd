/*
 * Builds the "/index.html" status page as a list of markup pieces: the page head (which loads
 * "utils.js" and "index.js"), the content, then the page tail. The content is one outer
 * three-column table, and its tags open in one piece and close in a later one, so the pieces must
 * stay in the order they are pushed. Each configuration struct is filled only when its getter
 * exists; otherwise it keeps its defaults. Many value cells are left empty and carry only an id,
 * to be filled later.
 */
#include "webstatus/pk_wp_index.h"

#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "core/tParam.h"
#include "webcore/pk_web.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

namespace {

using H = pk_web_htmlHelper;

tString indexText(unsigned phrase) { return pk_lang::get(phrase); }

tString bold(const tString& text) { return "<b>" + text + "</b>"; }

// A right-aligned bold cell; every label on this page goes through it.
tString label(const tString& text) { return "<td align=\"right\"><b>" + text + "</b></td>"; }

tString cell(const tString& id) { return "<td id=\"" + id + "\"></td>"; }

// A right-aligned label and its value cell, filled later when the value is empty.
tString stateRow(const tString& labelText, const tString& value) {
    return "<tr>" + label(labelText) + "<td align=\"left\">" + value + "</td></tr>\r\n";
}

tString span(const tString& id) { return "<span id=\"" + id + "\"></span>"; }

tString unit(unsigned phrase) { return " [" + indexText(phrase) + "]"; }

// A statistics row: bold label, value cell with id and an optional unit cell.
tString statRow(const tString& labelText, const tString& id, const tString& value, const tString& further) {
    // The table has a unit column: a value without a unit takes its place.
    if (further.empty())
        return "<tr>" + label(labelText) + "<td colspan=\"2\" id=\"" + id + "\">" + value + "</td></tr>\r\n";
    return "<tr>" + label(labelText) + "<td id=\"" + id + "\">" + value + "</td><td>" + further + "</td></tr>\r\n";
}

// Builds one keystroke-count row: the key number is cast to the interface enum to get its usage
// text, names the cell id (key 7 gives "idKey7KeystrokeCnt") and indexes state.keystrokes. A
// missing usage getter leaves the parentheses empty.
tString keyRow(tstPkGeneralMethods* m, unsigned phrase, int key, const tSystemState& state) {
    const tString usage = m->getKeyUsageStr ? m->getKeyUsageStr(static_cast<tePkUserInterface>(key)) : tString();
    return statRow(indexText(phrase) + ":<br/>(" + H::htmlText(usage) + ")", "idKey" + tString::fromInt(key) + "KeystrokeCnt",
                   tString::fromUInt(state.keystrokes[key]), "");
}

// Builds two rows that share one label spanning both. The ids are the base id, plus "Unit",
// "PerDay" and "PerDayUnit"; all four cells start empty.
tString trafficBlock(const char* title, const char* id) {
    const tString base = id;
    return "<tr><td align=\"right\" rowspan=\"2\"><b>" + tString(title) + "</b></td><td id=\"" + base + "\"></td><td id=\"" +
           base + "Unit\"></td></tr>\r\n<tr><td id=\"" + base + "PerDay\"></td><td id=\"" + base +
           "PerDayUnit\"></td></tr>\r\n";
}

// A label with one empty value cell spanning two columns, for a state that is filled in by id.
tString subRow(unsigned phrase, const char* id) {
    return "<tr>" + label(indexText(phrase) + ":") + "<td colspan=\"2\" id=\"" + id + "\"></td></tr>\r\n";
}

} // namespace

pk_wp_index::pk_wp_index(pk_proxy* owner, tstPkGeneralMethods* methods)
    : tWebPage("/index.html"), pk_generic(owner), methods_(methods) {}

// Head, content and tail are pushed in this order because getPageContent only appends the body
// pieces; it always returns true.
bool pk_wp_index::pageContentList(mg_connection* conn, tStringList& list) {
    list.push_back(pk_web_pages::responseHead_(conn, pk_web_pages::hlIndex, {"utils.js", "index.js"}, {}, true, false));
    getPageContent(conn, list);
    list.push_back(pk_web_pages::responseTail(methods_, false, conn));
    return true;
}

// Returns an empty string unless the basic config enables PCDI and the PCDI config is
// user-enabled, so the right column gets the connection row only then.
tString pk_wp_index::pcdiInfo() {
    tPcdiParam pcdi;
    tBasicConfig basic;
    if (methods_->pcdi_getCfg) methods_->pcdi_getCfg(&pcdi);
    if (methods_->getBasicConfig) methods_->getBasicConfig(&basic);
    if (!basic.pcdiEna || !pcdi.userEnabled) return tString();
    return subRow(420, "idPcdiConnection");
}

void pk_wp_index::getPageContent(mg_connection* conn, tStringList& list) {
    tstPkGeneralMethods* m = methods_;
    tHwConfig hw;
    tServerConn server;
    tSystemState state;
    tMobileConfig mobile;
    tBasicConfig basic;
    tEpdcConfig epdc;
    // Each getter is optional, and its return value is ignored.
    if (m->getHwCfg) m->getHwCfg(&hw);
    if (m->srvConn_get) m->srvConn_get(&server);
    if (m->getSystemState) m->getSystemState(&state);
    if (m->getMobileConfig) m->getMobileConfig(&mobile);
    if (m->getBasicConfig) m->getBasicConfig(&basic);
    if (m->getEpdcConfig) m->getEpdcConfig(&epdc);
    // The heating label names the channel pair by board revision: revisions above 2 show "12V /
    // 230V", and 2 or less show the numbered pairs.
    const tString heating = hw.baseRevision > 2 ? "12V / 230V" : "1&amp;2 / 3&amp;4";
    // Displays 3 and 4 are shown only as a pair: the second table row appears only when both ports
    // 2 and 3 are active.
    const bool displays34 = epdc.port[2].active && epdc.port[3].active;
    // Yields an empty string when the parameter getter is absent, so comparisons such as the DAB
    // check below simply fail.
    const auto param = [m](const char* name) { return m->getParamByStr ? m->getParamByStr(name) : tString(); };

    // Opens the outer table and its first column; that column stays open until the middle piece
    // starts with "</td>".
    tString left = H::h(indexText(367), 1) +
                   "<table border=\"0\" cellpadding=\"5\" cellspacing=\"0\" width=\"95%\"><colgroup>"
                   "<col width=\"33%\"><col width=\"33%\"><col width=\"34%\"></colgroup><tr><td valign=\"top\">"
                   "<table border=\"0\" bgcolor=\"#E0E0E0\" cellpadding=\"6\" cellspacing=\"0\">\r\n"
                   "<tr><td colspan=\"2\">" + bold(indexText(368)) + "</td></tr>\r\n";
    // A missing serial getter shows serial 0.
    left += stateRow(indexText(155) + ":", tString::fromUInt(m->getDeviceSerial ? m->getDeviceSerial() : 0) + "&nbsp;(" +
                                       H::htmlText(basic.cus) + ")&nbsp;" + span("idCusSrvConn"));
    left += stateRow(indexText(154) + ":", H::htmlText(server.server) + " | " + tString::fromUInt(server.port));
    left += stateRow(indexText(117) + ":", H::htmlText(param("operatingModeName")));
    left += "<tr>" + label(indexText(192) + ":") + cell("idSysTime") + "</tr>\r\n";
    left += "<tr>" + label(indexText(371) + unit(372) + ":") + cell("idSysVoltage") + "</tr>\r\n";
    left += "<tr>" + label(indexText(373) + ":") + cell("idNextUpdate") + "</tr>\r\n";
    // The wake-up row exists only when energy saving is enabled.
    if (basic.saveEnergyEna) left += "<tr>" + label(indexText(374) + ":") + cell("idNextWakeup") + "</tr>\r\n";
    left += "<tr>" + label(indexText(375) + unit(182) + ":") + cell("idT1") + "</tr>\r\n";
    left += "<tr>" + label(indexText(376) + unit(182) + ":") + cell("idDewPoint") + "</tr>\r\n";
    left += stateRow(indexText(377) + ":<br/>(" + indexText(509) + " / " + heating + ")",
                     span("idHeatingStateGlobal") + "&nbsp;/&nbsp;" + span("idHeatingState12") + "&nbsp;/&nbsp;" +
                         span("idHeatingState34"));
    left += "<tr>" + label(indexText(523)) + cell("idEpdcPwrState") + "</tr>\r\n";
    left += "<tr>" + label(indexText(524)) + cell("idSysPower") + "</tr>\r\n";
    left += "<tr>" + label(indexText(591)) + cell("idIlluminationState") + "</tr>\r\n";
    left += "<tr>" + label(indexText(410)) + cell("idProxy") + "</tr>\r\n";
    left += "<tr>" + label(indexText(378) + ":") + cell("idCurrentImage") + "</tr>\r\n";
    left += stateRow(indexText(147) + ":", H::htmlText(m->getCurrentSchedule ? m->getCurrentSchedule() : tString()));
    left += "</table>\r\n";
    list.push_back(left);

    const tString celsius = "<td>" + indexText(182) + "</td>";
    // Each display takes three cells: label, temperature cell by id, and the unit. Two displays
    // fill the six columns of the colgroup below.
    const auto display = [&](int n, const char* id) {
        return "<td>" + bold(indexText(26) + " " + tString::fromInt(n)) + "</td><td class=\"clsTempTd\" align=\"center\" id=\"" +
               id + "\"></td>" + celsius;
    };
    // Label, value and unit for each of two displays a row; the values get
    // the width to show a reading on one line.
    tString middle = "</td><td valign=\"top\"><table border=\"1\" width=\"100%\"><colgroup><col><col width=\"100\">"
                     "<col><col><col width=\"100\"><col></colgroup>\r\n<tr>" + display(1, "idT2");
    // Display 2 is added to the first row only when port 1 is active; otherwise that row holds
    // just display 1.
    if (epdc.port[1].active) middle += display(2, "idT3");
    middle += "</tr>\r\n";
    if (displays34) middle += "<tr>" + display(3, "idT4") + display(4, "idT5") + "</tr>\r\n";
    middle += "<tr><td colspan=\"4\">&nbsp;</td></tr>\r\n<tr><td>" + bold(indexText(379)) +
              "</td><td class=\"clsHumidityTd\" align=\"center\" id=\"idHum\"></td><td align=\"center\">" + indexText(380) + "</td></tr>\r\n</table>"
              "<br/>\r\n<table border=\"1\" width=\"100%\"><tr><th colspan=\"3\">" + indexText(480) + "</th></tr>\r\n";
    middle += statRow(indexText(369) + ":", "idOperatingTime", tString::fromUInt(state.operatingMinutes), "");
    middle += statRow(indexText(370) + ":", "idImageUpdateCount", tString::fromUInt(state.imageUpdates), "");
    // The key numbers are both array indices into state.keystrokes and parts of the cell ids, so
    // they must match what fills those ids.
    middle += keyRow(m, 486, 0, state) + keyRow(m, 481, 7, state) + keyRow(m, 482, 9, state) +
              keyRow(m, 483, 10, state) + keyRow(m, 484, 11, state);
    middle += statRow(indexText(485) + ":", "idVhcmActivationCnt", tString::fromUInt(state.keystrokes[8]), "");
    middle += "<tr>" + label(indexText(126) + ":") + "<td>" + span("idPowerOwn") + " (" + span("idPowerMean") + ")</td><td>" +
              indexText(128) + "</td></tr>\r\n";
    // These rows pass an empty value and a unit, so the value cell starts empty and the unit takes
    // the third column.
    middle += statRow(indexText(30) + ":", "idEnergyOwn", "", indexText(31));
    middle += statRow(indexText(127) + ":", "idEnergyConsumptionPerDay", "", indexText(31));
    middle += statRow(indexText(630) + ":", "ifHighPowerActive", "", "%");
    middle += trafficBlock("srv traffic Tx:", "idTrafficTx") + trafficBlock("srv traffic Rx:", "idTrafficRx");
    // The reset button sends 'resetStatistics' for all statistics with no callback, so the shown
    // values change only when their cells are next filled.
    middle += "<tr><td colspan=\"3\"><button type=\"button\" onclick=\"comm_action('resetStatistics', {stat:'all'}, "
              "null);\">" + indexText(294) + "</button></td></tr>\r\n</table>\r\n</td>";
    list.push_back(middle);

    tString right = "<td valign=\"top\"><table border=\"1\" width=\"100%\"><colgroup><col width=\"50%\">"
                    "<col width=\"50%\"></colgroup>\r\n<tr><td colspan=\"3\">" + bold(indexText(178) + ":") + "</td></tr>\r\n";
    right += subRow(64, "idImgUpdCntrl") + subRow(150, "idStateScheduler");
    if (basic.vhcmEna) right += subRow(495, "idStateVisHandMode");
    right += pcdiInfo();
    if (mobile.mobileEna) right += subRow(87, "idMobileState");
    right += subRow(118, "idOpenVpn") + subRow(627, "idSync");
    // The DAB row appears only when the parameter is exactly "1".
    if (param("dabEnabled") == "1") right += subRow(317, "idDabState");
    if (basic.calamityModeEna) right += subRow(605, "idCalModeState");
    right += subRow(640, "idPowerFailModeState") + "</table>\r\n";
    list.push_back(right);

    tString links = "<table border=\"1\" width=\"100%\">";
    // A missing or non-numeric count gives 0, and then no links. A count of 3 gives links "/fbc_0"
    // to "/fbc_2".
    const int displays = param("logicalDisplayCount").toIntDef(0);
    for (int n = 0; n < displays; ++n) {
        const tString number = tString::fromInt(n);
        links += "<tr><td><a href=\"#\" onclick=\"window.open('/fbc_" + number +
                 "', '', 'scrollbars=0, width=600, height=800');\">" + indexText(558) + " " + number + "</a></td></tr>\r\n";
    }
    links += "</table>\r\n";
    list.push_back(links);
    // Closes the right column's cell and the outer table opened in the left piece, so the links
    // table sits in the right column below the states.
    list.push_back("</td></tr></table>\r\n");
    // The console text area is added only for users with rightAll.
    if (pk_web::userHasRight(conn, rightAll))
        list.push_back("<br/><textarea id=\"idConsole\" cols=\"100\" rows=\"20\" readonly></textarea>\r\n");
}
