/*
 * Serves the network page tests from one global fake device, `device`. The methods table and the
 * page's call table are lambdas that capture nothing and read or write it, so what a test sets
 * there is what the page sees, and what the page asks for is counted or listed there. NetworkTest
 * resets the device and points netsetup's root prefix at a fresh temporary directory, where the
 * interfaces and hostapd files are written and read back.
 */
#include "network_fake.h"

#include "core/device_events.h"
#include "kt/tString.h"
#include "netsetup_files.h"

namespace nettest {

tFakeDevice device;

tstPkGeneralMethods& fakeMethods() {
    // Built once on first use. The lambdas reach the device only through the global, so resetting
    // `device` in each fixture gives every test fresh answers from this shared table.
    static tstPkGeneralMethods m = [] {
        tstPkGeneralMethods t;
        // Only eth0's enable flag is modelled: any other index reads false, and setting it is
        // ignored.
        t.get_globalBool = [](teCfgValueBool index) { return index == CFG_BOOL_ETH0_ENA && device.eth0Ena; };
        t.set_globalBool = [](teCfgValueBool index, bool value) {
            if (index == CFG_BOOL_ETH0_ENA) device.eth0Ena = value;
        };
        t.getBasicConfig = [](tBasicConfig* out) {
            *out = tBasicConfig();
            out->wifiEna = device.wifiEna;
            return true;
        };
        t.getNetworkInterface = [](uint32_t index, tNetworkInterface* out) {
            // Indexes past the end report failure; with two live entries, index 2 returns false.
            if (index >= device.live.size()) return false;
            *out = device.live[index];
            return true;
        };
        t.enaEth0 = [] { ++device.enaEth0Calls; };
        t.saveConfig = [](const char* reason) {
            device.saves.push_back(reason);
            return true;
        };
        t.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
            // Only footer messages are kept, and only their first argument; other events are
            // accepted and dropped.
            if (event == PK_EVENT_WEB_FOOTER_MESSAGE && !args.empty()) device.footers.push_back(args.front());
            return true;
        };
        return t;
    }();
    return m;
}

webstatus::tNetworkCalls fakeCalls() {
    webstatus::tNetworkCalls c;
    c.wifiPassphrase = [] { return device.passphrase; };
    c.setWifiPassphrase = [](const tString& p) {
        // Reports whether the text really changed, so storing the same passphrase again returns
        // false.
        const bool changed = p != device.passphrase;
        device.passphrase = p;
        return changed;
    };
    c.radioOwnAddress = [] { return device.radioOwn; };
    c.radioInterface = [](unsigned index, uint64_t* address, uint32_t* localIp, uint32_t* remoteIp) {
        // Same bound as the live list: with two peers, index 2 returns false.
        if (index >= device.radio.size()) return false;
        *address = device.radio[index].address;
        *localIp = device.radio[index].localIp;
        *remoteIp = device.radio[index].remoteIp;
        return true;
    };
    c.restartNetworking = [] { ++device.restarts; };
    return c;
}

NetworkTest::NetworkTest() {
    // Reset before the prefix is set, so no earlier test's state reaches this one.
    device = tFakeDevice();
    root_.dir("etc/network");
    netsetup::setRootPrefix(root_.path());
}

NetworkTest::~NetworkTest() { netsetup::setRootPrefix(""); }

void NetworkTest::writeInterfaces(const std::string& text) const { root_.file("etc/network/interfaces", text); }

void NetworkTest::writeHostApd(const std::string& text) const { root_.file("etc/hostapd.conf", text); }

namespace {
std::string readAll(const std::string& path) {
    tString text;
    // A failed load yields "<missing>", which lets a test tell an absent file from an empty one.
    return text.loadFromFile(path.c_str(), 1 << 20) ? std::string(text) : std::string("<missing>");
}
} // namespace

std::string NetworkTest::interfaces() const { return readAll(interfacesPath()); }
std::string NetworkTest::hostApd() const { return readAll(hostApdPath()); }

} // namespace nettest
