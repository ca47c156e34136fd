// libFuzzer entry: the network page's forms as a browser sends them (a
// query text).  Whatever the value checks let through must reach the
// interfaces file and the access point's settings as exactly that value:
// read back the same, with no line of its own, and the key must be one.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kt/log.h"
#include "memfd_input.h"
#include "network_values.h"
#include "pk_networkConfig.h"
#include "tHostApDConf.h"
#include "web/tWebQuery.h"

namespace {

const char* const kInterfaces = "auto lo\niface lo inet loopback\n\niface wlan0 inet dhcp\n";
const char* const kHostApd = "interface=wlan0\nssid=sign\nchannel=6\n";

std::string fileOf(const std::string& text) {
    return memfdInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// An accepted address is one the system's own parser reads the same way.
void checkAddress(const tString& text) {
    if (!webstatus::isDottedQuadOrEmpty(text) || text.empty()) return;
    in_addr a{};
    char back[INET_ADDRSTRLEN];
    if (inet_pton(AF_INET, text.c_str(), &a) != 1 || !inet_ntop(AF_INET, &a, back, sizeof back) || text != back)
        __builtin_trap();
}

bool isHexKey(const tString& key) {
    if (key.size() != 64) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The client stanza as the wlan0 action writes it, read back from the file.
void checkClientStanza(const tWebQuery& form, const tString& ssid, const tString& key) {
    pk_networkConfig config(fileOf(kInterfaces));
    tNetworkInterface* wlan0 = config.getInterface("wlan0", true);
    if (!wlan0) __builtin_trap();
    const char* const keys[] = {"cfgNwIfaceAddress", "cfgNwIfaceNetmask", "cfgNwIfaceNetwork", "cfgNwIfaceGateway"};
    for (const char* k : keys)
        if (!webstatus::isDottedQuadOrEmpty(form.value(k))) return;
    wlan0->setAddress(form.value(keys[0]));
    wlan0->setNetmask(form.value(keys[1]));
    wlan0->setNetwork(form.value(keys[2]));
    wlan0->setGateway(form.value(keys[3]));
    // The action refuses the form when the stanza refuses the name.
    if (!wlan0->setWpaSsid(ssid)) return;
    if (!wlan0->setWpaPsk(key)) __builtin_trap();
    const tString written = config.content();
    pk_networkConfig again(fileOf(written));
    const tNetworkInterface* read = again.getInterface("wlan0", false);
    if (!read || read->wpaSsid() != ssid || read->wpaPsk() != key || read->address() != form.value(keys[0]) ||
        read->gateway() != form.value(keys[3]) || !read->postUp().empty() || again.content() != written)
        __builtin_trap();
}

void checkAccessPointName(const tString& ssid) {
    if (!webstatus::isValidSsid(ssid)) return;
    tHostApDConf ap(fileOf(kHostApd));
    if (!ap.setSsid(ssid)) __builtin_trap();
    const tString written = ap.content();
    tHostApDConf again(fileOf(written));
    if (again.getSsid() != ssid || again.content() != written) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kt::setLogSink([](const char*) {});
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const tWebQuery form(bytes.c_str());

    for (const char* k : {"cfgNwIfaceAddress", "cfgNwIfaceNetmask", "cfgNwIfaceNetwork", "cfgNwIfaceGateway"})
        checkAddress(form.value(k));

    const tString ssid = form.value("cfgNwIfaceWifiNetworkSsid");
    const tString passphrase = form.value("cfgNwIfaceWifiPassphrasePlain");
    const tString key = webstatus::wpaPresharedKey(ssid, passphrase);
    const bool valid = webstatus::isValidSsid(ssid) && webstatus::isValidPassphrase(passphrase);
    if (valid != isHexKey(key) || (!valid && !key.empty())) __builtin_trap();
    if (valid) checkClientStanza(form, ssid, key);

    checkAccessPointName(form.value("cfgApSsid"));
    return 0;
}
