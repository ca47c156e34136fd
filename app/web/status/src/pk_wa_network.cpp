/*
 * Form actions of the network page that rewrite the eth0, usb0 and wlan0 stanzas and the access
 * point's settings, and restart networking. Each handler checks every form value first and reports
 * refusals through footer, then takes the shared file lock, reads the files, changes the interface
 * and writes it back. The wlan0 handler switches between access point and client mode and keeps
 * the WPA key in step with the network name and passphrase.
 */
#include "webstatus/pk_wa_network.h"

#include <mutex>

#include "access_point_lines.h"
#include "core/cfg_values.h"
#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "network_values.h"
#include "pk_networkConfig.h"
#include "tHostApDConf.h"
#include "tNetworkInterface.h"
#include "web/tWebQuery.h"
#include "webstatus/status_calls.h"

namespace {

// Every action reads, changes and writes the interfaces file and the access
// point's settings as a whole: one at a time, so that two forms sent at
// once cannot undo each other's stanza.
std::mutex& networkFilesLock() {
    // A function-local static, so every action and the restart share the one mutex.
    static std::mutex lock;
    return lock;
}

const char* const kAddressKeys[] = {"cfgNwIfaceAddress", "cfgNwIfaceNetmask", "cfgNwIfaceNetwork",
                                    "cfgNwIfaceGateway"};

// Checked before: each setter only refuses what addressesValid refused.
void takeAddresses(const tWebQuery& q, tNetworkInterface* iface) {
    iface->setAddress(q.value(kAddressKeys[0]));
    iface->setNetmask(q.value(kAddressKeys[1]));
    iface->setNetwork(q.value(kAddressKeys[2]));
    iface->setGateway(q.value(kAddressKeys[3]));
}

// Only the DHCP and static method names count; "off" and the access point method are handled by
// the callers.
bool isClientMethod(const tString& name) {
    return name == tNetworkInterface::methodName(tNetworkInterface::eMethodDhcp) ||
           name == tNetworkInterface::methodName(tNetworkInterface::eMethodStatic);
}

} // namespace

bool tNetworkAction::isAllowed(mg_connection* conn) {
    return webstatus::userHasRight(methods_, conn, right_);
}

void tNetworkAction::footer(const tString& text) const {
    dfi_ovra_log("netW: %s", text.c_str());
    // Logs the text and, when the table has the call, shows it as the web footer message through a
    // device event.
    if (methods_->addDeviceEvent) methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {text});
}

bool tNetworkAction::addressesValid(const tWebQuery& q) const {
    // Stops at the first key whose value is neither a dotted quad nor empty, and names that key in
    // the footer.
    for (const char* key : kAddressKeys) {
        if (!webstatus::isDottedQuadOrEmpty(q.value(key))) {
            footer("network: not an IPv4 address (a.b.c.d): " + tString(key));
            return false;
        }
    }
    return true;
}

void pk_wa_configNetworkIfaceEthernet0::handleAction(const char* query) {
    if (!query) return;
    const tWebQuery q(query);
    const tString method = q.value("cfgNwIfaceMeth");
    // Unlike wlan0, eth0 accepts "off": it clears the global enable flag and leaves the stanza's
    // method as it was.
    const bool off = method == "off";
    if (!off && !isClientMethod(method)) {
        footer("network: unknown eth0 method");
        return;
    }
    // Every check runs before the lock is taken, so a refused form never touches the files.
    if (!addressesValid(q)) return;

    std::lock_guard<std::mutex> guard(networkFilesLock());
    pk_networkConfig config;
    if (!config.readable()) {
        footer("network: interfaces file cannot be read, nothing changed");
        return;
    }
    tNetworkInterface* eth0 = config.getInterface("eth0", true);
    const bool wasOn = methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_ETH0_ENA);
    if (methods_->set_globalBool) methods_->set_globalBool(CFG_BOOL_ETH0_ENA, !off);
    if (!off) eth0->setMethodByName(method);
    takeAddresses(q, eth0);
    // wasOn == off means the state flips. For example, wasOn true and method "off" give true ==
    // true, so enaEth0 is called; on staying on, it is not.
    if (wasOn == off) {
        dfi_ovra_log("netW: ethernet config changed");
        if (methods_->enaEth0) methods_->enaEth0();
    }
    if (methods_->saveConfig) methods_->saveConfig("eth0 cfg");
    if (!config.save("")) footer("network: interfaces file not written");
}

void pk_wa_configNetworkIfaceUsb0::handleAction(const char* query) {
    if (!query) return;
    const tWebQuery q(query);
    if (!addressesValid(q)) return;

    std::lock_guard<std::mutex> guard(networkFilesLock());
    pk_networkConfig config;
    if (!config.readable()) {
        footer("network: interfaces file cannot be read, nothing changed");
        return;
    }
    tNetworkInterface* usb0 = config.getInterface("usb0", true);
    // usb0 always gets the static method; no method is read from the form.
    usb0->setMethod(tNetworkInterface::eMethodStatic);
    takeAddresses(q, usb0);
    if (!config.save("")) footer("network: interfaces file not written");
}

void pk_wa_configNetworkIfaceWlan0::handleAction(const char* query) {
    if (!query) return;
    const tWebQuery q(query);
    const tString method = q.value("cfgNwIfaceMeth");
    // The wlan0 method must be the access point or a client method; "off" is refused here.
    const bool accessPoint = method == tNetworkInterface::methodName(tNetworkInterface::eMethodAccessPoint);
    if (!accessPoint && !isClientMethod(method)) {
        footer("network: unknown wlan0 method");
        return;
    }
    const tString apSsid = q.value("cfgApSsid");
    if (!apSsid.empty() && !webstatus::isValidSsid(apSsid)) {
        footer("network: access point name must be 1 to 32 bytes without control characters");
        return;
    }
    const tString ssid = q.value("cfgNwIfaceWifiNetworkSsid");
    const tString typed = q.value("cfgNwIfaceWifiPassphrasePlain");
    // Client fields are checked only in client mode, since access point mode sets fixed addresses
    // and clears the network name and key.
    if (!accessPoint) {
        if (!addressesValid(q)) return;
        if (!ssid.empty() && !webstatus::isValidSsid(ssid)) {
            footer("network: network name must be 1 to 32 bytes without control characters");
            return;
        }
        if (!typed.empty() && !webstatus::isValidPassphrase(typed)) {
            footer(pk_lang::get(206));
            return;
        }
    }

    std::lock_guard<std::mutex> guard(networkFilesLock());
    pk_networkConfig config;
    tHostApDConf hostApd;
    if (!config.readable() || !hostApd.readable()) {
        footer("network: settings files cannot be read, nothing changed");
        return;
    }
    if (!apSsid.empty()) hostApd.setSsid(apSsid);
    tNetworkInterface* wlan0 = config.getInterface("wlan0", true);
    // Read before the method changes, so the old access point broadcast address can be cleared in
    // client mode.
    const bool wasAccessPoint = wlan0->isAccessPoint();
    wlan0->setMethodByName(method);
    if (accessPoint) {
        wlan0->setAddress(webstatus::kAccessPointAddress);
        wlan0->setNetmask(webstatus::kAccessPointNetmask);
        wlan0->setBroadcast(webstatus::kAccessPointBroadcast);
        wlan0->setWpaSsid("");
        wlan0->setWpaPsk("");
        wlan0->clearPostUp();
        for (const tString& line : webstatus::accessPointPostUp()) wlan0->addPostUp(line);
        wlan0->setHotplug("wlan0");
    } else {
        // The key is the passphrase stretched with the network's name, so a
        // new name needs a new key even when the passphrase stays.
        const tString passphrase = !typed.empty() ? typed : calls_.wifiPassphrase ? calls_.wifiPassphrase() : tString();
        const bool ssidChanged = ssid != wlan0->wpaSsid();
        tString key = wlan0->wpaPsk();
        // No network name clears the key; a typed passphrase or a changed name derives a new one;
        // otherwise the stored key stays. For example, the same name with a blank passphrase field
        // keeps the old key.
        if (ssid.empty()) {
            key.clear();
        } else if (!typed.empty() || ssidChanged) {
            key = webstatus::wpaPresharedKey(ssid, passphrase);
            // Empty when name or passphrase is refused, for example when no passphrase was stored;
            // the footer is the same as the passphrase check's.
            if (key.empty()) {
                footer(pk_lang::get(206));
                return;
            }
        }
        wlan0->clearPostUp();
        wlan0->setHotplug("");
        // The access point's broadcast address belongs to its own network.
        if (wasAccessPoint) wlan0->setBroadcast("");
        takeAddresses(q, wlan0);
        if (!wlan0->setWpaSsid(ssid)) {
            footer("network: network name must not begin or end with a blank nor end with a backslash");
            return;
        }
        wlan0->setWpaPsk(key);
    }
    if (!hostApd.saveContent() || !config.save("")) {
        footer("network: settings files not written");
        return;
    }
    // The typed passphrase is stored, and the configuration saved, only in client mode and only
    // after both files were written.
    if (!accessPoint && !typed.empty() && calls_.setWifiPassphrase && calls_.setWifiPassphrase(typed) &&
        methods_->saveConfig)
        methods_->saveConfig("new wifi pw");
}

void pk_wa_configNetworkRestart::handleAction(const char*) {
    // Takes the file lock so a restart never runs while an action is rewriting the files.
    std::lock_guard<std::mutex> guard(networkFilesLock());
    if (calls_.restartNetworking) calls_.restartNetworking();
}
