// The interfaces file model: what it reads, what it writes back, and what
// it refuses to write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kt/tString.h"
#include "netsetup_files.h"
#include "pk_networkConfig.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

// The post-up commands makeAccessPoint installs; the access-point test expects them back in this
// order and once each after two runs.
const char* const kAccessPointPostUp[] = {
    "/usr/sbin/hostapd -B /etc/hostapd.conf",
    "/usr/sbin/service dnsmasq restart",
    "sysctl -w net.ipv4.ip_forward=1",
    "route add -net 192.168.0.0 netmask 255.255.255.0 gw 192.168.0.1",
    "iptables -A POSTROUTING -t nat -o ppp0 -s 192.168.0.0/24 -d 0/0 -j MASQUERADE",
};

// Reloaded on every call, so each comparison is against the data file as stored.
tString fixture() {
    tString text;
    EXPECT_TRUE(text.loadFromFile(OVRA_TEST_DATA "/interfaces"));
    return text;
}

tString fileText(const std::string& path) {
    tString text;
    text.loadFromFile(path.c_str());
    return text;
}

// The way the web actions use the model: read, change, save to the file read.
void makeAccessPoint(const std::string& path) {
    pk_networkConfig cfg(path);
    tNetworkInterface* wlan = cfg.getInterface("wlan0", true);
    // An ASSERT failure here returns from this helper only, but gtest still marks the calling test
    // as failed.
    ASSERT_NE(wlan, nullptr);
    ASSERT_TRUE(wlan->setMethodByName("accesspoint"));
    wlan->setAddress("192.168.0.1");
    wlan->setBroadcast("192.168.0.255");
    wlan->setNetmask("255.255.255.0");
    // Empty values clear the client settings; the access-point test reads back an empty SSID.
    wlan->setWpaSsid("");
    wlan->setWpaPsk("");
    // Clearing before adding makes a repeated run replace the commands rather than add them again.
    wlan->clearPostUp();
    for (const char* c : kAccessPointPostUp) wlan->addPostUp(c);
    wlan->setHotplug("wlan0");
    // An empty path saves to the file the model was read from.
    ASSERT_TRUE(cfg.save(""));
}

// An untouched model's content() must equal the fixture byte for byte.
TEST(NetworkConfig, AFileWrittenBackUnchangedIsTheSameFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("interfaces", fixture());
    pk_networkConfig cfg(path);
    EXPECT_EQ(cfg.content(), fixture());

    const tNetworkInterface* eth0 = cfg.getInterface("eth0", false);
    ASSERT_NE(eth0, nullptr);
    EXPECT_TRUE(eth0->isStatic());
    EXPECT_TRUE(eth0->isProtocolInet());  // the IPv4 stanza, not the inet6 one
    EXPECT_EQ(eth0->address(), "192.168.1.20");
    EXPECT_EQ(eth0->gateway(), "192.168.1.1");
    EXPECT_TRUE(eth0->hotplug().empty());
    const tNetworkInterface* wlan = cfg.getInterface("wlan0", false);
    ASSERT_NE(wlan, nullptr);
    EXPECT_TRUE(wlan->isDhcp());
    EXPECT_EQ(wlan->wpaSsid(), "depot wifi");
    EXPECT_EQ(wlan->hotplug(), "wlan0");
    const tNetworkInterface* lo = cfg.getInterface("lo", false);
    ASSERT_NE(lo, nullptr);
    // A method outside the known three is kept by its own name, so it is written back as read.
    EXPECT_EQ(lo->method(), tNetworkInterface::eMethodOther);
    EXPECT_EQ(lo->methodName(), "loopback");
}

TEST(NetworkConfig, AccessPointIsAStaticStanzaThatReadsBackAsAccessPoint) {
    testsupport::TempDir dir;
    const std::string path = dir.file("interfaces", fixture());
    makeAccessPoint(path);
    // A second run on its own output must change nothing.
    makeAccessPoint(path);  // twice in a row: the commands once each

    const tString text = fileText(path);
    // wlan0 shares its allow-hotplug line with eth1, and the access point is written as an
    // ordinary static stanza.
    EXPECT_NE(text.find("allow-hotplug wlan0 eth1\niface wlan0 inet static\n    address 192.168.0.1\n"), tString::npos);
    pk_networkConfig cfg(path);
    const tNetworkInterface* wlan = cfg.getInterface("wlan0", false);
    ASSERT_NE(wlan, nullptr);
    // Although the stanza says static, it reads back as an access point. The later check that
    // "access-point" is gone after switching to dhcp shows that a marker in the stanza carries
    // this.
    EXPECT_TRUE(wlan->isAccessPoint());
    EXPECT_EQ(wlan->postUp().size(), sizeof kAccessPointPostUp / sizeof kAccessPointPostUp[0]);
    EXPECT_EQ(wlan->postUp()[0], kAccessPointPostUp[0]);
    EXPECT_TRUE(wlan->wpaSsid().empty());
    EXPECT_EQ(wlan->hotplug(), "wlan0");

    // Back to a client: no commands, no hot-plug mark.
    pk_networkConfig back(path);
    tNetworkInterface* client = back.getInterface("wlan0", false);
    ASSERT_TRUE(client->setMethodByName("dhcp"));
    client->clearPostUp();
    // Removes wlan0 from the shared allow-hotplug line; the check below shows the line stays for
    // eth1.
    client->setHotplug("");
    ASSERT_TRUE(back.save(""));
    const tString after = fileText(path);
    EXPECT_EQ(after.find("post-up"), tString::npos);
    EXPECT_EQ(after.find("access-point"), tString::npos);
    EXPECT_EQ(after.find("wlan0 eth1"), tString::npos);
    EXPECT_NE(after.find("allow-hotplug eth1\n"), tString::npos);  // the other name stays
    EXPECT_NE(after.find("iface wlan0 inet dhcp\n"), tString::npos);
}

// A lookup with create false returns null for an unknown name. With true it appends a dhcp stanza,
// and later lookups return the same pointer.
TEST(NetworkConfig, MissingStanzaIsCreatedOnlyWhenAsked) {
    testsupport::TempDir dir;
    const std::string path = dir.file("interfaces", fixture());
    pk_networkConfig cfg(path);
    EXPECT_EQ(cfg.getInterface("usb0", false), nullptr);
    tNetworkInterface* usb = cfg.getInterface("usb0", true);
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(cfg.getInterface("usb0", false), usb);
    EXPECT_TRUE(usb->isDhcp());
    ASSERT_TRUE(usb->setMethodByName("static"));
    usb->setAddress("10.1.1.1");
    const tString text = cfg.content();
    EXPECT_EQ(text.substr(0, fixture().size()), fixture());  // appended after what was there
    // An appended stanza is preceded by a blank line and its options are indented four spaces.
    EXPECT_EQ(text.substr(fixture().size()), "\niface usb0 inet static\n    address 10.1.1.1\n");
}

// A missing file counts as readable and empty, and its first save creates it.
TEST(NetworkConfig, MissingFileIsAnEmptyModelAndSaveCreatesIt) {
    testsupport::TempDir dir;
    pk_networkConfig cfg(dir.name("interfaces"));
    EXPECT_TRUE(cfg.readable());
    EXPECT_EQ(cfg.content(), "");
    cfg.getInterface("eth0", true)->setMethodByName("static");
    ASSERT_TRUE(cfg.save(""));
    // Unlike the appended stanza above, no blank line is written before the first stanza of an
    // empty file.
    EXPECT_EQ(fileText(dir.name("interfaces")), "iface eth0 inet static\n");
    ASSERT_TRUE(cfg.save(dir.name("copy")));  // a path of its own
    EXPECT_EQ(fileText(dir.name("copy")), "iface eth0 inet static\n");
}

// The fixture's wlan0 key makes the saved file 0600; clearing the key and saving again gives 0644.
TEST(NetworkConfig, FileWithAWifiKeyIsForRootOnly) {
    testsupport::TempDir dir;
    const std::string path = dir.file("interfaces", fixture());  // wlan0 has a key
    pk_networkConfig cfg(path);
    ASSERT_TRUE(cfg.save(""));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, dropping the file-type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    cfg.getInterface("wlan0", false)->setWpaPsk("");
    ASSERT_TRUE(cfg.save(""));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(NetworkConfig, DefaultFileIsBelowTheRootPrefix) {
    testsupport::TempDir root;
    root.dir("etc/network");
    root.file("etc/network/interfaces", "iface eth0 inet dhcp\n");
    netsetup::setRootPrefix(root.path() + "/");
    // The default path is taken when the model is built, so resetting the prefix right after keeps
    // cfg's path and spares later tests the prefix.
    pk_networkConfig cfg;
    netsetup::setRootPrefix("");
    EXPECT_EQ(cfg.path(), root.name("etc/network/interfaces"));
    ASSERT_NE(cfg.getInterface("eth0", false), nullptr);
    // With the prefix empty again, the default is the plain system path.
    EXPECT_EQ(netsetup::interfacesFile(), "/etc/network/interfaces");
}

TEST(NetworkConfig, ValuesThatWouldAddLinesAreRefused) {
    testsupport::TempDir dir;
    pk_networkConfig cfg(dir.file("interfaces", fixture()));
    tNetworkInterface* eth0 = cfg.getInterface("eth0", false);
    testsupport::LogCapture log;
    // A newline or carriage return would put text on a line of its own in the file, so each of
    // these setters refuses it.
    EXPECT_FALSE(eth0->setAddress("10.0.0.1\n    post-up /bin/sh -c evil"));
    EXPECT_FALSE(eth0->setGateway("10.0.0.1\r"));
    EXPECT_FALSE(eth0->addPostUp("true\nauto evil"));
    EXPECT_EQ(eth0->address(), "192.168.1.20");
    EXPECT_TRUE(eth0->postUp().empty());
    EXPECT_FALSE(eth0->setMethodByName("manual"));  // not one the page offers
    EXPECT_TRUE(eth0->isStatic());
    // Names that could not stand on an iface line, and the empty name, are refused even with
    // create set.
    EXPECT_EQ(cfg.getInterface("eth0 inet static\n", true), nullptr);
    EXPECT_EQ(cfg.getInterface("", true), nullptr);
    // The six log lines: three refused values, the unknown method and the two refused names.
    EXPECT_EQ(log.lines().size(), 6u);
    EXPECT_EQ(cfg.content(), fixture());
    // Only line structure is checked, not address syntax.
    EXPECT_TRUE(eth0->setAddress("not an address"));  // anything on one line is the caller's business
}

// The file trims its lines and continues one that ends in a backslash: a
// key after such a network name would become part of the name.
TEST(NetworkConfig, ValuesThatWouldReadBackAsOthersAreRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.file("interfaces", "iface wlan0 inet dhcp\n    wpa-ssid depot\n");
    pk_networkConfig cfg(path);
    tNetworkInterface* wlan = cfg.getInterface("wlan0", false);
    ASSERT_NE(wlan, nullptr);
    testsupport::LogCapture log;
    // A trailing backslash, a blank at either end, or a lone backslash is refused. Five refused
    // SSIDs plus the post-up make the six log lines.
    for (const char* ssid : {"yard\\", " yard", "yard ", "yard\t", "\\"}) EXPECT_FALSE(wlan->setWpaSsid(ssid)) << ssid;
    EXPECT_FALSE(wlan->addPostUp("true \\"));
    EXPECT_EQ(log.lines().size(), 6u);
    EXPECT_EQ(wlan->wpaSsid(), "depot");

    // What is taken reads back as it was written.
    for (const char* ssid : {"bus \"stop\" 7", "a\\b", "#1", "$(reboot)"}) {
        ASSERT_TRUE(wlan->setWpaSsid(ssid)) << ssid;
        ASSERT_TRUE(wlan->setWpaPsk("00ff"));
        ASSERT_TRUE(cfg.save(""));
        pk_networkConfig again(path);
        tNetworkInterface* read = again.getInterface("wlan0", false);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->wpaSsid(), ssid);
        EXPECT_EQ(read->wpaPsk(), "00ff");
        // The reread model must also write the same file.
        EXPECT_EQ(again.content(), cfg.content());
    }
}

TEST(NetworkConfig, LinesItCannotPlaceAreLoggedAndKept) {
    struct Case {
        const char* text;
        const char* written;  // null: as read
        size_t logged;
    };
    // text is the file as written to disk, written is the expected content() or null for
    // unchanged, and logged is the expected number of log lines. The continuation case shows
    // trimming and joining: "iface eth0 inet \\\n  static" becomes "iface eth0 inet static", and a
    // final "netmask \\" becomes "netmask".
    const Case cases[] = {
        {"address 1.2.3.4\n", nullptr, 1},                                // option before any stanza
        {"iface eth0\n    address 1.2.3.4\n", nullptr, 2},              // iface line too short
        {"iface eth0 inet static extra\n", nullptr, 1},                 // too long
        {"iface eth0 inet static\n    address\n", nullptr, 0},          // option without value
        {"iface eth0 inet static\naddress 1.2.3.4\naddress 5.6.7.8\n",  // a second address stays a line
         "iface eth0 inet static\n    address 1.2.3.4\n    address 5.6.7.8\n", 0},
        {"iface eth0 inet \\\n  static\n  netmask \\", "iface eth0 inet static\n    netmask\n", 0},  // continuations
        {"iface eth0 inet static\r\n    address 1.2.3.4\r\n", "iface eth0 inet static\n    address 1.2.3.4\n", 0},
        {"\x01\x02\xff\n\n", nullptr, 1},
        {"iface wlan0 inet dhcp\n    access-point yes\n", nullptr, 0},  // the mark only makes a static stanza one
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::LogCapture log;
        pk_networkConfig cfg(dir.file("interfaces", c.text));
        // With written null, the content must equal the input exactly, so kept lines are not
        // reformatted.
        EXPECT_EQ(cfg.content(), c.written ? c.written : c.text);
        EXPECT_EQ(log.lines().size(), c.logged);
    }
}

// One byte over kMaxFileBytes makes the file unreadable. Both saves are refused, each with a "not
// written" log, and the original is left at full size.
TEST(NetworkConfig, FileThatCannotBeReadIsNeverOverwritten) {
    testsupport::TempDir dir;
    const std::string big(pk_networkConfig::kMaxFileBytes + 1, '#');
    const std::string path = dir.file("interfaces", big);
    testsupport::LogCapture log;
    pk_networkConfig cfg(path);
    EXPECT_FALSE(cfg.readable());
    cfg.getInterface("eth0", true);
    EXPECT_FALSE(cfg.save(""));
    EXPECT_FALSE(cfg.save(dir.name("other")));
    EXPECT_EQ(fileText(path).size(), big.size());
    EXPECT_EQ(log.count("not written"), 2u);
}

TEST(NetworkConfig, FailedWriteLeavesTheFileAndFails) {
    testsupport::TempDir dir;
    const std::string path = dir.file("interfaces", fixture());
    pk_networkConfig cfg(path);
    cfg.getInterface("eth0", false)->setAddress("10.9.9.9");
    testsupport::LogCapture log;
    // The target's directory does not exist, so the write fails; the file the model was read from
    // is untouched.
    EXPECT_FALSE(cfg.save(dir.name("missing/interfaces")));
    EXPECT_TRUE(log.contains("cannot be written"));
    EXPECT_EQ(fileText(path), fixture());
}

TEST(NetworkConfig, AddressTexts) {
    struct Ip {
        uint32_t address;
        const char* text;
    };
    for (const Ip& c : {Ip{0, "0.0.0.0"}, Ip{0xC0A80A01u, "192.168.10.1"}, Ip{0xFFFFFFFFu, "255.255.255.255"}}) {
        // The value is taken with its most significant byte first: 0xC0A80A01 gives 192.168.10.1.
        EXPECT_EQ(pk_networkConfig::getIpDotted(c.address), c.text);
    }
    struct Mac {
        uint64_t address;
        const char* text;
    };
    for (const Mac& c : {Mac{0, "00:00:00:00:00:00"}, Mac{0x001A2B3C4D5Eull, "00:1a:2b:3c:4d:5e"},
                         Mac{0xFFFF0102030405AAull, "01:02:03:04:05:aa"}}) {
        // Only the low 48 bits are used: 0xFFFF0102030405AA gives 01:02:03:04:05:aa, dropping the
        // top 16 bits.
        EXPECT_EQ(pk_networkConfig::getMacDotted(c.address), c.text);
    }
    EXPECT_GT(pk_networkConfig::version(), 0);
}

} // namespace
