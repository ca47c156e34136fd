// The OpenVPN section: one editable entry per tunnel, each with its own
// remove and submit forms, and an add button before the table.
#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// Builds two header rows. The single headings span both rows; 281 and 67 each span two columns and
// 514 spans three, and the second row fills exactly those seven columns, 2 + 2 + 3.
tString headerRows() {
    tString first = "<td align=\"center\" rowspan=\"2\"></td>";
    for (tePkLangPhrase p : {92, 0, 655, 280, 124}) first += H::th(pk_lang::get(p), 0, 2);
    first += H::th(pk_lang::get(281), 2);
    first += H::th(pk_lang::get(282), 0, 2);
    first += H::th(pk_lang::get(67), 2);
    for (tePkLangPhrase p : {277, 278, 279}) first += H::th(pk_lang::get(p), 0, 2);
    first += H::th(pk_lang::get(514), 3);
    tString second;
    for (tePkLangPhrase p : {283, 284, 285, 286, 0, 252, 515}) second += H::th(pk_lang::get(p));
    return H::tr(first) + H::tr(second);
}

// Each tunnel takes two table rows. Each file dropdown lists the work directory's files with its
// own extension.
tString entryRows(unsigned i, const tOpenVpn& t, const tString& workDir) {
    pk_web_htmlDropDown_files ca("cfgOvpnCaFile", workDir, t.caFile, ".crt");
    pk_web_htmlDropDown_files cert("cfgOvpnCertFile", workDir, t.certFile, ".crt");
    pk_web_htmlDropDown_files key("cfgOvpnKeyFile", workDir, t.keyFile, ".key");
    pk_web_htmlDropDown_files ovpn("cfgOvpnFile", workDir, t.ovpnFile, ".ovpn");
    // The ids carry the tunnel's index, so the keep-alive checkbox's script enables or disables
    // only its own tunnel's interval and timeout fields.
    const tString a = "idOvpnKeInt" + tString::fromUInt(i);
    const tString b = "idOvpnKeTimeout" + tString::fromUInt(i);
    const tString keepAliveScript = "if( this.checked ) {j('#" + a + "').attr( 'disabled', false );j('#" + b +
                                    "').attr( 'disabled', false );} else {j('#" + a +
                                    "').attr( 'disabled', true );j('#" + b + "').attr( 'disabled', true );}";
    // When keep-alive is off, the interval and timeout fields start locked; the checkbox's script
    // unlocks them when it is ticked.
    const bool off = !t.keepAliveEna;
    // The remove form closes before the submit form opens. Both carry cfgOvpnIdx, so each action
    // knows which tunnel is meant. The submit form stays open over both rows and is closed after
    // the second row.
    tString row = "<tr><td rowspan=\"2\"><form action=\"/remOVPN.act\" accept-charset=\"UTF-8\" "
                  "style=\"display:inline\">" +
                  H::inputHiddenInt("cfgOvpnIdx", i) + H::submit("-") +
                  "</form><form action=\"/submitOVPN.act\" accept-charset=\"UTF-8\" style=\"display:inline\">" +
                  H::submit("o.k.") + H::inputHiddenInt("cfgOvpnIdx", i) + "</td>";
    row += H::td(H::inputText("cfgOvpnName", t.name, 10), 0, 2);
    row += H::td(H::inputCheckBox("cfgOvpnEna", t.enabled), 0, 2);
    // The two cfgOvpnCfgType radios, one in each row, choose between the separate certificate and
    // key files and a single .ovpn file.
    row += H::td(H::inputRadio("cfgOvpnCfgType", "deteiled", !t.singleFile) + " " + pk_lang::get(656));
    row += H::td(H::inputText("cfgOvpnServer", t.server));
    row += H::td(H::inputTextInt("cfgOvpnPort", t.port, 5, 5));
    row += H::td(H::inputRadio("cfgOvpnProt", "tcp", t.tcp)) + H::td(H::inputRadio("cfgOvpnProt", "udp", !t.tcp));
    row += H::td(H::inputCheckBox("cfgOvpnCompression", t.compression));
    row += H::td(H::inputRadio("cfgOvpnInterface", "tun", t.tun)) +
           H::td(H::inputRadio("cfgOvpnInterface", "tab", !t.tun));
    row += H::td(ca.pk_web_htmlHelper(true)) + H::td(cert.pk_web_htmlHelper(true)) + H::td(key.pk_web_htmlHelper(true));
    row += H::td(H::inputCheckBox("cfgOvpnKeepAliveEna", t.keepAliveEna, false, keepAliveScript));
    row += "<td>" + H::inputTextInt("cfgOvpnKeepAliveInt", t.keepAliveInterval, 3, 3, off, a) + "&nbsp;&lt;</td><td>&lt;&nbsp;" +
           H::inputTextInt("cfgOvpnKeepAliveTimeout", t.keepAliveTimeout, 3, 3, off, b) + "</td></tr>";
    // The .ovpn dropdown spans the remaining 13 columns of the second row.
    row += H::tr(H::td(H::inputRadio("cfgOvpnCfgType", "summarized", t.singleFile) + " " + pk_lang::get(657)) +
                 H::td(ovpn.pk_web_htmlHelper(true), 13)) +
           "</form>";
    return row;
}

} // namespace

tString pk_wp_config::openVpnConfig(const tCfgViewer&) const {
    const tString workDir = methods_->workDir ? methods_->workDir() : tString();
    tString rows = headerRows();
    tOpenVpn t;
    // Asks openVpnGet for index 0, 1 and so on until it returns false; with no getter only the
    // header rows and the add button are drawn.
    for (unsigned i = 0; calls_.openVpnGet && calls_.openVpnGet(i, &t); ++i) rows += entryRows(i, t, workDir);
    return section("idAncOpenVpn", 118,
                   "<form action=\"/addOVPN.act\" accept-charset=\"UTF-8\">" + H::submit("+") +
                       "</form><table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" + rows + "</table>");
}
