/*
 * Checks the HTML of the network page against the fake device and the files under the fixture's
 * root. Each call to content() builds a new page from the shared fake tables, so the page picks up
 * changes a test makes to `device` between calls. The tests cover which method radio is ticked,
 * which columns depend on rights and WiFi, the live and radio-network tables, and that the stored
 * WiFi passphrase never reaches the page.
 */
#include <gtest/gtest.h>

#include "network_fake.h"
#include "webstatus/pk_wp_network.h"

using nettest::device;

namespace {

class NetworkPage : public nettest::NetworkTest {
protected:
    tString content(bool mayConfigure = true, bool allRights = false) {
        // A new page on each call, so it reads the device state as the test has left it.
        const pk_wp_network page(&nettest::fakeMethods(), nettest::fakeCalls());
        return page.getPageContent(mayConfigure, allRights);
    }
};

// Whether the method radio of that value is ticked.
bool ticked(const tString& page, const char* value) {
    // Depends on the exact attribute order value, type, checked; a page with the same meaning but
    // a different order would not match.
    return page.find(tString("value=\"") + value + "\" type=\"radio\" checked") != tString::npos;
}

tNetworkInterface live(const char* name, const char* address) {
    tNetworkInterface i(name);
    i.setAddress(address);
    return i;
}

} // namespace

TEST_F(NetworkPage, Eth0OffTicksOnlyOff) {
    writeInterfaces("auto eth0\niface eth0 inet static\n    address 10.0.0.2\n");
    device.wifiEna = false;  // only the eth0 form's radios
    device.eth0Ena = false;
    const tString off = content();
    // With eth0 disabled, only "off" is ticked even though the stanza says static, yet the
    // stanza's address still fills the field.
    EXPECT_TRUE(ticked(off, "off"));
    EXPECT_FALSE(ticked(off, "static"));
    EXPECT_FALSE(ticked(off, "dhcp"));
    EXPECT_NE(off.find("value=\"10.0.0.2\""), tString::npos);

    device.eth0Ena = true;
    const tString on = content();
    EXPECT_FALSE(ticked(on, "off"));
    EXPECT_TRUE(ticked(on, "static"));
}

TEST_F(NetworkPage, ColumnsFollowRightsAndWifi) {
    device.wifiEna = false;
    tString page = content(true, false);
    // The word WiFi still appears with WiFi disabled; only the wlan0 form is left out, and the
    // usb0 column appears only with all rights.
    EXPECT_NE(page.find("WiFi"), tString::npos);
    EXPECT_EQ(page.find("cfgNetworkIfaceWlan0.act"), tString::npos);
    EXPECT_EQ(page.find("<th>usb0</th>"), tString::npos);

    device.wifiEna = true;
    page = content(true, true);
    EXPECT_NE(page.find("cfgNetworkIfaceWlan0.act"), tString::npos);
    EXPECT_NE(page.find("<th>usb0</th>"), tString::npos);
    EXPECT_NE(page.find("<td valign=\"top\"></td>"), tString::npos);  // no usb0 stanza
    EXPECT_EQ(page.find("cfgNetworkIfaceUsb0.act"), tString::npos);

    page = content(false, false);
    // Without permission to configure, no form is rendered at all, but the headings remain.
    EXPECT_EQ(page.find("<form"), tString::npos);
    EXPECT_NE(page.find("<h2>"), tString::npos);
}

TEST_F(NetworkPage, LiveTableLeavesOutLoopbackAndEscapes) {
    device.live = {live("lo", "127.0.0.1"), live("eth0", "10.1.2.3"), live("wl<b>", "10.9.9.9")};
    const tString page = content(false);
    // Loopback is left out together with its address, while a name holding markup is HTML-escaped.
    EXPECT_EQ(page.find("<td>lo</td>"), tString::npos);
    EXPECT_EQ(page.find("127.0.0.1"), tString::npos);
    EXPECT_NE(page.find("<tr><td>eth0</td><td>10.1.2.3</td>"), tString::npos);
    EXPECT_NE(page.find("wl&lt;b&gt;"), tString::npos);
}

TEST_F(NetworkPage, RadioNetworkRows) {
    device.radioOwn = 0x001a2b3c4d5eULL;
    device.radio = {{0x0102030405ULL, 0x0a000001, 0x0a000002}, {0x06ULL, 0xc0a80001, 0xc0a80002}};
    const tString page = content(false);
    // The own address prints as six colon-separated hex bytes, high byte first: 0x001a2b3c4d5e
    // becomes 00:1a:2b:3c:4d:5e.
    EXPECT_NE(page.find("00:1a:2b:3c:4d:5e"), tString::npos);
    EXPECT_NE(page.find("<tr><td>Slave 1</td>"), tString::npos);
    EXPECT_NE(page.find("<tr><td>Slave 2</td>"), tString::npos);
    // Peers are numbered from 1, and the list ends where radioInterface first fails, at index 2.
    EXPECT_EQ(page.find("Slave 3"), tString::npos);
    // IPs print high byte first: 0x0a000001 is 10.0.0.1.
    EXPECT_NE(page.find("<td>10.0.0.1</td><td>10.0.0.2</td>"), tString::npos);
}

TEST_F(NetworkPage, WifiFormNeverShowsThePassphrase) {
    writeInterfaces("iface wlan0 inet dhcp\n    wpa-ssid home\n    wpa-psk 0123\n");
    writeHostApd("interface=wlan0\nssid=sign-ap\n");
    device.passphrase = "hunter2hunter2";
    const tString page = content();
    EXPECT_EQ(page.find("hunter2"), tString::npos);
    // The plain passphrase field is still offered, without the stored value.
    EXPECT_NE(page.find("name=\"cfgNwIfaceWifiPassphrasePlain\""), tString::npos);
    // The client SSID comes from the wpa-ssid line, the access point's SSID from hostapd.conf.
    EXPECT_NE(page.find("value=\"home\""), tString::npos);
    EXPECT_NE(page.find("value=\"sign-ap\""), tString::npos);
    EXPECT_TRUE(ticked(page, "dhcp"));
    EXPECT_FALSE(ticked(page, "accesspoint"));
}
