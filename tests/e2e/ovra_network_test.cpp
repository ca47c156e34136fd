// The network page and its actions on the running program: the interfaces
// file and the access point's settings lie below OVRA_ROOT, the networking
// restart and the switching of eth0 are taken by the simulated board, and
// hostile values and users without the configuration right leave both
// files as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "web_sign.h"
#include "testsupport/time_scale.h"

namespace {

constexpr int kLogMs = 30000;

const char* const kInterfaces =
    "# the sign's interfaces\n"
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "auto eth0\n"
    "iface eth0 inet static\n"
    "    address 10.1.1.9\n"
    "\n"
    "iface wlan0 inet dhcp\n";

const char* const kHostApd = "# access point\ninterface=wlan0\ndriver=nl80211\nssid=sign\nchannel=6\n";

// What the access point's stanza runs after wlan0 came up, in this order.
// Written out here, not taken from the web library: the file must carry
// these very commands, and a list shared with the code that writes the file
// would let a wrong one pass.
const char* const kAccessPointLines[] = {
    "/usr/sbin/hostapd -B /etc/hostapd.conf",
    "/usr/sbin/service dnsmasq restart",
    "sysctl -w net.ipv4.ip_forward=1",
    "route add -net 192.168.0.0 netmask 255.255.255.0 gw 192.168.0.1",
    "iptables -A POSTROUTING -t nat -o ppp0 -s 192.168.0.0/24 -d 0/0 -j MASQUERADE",
    "iptables -A FORWARD -t filter -o ppp0 -m state --state NEW,ESTABLISHED,RELATED -j ACCEPT",
    "iptables -A FORWARD -t filter -i ppp0 -m state --state ESTABLISHED,RELATED -j ACCEPT",
    "iptables -A FORWARD -t filter -o wlan0 -m state --state NEW,ESTABLISHED,RELATED -j ACCEPT",
    "iptables -A FORWARD -t filter -i wlan0 -m state --state ESTABLISHED,RELATED -j ACCEPT",
    "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 80 -j DROP",
    "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 443 -j DROP",
    "iptables -A INPUT -d 192.168.0.1 -p tcp -i wlan0 --dport 2401 -j DROP",
};

const char* const kClientAddresses =
    "cfgNwIfaceAddress=10.0.0.5&cfgNwIfaceNetmask=255.255.255.0&cfgNwIfaceNetwork=10.0.0.0&cfgNwIfaceGateway=10.0.0.1";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OvraNetwork : public e2e::WebSign {
protected:
    void SetUp() override {
        dir_.dir("root/etc/network");
        dir_.file("root/etc/network/interfaces", kInterfaces);
        dir_.file("root/etc/hostapd.conf", kHostApd);
        seed("<basic bidMig=\"true\" wifiEna=\"true\"/>",
             {{"op", 2, 16777215, "op-Pass1"}, {"viewer", 1, 48, "view-Pass1"}});
        start();
        op_ = sessionOf("op");
        startSwitches_ = count(output(), "main: simulated board: eth0 ");
    }

    // Sends a form action as the user of cookie; the HTTP status.
    int act(const std::string& cookie, const std::string& path, const std::string& query) {
        const e2e::WebAnswer a = web_.get(path + "?" + query, {"-b", cookie});
        if (a.status == 302) {
            EXPECT_EQ(e2e::WebClient::header(a, "Location"), "/network.html") << path;
        }
        return a.status;
    }
    int eth0(const std::string& query) { return act(op_, "/config/cfgNetworkIfaceEth0.act", query); }
    int wlan0(const std::string& query) { return act(op_, "/config/cfgNetworkIfaceWlan0.act", query); }

    std::string page(const std::string& cookie) {
        const e2e::WebAnswer a = web_.get("/network.html", {"-b", cookie});
        EXPECT_EQ(a.status, 200);
        return a.body;
    }

    // The switching of eth0 the board took since the start (which switches
    // it on from the settings).
    size_t eth0Switches() const { return count(output(), "main: simulated board: eth0 ") - startSwitches_; }
    bool waitForSwitches(size_t n) const {
        return testsupport::waitUntil([&] { return eth0Switches() >= n; }, kLogMs, 100) && eth0Switches() == n;
    }

    std::string interfaces() const { return read(root_ + "/etc/network/interfaces"); }
    std::string hostApd() const { return read(root_ + "/etc/hostapd.conf"); }

    std::string op_;
    size_t startSwitches_ = 0;
};

TEST_F(OvraNetwork, PageShowsTheStanzasOfTheFileBelowTheRoot) {
    const std::string body = page(op_);
    EXPECT_TRUE(has(body, "<form action=\"/config/cfgNetworkIfaceEth0.act\"")) << body;
    EXPECT_TRUE(has(body, "<form action=\"/config/cfgNetworkIfaceWlan0.act\""));
    EXPECT_TRUE(has(body, "<th>usb0</th>"));
    EXPECT_TRUE(has(body, "<form action=\"/config/cfgNetworkRestart.act\""));
    // The seeded eth0 address, not the host's file.
    EXPECT_TRUE(has(body, "value=\"10.1.1.9\""));
    EXPECT_TRUE(has(body, "value=\"sign\""));
    // Reading the page changes neither file.
    EXPECT_EQ(interfaces(), kInterfaces);
    EXPECT_EQ(hostApd(), kHostApd);
}

TEST_F(OvraNetwork, Eth0ToStaticOffAndBackToDhcp) {
    ASSERT_EQ(eth0(std::string("cfgNwIfaceMeth=static&") + kClientAddresses), 302);
    std::string text = interfaces();
    EXPECT_TRUE(has(text,
                    "auto eth0\niface eth0 inet static\n    address 10.0.0.5\n    netmask 255.255.255.0\n"
                    "    network 10.0.0.0\n    gateway 10.0.0.1\n"))
        << text;
    EXPECT_EQ(text.rfind("# the sign's interfaces\nauto lo\niface lo inet loopback\n\n", 0), 0u) << text;
    EXPECT_TRUE(ovra_->waitForOutput("config saved (src: eth0 cfg)", kLogMs)) << output();
    EXPECT_EQ(eth0Switches(), 0u);  // it was on already
    EXPECT_TRUE(has(page(op_), "value=\"10.0.0.5\""));

    // Off switches the interface down at once and keeps the stanza's method.
    ASSERT_EQ(eth0(std::string("cfgNwIfaceMeth=off&") + kClientAddresses), 302);
    ASSERT_TRUE(waitForSwitches(1)) << output();
    EXPECT_TRUE(has(output(), "main: simulated board: eth0 down"));
    EXPECT_TRUE(has(interfaces(), "iface eth0 inet static\n    address 10.0.0.5\n"));
    const std::string off = page(op_);
    EXPECT_TRUE(has(off, "value=\"off\" type=\"radio\" checked")) << off;

    ASSERT_EQ(eth0("cfgNwIfaceMeth=dhcp"), 302);
    ASSERT_TRUE(waitForSwitches(2)) << output();
    EXPECT_EQ(output().rfind("main: simulated board: eth0 "), output().rfind("main: simulated board: eth0 up"));
    text = interfaces();
    EXPECT_TRUE(has(text, "auto eth0\niface eth0 inet dhcp\n\niface wlan0 inet dhcp\n")) << text;
    EXPECT_FALSE(has(text, "10.0.0.5"));
    EXPECT_EQ(hostApd(), kHostApd);
}

TEST_F(OvraNetwork, AccessPointThenClientWithItsKeyThenRestart) {
    ASSERT_EQ(wlan0("cfgNwIfaceMeth=accesspoint&cfgApSsid=halt+7"), 302);
    ASSERT_EQ(wlan0("cfgNwIfaceMeth=accesspoint&cfgApSsid=halt+7"), 302);
    std::string text = interfaces();
    EXPECT_TRUE(has(text, "allow-hotplug wlan0\niface wlan0 inet static\n    address 192.168.0.1\n")) << text;
    EXPECT_TRUE(has(text, "    access-point yes\n"));
    size_t previous = 0;
    for (const char* line : kAccessPointLines) {
        const std::string directive = std::string("    post-up ") + line + "\n";
        EXPECT_EQ(count(text, directive), 1u) << line;
        const size_t at = text.find(directive);
        EXPECT_GT(at, previous) << line;  // in the order above
        previous = at;
    }
    EXPECT_EQ(count(text, "post-up"), 12u);
    EXPECT_EQ(hostApd(), "# access point\ninterface=wlan0\ndriver=nl80211\nssid=halt 7\nchannel=6\n");
    EXPECT_TRUE(has(page(op_), "value=\"accesspoint\" type=\"radio\" checked"));

    // Back to a client: the key is the one wpa_passphrase gives for this
    // pair, the access point's lines go, and only root may read the file.
    ASSERT_EQ(wlan0("cfgNwIfaceMeth=dhcp&cfgApSsid=halt+7&cfgNwIfaceWifiNetworkSsid=ThisIsASSID"
                    "&cfgNwIfaceWifiPassphrasePlain=ThisIsAPassword"),
              302);
    text = interfaces();
    EXPECT_TRUE(has(text, "iface wlan0 inet dhcp\n    wpa-ssid ThisIsASSID\n"
                          "    wpa-psk 0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af\n"))
        << text;
    EXPECT_FALSE(has(text, "post-up"));
    EXPECT_FALSE(has(text, "allow-hotplug wlan0"));
    EXPECT_FALSE(has(text, "ThisIsAPassword"));
    struct stat st {};
    ASSERT_EQ(stat((root_ + "/etc/network/interfaces").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(ovra_->waitForOutput("config saved (src: new wifi pw)", kLogMs)) << output();
    // The page says a passphrase is stored without showing it.
    const std::string body = page(op_);
    EXPECT_FALSE(has(body, "ThisIsAPassword"));
    EXPECT_TRUE(has(body, "name=\"cfgNwIfaceWifiPassphrasePlain\""));

    // The restart is the board's: nothing of the host's networking runs.
    EXPECT_FALSE(has(output(), "networking restart"));
    ASSERT_EQ(act(op_, "/config/cfgNetworkRestart.act", "x=1"), 302);
    EXPECT_TRUE(ovra_->waitForOutput("main: simulated board: networking restart", kLogMs)) << output();
}

TEST_F(OvraNetwork, HostileValuesAndUsersWithoutTheRightChangeNothing) {
    // Each would add a line of its own to a file that root reads at the
    // next network start, or is not what its field means.
    const std::pair<const char*, const char*> hostile[] = {
        {"/config/cfgNetworkIfaceWlan0.act", "cfgNwIfaceMeth=accesspoint&cfgApSsid=ap%0Apost-up+reboot"},
        {"/config/cfgNetworkIfaceWlan0.act",
         "cfgNwIfaceMeth=dhcp&cfgNwIfaceWifiNetworkSsid=net%0Apost-up+reboot&cfgNwIfaceWifiPassphrasePlain=12345678"},
        {"/config/cfgNetworkIfaceWlan0.act",
         "cfgNwIfaceMeth=dhcp&cfgNwIfaceWifiNetworkSsid=net&cfgNwIfaceWifiPassphrasePlain=%22%24(reboot)%22%0A"},
        {"/config/cfgNetworkIfaceWlan0.act",
         "cfgNwIfaceMeth=static&cfgNwIfaceWifiNetworkSsid=net&cfgNwIfaceWifiPassphrasePlain=short"},
        {"/config/cfgNetworkIfaceEth0.act", "cfgNwIfaceMeth=static&cfgNwIfaceAddress=1.2.3.4%0Apost-up+reboot"},
        {"/config/cfgNetworkIfaceEth0.act", "cfgNwIfaceMeth=static&cfgNwIfaceGateway=%60reboot%60"},
        {"/config/cfgNetworkIfaceEth0.act", "cfgNwIfaceMeth=%24(reboot)"},
        {"/config/cfgNetworkIfaceUsb0.act", "cfgNwIfaceNetmask=255.255.255.0%0D%0Apost-up+reboot"},
    };
    for (const auto& h : hostile) EXPECT_EQ(act(op_, h.first, h.second), 302) << h.second;
    EXPECT_TRUE(ovra_->waitForOutput("netW: network: access point name must be", kLogMs)) << output();
    EXPECT_TRUE(has(output(), "netW: network: not an IPv4 address"));
    EXPECT_TRUE(has(output(), "netW: network: unknown eth0 method"));

    const std::string viewer = web_.login("viewer", "view-Pass1");
    ASSERT_FALSE(viewer.empty()) << output();
    const std::string body = page(viewer);
    EXPECT_FALSE(has(body, "<form action=\"/config/cfgNetwork")) << body;
    EXPECT_TRUE(has(body, "<h2>network configuration</h2>"));
    EXPECT_EQ(act(viewer, "/config/cfgNetworkIfaceEth0.act", "cfgNwIfaceMeth=off"), 403);
    EXPECT_EQ(act(viewer, "/config/cfgNetworkIfaceUsb0.act", kClientAddresses), 403);
    EXPECT_EQ(act(viewer, "/config/cfgNetworkIfaceWlan0.act", "cfgNwIfaceMeth=accesspoint&cfgApSsid=mine"), 403);
    EXPECT_EQ(act(viewer, "/config/cfgNetworkRestart.act", "x=1"), 403);

    EXPECT_EQ(interfaces(), kInterfaces);
    EXPECT_EQ(hostApd(), kHostApd);
    const std::string out = output();
    EXPECT_EQ(eth0Switches(), 0u);
    EXPECT_FALSE(has(out, "networking restart"));
    EXPECT_FALSE(has(out, "config saved (src: eth0 cfg)"));
    EXPECT_FALSE(has(out, "config saved (src: new wifi pw)"));
}

} // namespace
