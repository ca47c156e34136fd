/*
 * Drives the network configuration actions with query strings. It checks what they leave in the
 * interfaces and hostapd files, in the device fake and in the recording runner. Each send builds a
 * fresh action over the shared fake methods and calls, so only the files and the device record
 * carry state between requests. Accepted forms rewrite stanzas and keep other lines; refused forms
 * change nothing and leave one footer message each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "kt/tProcess.h"
#include "network_fake.h"
#include "network_values.h"
#include "pk_networkConfig.h"
#include "webstatus/pk_wa_network.h"

using nettest::device;

namespace {

// The comment, the loopback stanza and the mtu line belong to no form, so tests use them to show
// that rewrites keep the rest of the file.
const char* const kInterfaces =
    "# kept as it is\n"
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "iface eth0 inet dhcp\n"
    "    mtu 1400\n"
    "\n"
    "iface wlan0 inet dhcp\n"
    "    wpa-ssid home\n"
    "    wpa-psk 00\n";

// Only the ssid line is expected to change; the comment, interface and channel lines must survive.
const char* const kHostApd = "# access point\ninterface=wlan0\nssid=sign-ap\nchannel=6\n";

class NetworkActions : public nettest::NetworkTest {
protected:
    NetworkActions() {
        writeInterfaces(kInterfaces);
        writeHostApd(kHostApd);
    }
    template <class Action>
    void send(const std::string& query) {
        // A new action per request, so nothing an action holds carries over to the next send.
        Action action(&nettest::fakeMethods(), nettest::fakeCalls());
        action.handleAction(query.c_str());
    }
    // The stanza as the file now holds it.
    tNetworkInterface stanza(const char* name) {
        // Reads the file afresh each time. An interface the file lacks comes back
        // default-constructed.
        pk_networkConfig config(interfacesPath());
        tNetworkInterface* i = config.getInterface(name, false);
        return i ? *i : tNetworkInterface();
    }
    // Records anything the actions would run. Every test that checks it expects no calls, so
    // post-up lines are only written.
    kt::ScopedRecordingRunner runner_;
};

const std::string kClientAddresses =
    "cfgNwIfaceAddress=10.0.0.5&cfgNwIfaceNetmask=255.255.255.0&cfgNwIfaceNetwork=10.0.0.0&cfgNwIfaceGateway=10.0.0.1";

} // namespace

TEST_F(NetworkActions, Eth0OffSwitchesDownKeepsMethodAndSaves) {
    // off switches eth0 down with one enable call and one save. The stanza keeps dhcp and still
    // takes the addresses, and the file's head and the mtu line stay.
    send<pk_wa_configNetworkIfaceEthernet0>("cfgNwIfaceMeth=off&" + kClientAddresses);
    EXPECT_FALSE(device.eth0Ena);
    EXPECT_EQ(device.enaEth0Calls, 1);
    EXPECT_EQ(device.saves, std::vector<tString>{"eth0 cfg"});
    const tNetworkInterface eth0 = stanza("eth0");
    EXPECT_TRUE(eth0.isDhcp());
    EXPECT_EQ(eth0.address(), "10.0.0.5");
    EXPECT_EQ(eth0.gateway(), "10.0.0.1");
    const std::string text = interfaces();
    EXPECT_EQ(text.rfind("# kept as it is\nauto lo\niface lo inet loopback\n", 0), 0u) << text;
    EXPECT_NE(text.find("mtu 1400"), std::string::npos);
}

TEST_F(NetworkActions, Eth0StaticWhileOnDoesNotSwitch) {
    // eth0 is already on, so static leaves the switch alone but still saves.
    send<pk_wa_configNetworkIfaceEthernet0>("cfgNwIfaceMeth=static&" + kClientAddresses);
    EXPECT_TRUE(device.eth0Ena);
    EXPECT_EQ(device.enaEth0Calls, 0);
    EXPECT_EQ(device.saves, std::vector<tString>{"eth0 cfg"});
    EXPECT_TRUE(stanza("eth0").isStatic());
}

TEST_F(NetworkActions, Usb0IsAlwaysStatic) {
    // The requested dhcp is ignored for usb0, and nothing is saved.
    send<pk_wa_configNetworkIfaceUsb0>("cfgNwIfaceMeth=dhcp&cfgNwIfaceAddress=192.168.7.2");
    EXPECT_TRUE(stanza("usb0").isStatic());
    EXPECT_EQ(stanza("usb0").address(), "192.168.7.2");
    EXPECT_TRUE(device.saves.empty());
}

TEST_F(NetworkActions, AccessPointLinesOnceEachAndDhcpClearsThem) {
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=accesspoint&cfgApSsid=halt+7");
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=accesspoint&cfgApSsid=halt+7");
    tNetworkInterface wlan0 = stanza("wlan0");
    EXPECT_TRUE(wlan0.isAccessPoint());
    EXPECT_EQ(wlan0.address(), "192.168.0.1");
    EXPECT_EQ(wlan0.broadcast(), "192.168.0.255");
    EXPECT_TRUE(wlan0.wpaSsid().empty());
    EXPECT_TRUE(wlan0.wpaPsk().empty());
    EXPECT_EQ(wlan0.hotplug(), "wlan0");
    const std::vector<tString>& lines = wlan0.postUp();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "/usr/sbin/hostapd -B /etc/hostapd.conf");
    EXPECT_EQ(lines[9], "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 80 -j DROP");
    EXPECT_EQ(lines[10], "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 443 -j DROP");
    EXPECT_EQ(lines[11], "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 2401 -j DROP");
    for (const tString& line : lines) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    // The + in halt+7 decodes to a space, and only the ssid line of hostapd.conf changes.
    EXPECT_EQ(hostApd(), "# access point\ninterface=wlan0\nssid=halt 7\nchannel=6\n");

    // Going back to dhcp removes post-up, hotplug and broadcast from the stanza, and none of the
    // post-up commands was ever run.
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=dhcp&cfgApSsid=halt+7&cfgNwIfaceWifiNetworkSsid=");
    wlan0 = stanza("wlan0");
    EXPECT_TRUE(wlan0.isDhcp());
    EXPECT_TRUE(wlan0.postUp().empty());
    EXPECT_TRUE(wlan0.hotplug().empty());
    EXPECT_TRUE(wlan0.broadcast().empty());  // the access point's network is gone
    EXPECT_TRUE(runner_->calls().empty());
}

TEST_F(NetworkActions, ClientKeyComputedAndPassphraseStored) {
    // The stored key is derived from the network name and the passphrase, "open sesame" after
    // decoding the +. The passphrase itself is kept on the device with one save.
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=static&" + kClientAddresses +
                                        "&cfgNwIfaceWifiNetworkSsid=depot&cfgNwIfaceWifiPassphrasePlain=open+sesame");
    tNetworkInterface wlan0 = stanza("wlan0");
    EXPECT_TRUE(wlan0.isStatic());
    EXPECT_EQ(wlan0.wpaSsid(), "depot");
    EXPECT_EQ(wlan0.wpaPsk(), webstatus::wpaPresharedKey("depot", "open sesame"));
    EXPECT_EQ(device.passphrase, "open sesame");
    EXPECT_EQ(device.saves, std::vector<tString>{"new wifi pw"});

    // A new network name with the field left empty: the stored passphrase
    // gives the new key, and nothing is saved again.
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=dhcp&cfgNwIfaceWifiNetworkSsid=yard&cfgNwIfaceWifiPassphrasePlain=");
    wlan0 = stanza("wlan0");
    EXPECT_EQ(wlan0.wpaPsk(), webstatus::wpaPresharedKey("yard", "open sesame"));
    EXPECT_EQ(device.saves.size(), 1u);
    EXPECT_TRUE(runner_->calls().empty());
}

TEST_F(NetworkActions, ShortPassphraseChangesNothing) {
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=static&" + kClientAddresses +
                                        "&cfgNwIfaceWifiNetworkSsid=depot&cfgNwIfaceWifiPassphrasePlain=short");
    // "short" has five characters, so the whole form is refused. Both files and the stored
    // passphrase stay as they were, and the single footer mentions 8.
    EXPECT_EQ(interfaces(), kInterfaces);
    EXPECT_EQ(hostApd(), kHostApd);
    EXPECT_TRUE(device.passphrase.empty());
    ASSERT_EQ(device.footers.size(), 1u);
    EXPECT_NE(device.footers[0].find("8"), tString::npos);
}

TEST_F(NetworkActions, RestartGoesThroughTheSystem) {
    // A restart only reaches the device fake, counted in restarts.
    send<pk_wa_configNetworkRestart>("");
    EXPECT_EQ(device.restarts, 1);
}

// Every field, each with values that would add lines to the files or run
// something if they were taken: nothing is written, run or saved.
TEST_F(NetworkActions, HostileValuesChangeNothing) {
    const char* const hostile[] = {"1.2.3.4%0Apost-up+reboot", "1.2.3.4%0D%0Ax", "%22%3B+reboot+%22",
                                   "%24(reboot)",              "%60reboot%60",  "x%27y",
                                   "%0A",                      "ab%09cd",       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
    const char* const addressKeys[] = {"cfgNwIfaceAddress", "cfgNwIfaceNetmask", "cfgNwIfaceNetwork",
                                       "cfgNwIfaceGateway"};
    // Counts every send, and the footers must match it: one message per refused form. Per value
    // that is 4 keys times 3 actions, plus 2 methods times 2 sends, plus 3, so 19; nine values
    // give 171.
    int refused = 0;
    for (const char* value : hostile) {
        const std::string v = value;
        for (const char* key : addressKeys) {
            const std::string field = std::string(key) + "=" + v;
            send<pk_wa_configNetworkIfaceEthernet0>("cfgNwIfaceMeth=static&" + field);
            send<pk_wa_configNetworkIfaceUsb0>(field);
            send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=static&cfgNwIfaceWifiNetworkSsid=n&" + field);
            refused += 3;
        }
        for (const char* method : {"static", "dhcp"}) {
            // A line break and eight digits follow the value, so length alone never decides the
            // refusal.
            send<pk_wa_configNetworkIfaceWlan0>(std::string("cfgNwIfaceMeth=") + method +
                                                "&cfgNwIfaceWifiPassphrasePlain=" + v + "%0A12345678");
            send<pk_wa_configNetworkIfaceWlan0>(std::string("cfgNwIfaceMeth=") + method +
                                                "&cfgNwIfaceWifiNetworkSsid=a" + v + "%0Ab");
            refused += 2;
        }
        send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=accesspoint&cfgApSsid=a" + v + "%0Ab");
        // A method name outside the known ones must be refused for both interfaces.
        send<pk_wa_configNetworkIfaceEthernet0>("cfgNwIfaceMeth=" + v);
        send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=" + v);
        refused += 3;
    }
    EXPECT_EQ(interfaces(), kInterfaces);
    EXPECT_EQ(hostApd(), kHostApd);
    EXPECT_TRUE(runner_->calls().empty());
    EXPECT_TRUE(device.saves.empty());
    EXPECT_EQ(device.enaEth0Calls, 0);
    EXPECT_TRUE(device.eth0Ena);
    EXPECT_TRUE(device.passphrase.empty());
    EXPECT_EQ(static_cast<int>(device.footers.size()), refused);
}

// Network names that are no line break but still not what the field means:
// too long for a network, or (for the interfaces file) a name the file
// would read back as another one or that would swallow the key's line.
// Quotes, "$()" and backticks are parts of a name like any other: nothing
// runs a shell, and both files keep them as they are.
TEST_F(NetworkActions, NetworkNamesTheFilesCannotHoldChangeNothing) {
    // 33 characters, one more than a Wi-Fi network name may hold.
    const std::string tooLong(33, 'A');
    const std::string clientQuery =
        "cfgNwIfaceMeth=dhcp&cfgNwIfaceWifiPassphrasePlain=12345678&cfgNwIfaceWifiNetworkSsid=";
    // A trailing backslash and a leading or trailing space each make a name the interfaces file
    // cannot hold. With the long name here and in the access point request, that makes five
    // refusals.
    for (const std::string& ssid : {tooLong, std::string("depot%5C"), std::string("+depot"), std::string("depot+")})
        send<pk_wa_configNetworkIfaceWlan0>(clientQuery + ssid);
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=accesspoint&cfgApSsid=" + tooLong);
    EXPECT_EQ(interfaces(), kInterfaces);
    EXPECT_EQ(hostApd(), kHostApd);
    EXPECT_TRUE(device.passphrase.empty());
    EXPECT_TRUE(device.saves.empty());
    EXPECT_EQ(device.footers.size(), 5u);

    send<pk_wa_configNetworkIfaceWlan0>(clientQuery + "%22%24(id)%60id%60%22");
    EXPECT_EQ(stanza("wlan0").wpaSsid(), "\"$(id)`id`\"");
    // hostapd.conf accepts a leading space and a trailing backslash that the interfaces file
    // refused.
    send<pk_wa_configNetworkIfaceWlan0>("cfgNwIfaceMeth=accesspoint&cfgApSsid=+ap%5C");
    EXPECT_EQ(hostApd(), "# access point\ninterface=wlan0\nssid= ap\\\nchannel=6\n");
    EXPECT_TRUE(runner_->calls().empty());
}

// Three forms sent at once, again and again.  Each action reads, changes
// and writes both files whole: without one lock around that, a stanza one
// action wrote would be lost to another's older copy of the file.
TEST_F(NetworkActions, FormsSentAtOnceKeepEachOthersStanzas) {
    // Twenty rounds per thread, so the final values come from each thread's round 20.
    constexpr int kRounds = 20;
    std::thread eth0([this] {
        for (int i = 1; i <= kRounds; ++i)
            send<pk_wa_configNetworkIfaceEthernet0>("cfgNwIfaceMeth=static&cfgNwIfaceAddress=10.0.0." +
                                                    std::to_string(i));
    });
    std::thread usb0([this] {
        for (int i = 1; i <= kRounds; ++i)
            send<pk_wa_configNetworkIfaceUsb0>("cfgNwIfaceAddress=192.168.7." + std::to_string(i));
    });
    std::thread wlan0([this] {
        // Odd rounds ask for an access point and even ones for dhcp, so round 20 leaves wlan0 on
        // dhcp without post-up lines.
        for (int i = 1; i <= kRounds; ++i)
            send<pk_wa_configNetworkIfaceWlan0>(std::string("cfgNwIfaceMeth=") + (i % 2 ? "accesspoint" : "dhcp") +
                                                "&cfgApSsid=ap" + std::to_string(i));
    });
    eth0.join();
    usb0.join();
    wlan0.join();
    EXPECT_EQ(stanza("eth0").address(), "10.0.0.20");
    EXPECT_EQ(stanza("usb0").address(), "192.168.7.20");
    EXPECT_TRUE(stanza("wlan0").isDhcp());
    EXPECT_TRUE(stanza("wlan0").postUp().empty());
    // The ssid of round 20 reaches hostapd.conf even though that round chose dhcp, and no request
    // was refused.
    EXPECT_EQ(hostApd(), "# access point\ninterface=wlan0\nssid=ap20\nchannel=6\n");
    EXPECT_TRUE(device.footers.empty());
}
