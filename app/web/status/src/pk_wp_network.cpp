/*
 * Builds the network page: a heading, then, for users with the config right, a side-by-side table
 * of edit forms for eth0, for wlan0 when the basic config enables Wi-Fi, and for usb0 when the
 * user has every right, followed by a restart button. Two tables follow on every view: the live
 * interfaces and the radio-link slaves. Each stored interface comes from pk_networkConfig and goes
 * through normalise before its rows are built, so the method radios always match one method the
 * form offers. Live values come through methods_ and calls_, and each function pointer is checked
 * before it is called.
 */
#include "webstatus/pk_wp_network.h"

#include "core/cfg_values.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "core/tParam.h"
#include "pk_networkConfig.h"
#include "tHostApDConf.h"
#include "tNetworkInterface.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"
#include "webstatus/status_calls.h"

using H = pk_web_htmlHelper;

namespace {

// Shared table opening. networkForm leaves this table open, so every form builder closes it with
// "</table></form>".
const char* const kFormTable = "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">";

tString networkForm(const char* action) {
    return tString("<form action=\"") + action + "\" accept-charset=\"UTF-8\">" + kFormTable;
}

tString addressInput(const char* name, const tString& value) { return H::inputText(name, value, 15, 15); }

// Address, netmask, network and gateway as label and input cells; the first
// row's cells are returned apart so a caller can put the method choice
// before them.
void addressRows(const tNetworkInterface& iface, tString* first, tString* rest) {
    *first = H::td(pk_lang::get(100)) + H::td(addressInput("cfgNwIfaceAddress", iface.address()));
    *rest = H::tr(H::td(pk_lang::get(106)) + H::td(addressInput("cfgNwIfaceNetmask", iface.netmask())));
    *rest += H::tr(H::td(pk_lang::get(107)) + H::td(addressInput("cfgNwIfaceNetwork", iface.network())));
    *rest += H::tr(H::td(pk_lang::get(111)) + H::td(addressInput("cfgNwIfaceGateway", iface.gateway())));
}

// Every method choice in one form shares the name "cfgNwIfaceMeth", so only one can be checked.
// The value sent is the method's name as tNetworkInterface reports it.
tString methodRadio(tNetworkInterface::teMethod method, bool checked) {
    return H::inputRadio("cfgNwIfaceMeth", tNetworkInterface::methodName(method), checked);
}

// The trailing colspan of 2 keeps option rows three columns wide. That matches the rows where the
// static cell sits beside a label and an input.
tString optionCell(int phrase, const tString& radio) {
    return "<td align=\"right\">" + pk_lang::get(phrase) + radio + "</td><td colspan=\"2\"/>";
}

// The rowspan of 4 covers the address row and the netmask, network and gateway rows from
// addressRows, so the static choice stands beside all four inputs.
tString staticCell(bool checked) {
    return "<td rowspan=\"4\" valign=\"top\" align=\"right\">" + pk_lang::get(112) +
           methodRadio(tNetworkInterface::eMethodStatic, checked) + "</td>";
}

// Any method the form cannot show becomes DHCP, which leaves one radio to check. For example, an
// eth0 stored in access-point mode is shown as DHCP.
void normalise(tNetworkInterface* iface, bool accessPointAllowed) {
    iface->setProtocolInet();
    if (iface->isDhcp() || iface->isStatic() || (accessPointAllowed && iface->isAccessPoint())) return;
    iface->setMethod(tNetworkInterface::eMethodDhcp);
}

} // namespace

tString pk_wp_network::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlNetwork, {}, {}, true, true) +
           getPageContent(webstatus::userHasRight(methods_, conn, rightConfig),
                          webstatus::userHasRight(methods_, conn, webstatus::kEveryRight)) +
           pk_web_pages::responseTail(methods_, false, conn);
}

tString pk_wp_network::getPageContent(bool mayConfigure, bool allRights) const {
    tString out = "<h1>" + pk_lang::get(94) + "</h1>";
    tBasicConfig basic;
    // A missing or failing getBasicConfig leaves a default-constructed config, which then decides
    // whether the Wi-Fi column appears.
    if (!methods_->getBasicConfig || !methods_->getBasicConfig(&basic)) basic = tBasicConfig();
    if (mayConfigure) {
        pk_networkConfig config;
        out += "<table><tr><th>" + pk_lang::get(36) + "</th><th>" + pk_lang::get(205) + "</th>";
        if (allRights) out += "<th>usb0</th>";
        out += "</tr><tr><td valign=\"top\">" + getEthernetConfigTable(config.getInterface("eth0", true)) + "</td>";
        if (basic.wifiEna)
            out += "<td valign=\"top\">" + getWifiConfigTable(config.getInterface("wlan0", true)) + "</td>";
        if (allRights)
            out += "<td valign=\"top\">" + getUsb0ConfigTable(config.getInterface("usb0", false)) + "</td>";
        out += "</tr></table>";
        out += "<br/><form action=\"/config/cfgNetworkRestart.act\" accept-charset=\"UTF-8\">&nbsp;"
               "<input type=\"submit\" title=\"" +
               H::htmlAttr(pk_lang::get(99)) + "\" value=\"" + H::htmlAttr(pk_lang::get(98)) + "\"></form>";
    }
    out += liveInterfaces();
    return out + getluRadioNetwork();
}

// Header cells are phrase 94 plus five more, six in all, matching the six values written per
// interface row.
tString pk_wp_network::liveInterfaces() const {
    tString out = "<h2>" + pk_lang::get(95) + "</h2><br/>" + kFormTable + "<tr><th>" + pk_lang::get(94);
    for (int phrase : {100, 105, 106, 104, 110}) out += "</th><th>" + pk_lang::get(phrase);
    out += "</th></tr>";
    // Indices are read from 0 until the call fails. The pointer is tested in the loop condition,
    // so a missing method leaves only the header row.
    for (uint32_t i = 0; methods_->getNetworkInterface; ++i) {
        tNetworkInterface live;
        if (!methods_->getNetworkInterface(i, &live)) break;
        if (live.name() == "lo") continue;
        out += "<tr>";
        for (const tString* v : {&live.name(), &live.address(), &live.hwAddress(), &live.netmask(), &live.broadcast(),
                                 &live.pointToPoint()})
            out += "<td>" + H::htmlText(*v) + "</td>";
        out += "</tr>";
    }
    return out + "</table>";
}

tString pk_wp_network::getEthernetConfigTable(tNetworkInterface* iface) const {
    if (!iface) return tString();
    // A disabled eth0, or an unreadable flag, checks "off". DHCP and static are checked only while
    // eth0 is on, so a disabled interface never shows its stored method as selected.
    const bool on = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_ETH0_ENA);
    normalise(iface, false);
    tString first, rest;
    addressRows(*iface, &first, &rest);
    tString out = networkForm("/config/cfgNetworkIfaceEth0.act");
    out += H::tr(optionCell(625, H::inputRadio("cfgNwIfaceMeth", "off", !on)));
    out += H::tr(optionCell(101, methodRadio(tNetworkInterface::eMethodDhcp, on && iface->isDhcp())));
    out += H::tr(staticCell(on && iface->isStatic()) + first) + rest;
    out += H::tr(H::td(H::submitDefault(), 3));
    return out + "</table></form>";
}

tString pk_wp_network::getUsb0ConfigTable(tNetworkInterface* iface) const {
    if (!iface) return tString();
    normalise(iface, false);
    tString first, rest;
    addressRows(*iface, &first, &rest);
    // usb0 has no method choice: the address row opens the table directly. The table is two
    // columns wide, which is why the submit cell spans 2.
    tString out = networkForm("/config/cfgNetworkIfaceUsb0.act") + H::tr(first) + rest;
    out += H::tr(H::td(H::submitDefault(), 2));
    return out + "</table></form>";
}

tString pk_wp_network::getWifiConfigTable(tNetworkInterface* iface) const {
    if (!iface) return tString();
    // wlan0 is the only interface here that may keep the access-point method.
    normalise(iface, true);
    dfi_ovra_log("wpNw: %u, %u, %u", iface->isDhcp() ? 1u : 0u, iface->isAccessPoint() ? 1u : 0u,
                 iface->isStatic() ? 1u : 0u);
    const tHostApDConf accessPoint;
    // The stored passphrase is used only for this emptiness check. A missing call counts as no
    // passphrase.
    const bool passphraseStored = calls_.wifiPassphrase && !calls_.wifiPassphrase().empty();
    tString first, rest;
    addressRows(*iface, &first, &rest);
    tString out = networkForm("/config/cfgNetworkIfaceWlan0.act");
    out += H::tr(H::th(pk_lang::get(103), 3));
    out += H::tr(optionCell(101, methodRadio(tNetworkInterface::eMethodDhcp, iface->isDhcp())));
    out += H::tr(staticCell(iface->isStatic()) + first) + rest;
    out += H::tr(H::td(pk_lang::get(207)) + H::td(H::inputText("cfgNwIfaceWifiNetworkSsid", iface->wpaSsid(), 28, 128), 2));
    // The passphrase is never sent back to the browser: the field shows
    // whether one is stored, and left empty it keeps that one.
    out += H::tr(H::td(pk_lang::get(208)) +
                 H::td("<input type=\"password\" name=\"cfgNwIfaceWifiPassphrasePlain\" size=\"28\" maxlength=\"63\""
                       " autocomplete=\"new-password\" placeholder=\"" +
                           tString(passphraseStored ? "********" : "") + "\"/><br/>" + pk_lang::get(206),
                       2));
    out += H::tr(H::th(pk_lang::get(102), 3));
    // The access-point radio belongs to the same "cfgNwIfaceMeth" group as DHCP and static. The
    // SSID shown comes from the hostapd configuration, not from the interface.
    out += H::tr("<td align=\"right\">" + pk_lang::get(102) +
                 methodRadio(tNetworkInterface::eMethodAccessPoint, iface->isAccessPoint()) + "</td>" +
                 H::td(pk_lang::get(207)) + H::td(H::inputText("cfgApSsid", accessPoint.getSsid(), 15, 32)));
    out += H::tr(H::td(H::submitDefault(), 3));
    return out + "</table></form>";
}

tString pk_wp_network::getluRadioNetwork() const {
    // Without the call, the own address shows as 0 in dotted form.
    const uint64_t own = calls_.radioOwnAddress ? calls_.radioOwnAddress() : 0;
    tString out = "<h2>" + pk_lang::get(96) + "</h2>" + kFormTable + "<tr><th>" + pk_lang::get(92) + "</th><th>" +
                  pk_lang::get(105) + "</th><th>" + pk_lang::get(108) + "</th><th>" + pk_lang::get(109) +
                  "</th></tr><tr><td>" + pk_lang::get(97) + "</td><td>" + pk_networkConfig::getMacDotted(own) +
                  "</td><td colspan=\"2\"></tr>";
    uint64_t address = 0;
    uint32_t local = 0, remote = 0;
    // Slaves are numbered from 1 and listed until radioInterface fails or is absent. The output
    // variables are reused across iterations, but values from a failing call are never printed
    // because the loop stops first.
    for (unsigned k = 0; calls_.radioInterface && calls_.radioInterface(k, &address, &local, &remote); ++k)
        out += "<tr><td>Slave " + tString::fromUInt(k + 1) + "</td><td>" + pk_networkConfig::getMacDotted(address) +
               "</td><td>" + pk_networkConfig::getIpDotted(local) + "</td><td>" + pk_networkConfig::getIpDotted(remote) +
               "</td></tr>";
    return out + "</table>";
}
