// The OpenVPN tunnels: the section of cfg.xml, the lowest free ids, the
// error count and run state, and file names that must stay below the work
// directory.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "cfg_fixture.h"
#include "core/openvpn_store.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tXML.h"

namespace {

// Returns a copy of the tunnel at index. A failed lookup is recorded as a test failure, and the
// default-constructed value is returned.
tOpenVpn tunnel(tOpenVpnStore& s, unsigned int index) {
    tOpenVpn t;
    EXPECT_TRUE(s.openVpn_get_ts(index, &t)) << index;
    return t;
}

// Collects the settings that cfg.xml carries and leaves out id, error count and run state, so
// comparing two results checks only what survives a save.
auto settings(const tOpenVpn& t) {
    return std::make_tuple(t.server, t.name, t.port, t.enabled, t.tcp, t.compression, t.tun, t.singleFile, t.caFile,
                           t.certFile, t.keyFile, t.ovpnFile, t.keepAliveEna, t.keepAliveInterval,
                           t.keepAliveTimeout);
}

std::string connections(const std::string& inner) { return "<openVpn>" + inner + "</openVpn>"; }

TEST(OpenVpnSection, ConnectionReadsWithItsRules) {
    struct Case {
        const char* connection;
        tOpenVpn expected;
    };
    tOpenVpn missing;
    missing.compression = false;  // only "true" is true
    missing.tun = false;          // only "tun" is tun
    tOpenVpn full;
    full.enabled = true;
    full.server = "vpn.example";
    full.name = "office";
    full.port = 1194;
    full.tcp = true;
    full.compression = true;
    full.singleFile = true;
    full.tun = true;
    full.caFile = "vpn/ca.crt";
    full.certFile = "c.crt";
    full.keyFile = "k.key";
    full.ovpnFile = "o.ovpn";
    full.keepAliveEna = true;
    full.keepAliveInterval = 20;
    full.keepAliveTimeout = 60;
    // Only the low 16 bits of the port are kept, so 70000 & 0xffff is 4464. Upper-case "TCP" and
    // "tap" leave tcp and tun at a bare connection's values, and "yes" does not enable it.
    tOpenVpn loose = missing;
    loose.port = 70000 & 0xffff;
    const Case cases[] = {
        {"<connection/>", missing},
        {"<connection enabled=\"true\" server=\"vpn.example\" name=\"office\" port=\"1194\" protocol=\"tcp\" "
         "compression=\"true\" singleFile=\"true\" interface=\"tun\" caFile=\"vpn/ca.crt\" certFile=\"c.crt\" "
         "keyFile=\"k.key\" ovpnFile=\"o.ovpn\" keepAliveEna=\"true\" keepAliveInterval=\"20\" "
         "keepAliveTimeout=\"60\"/>",
         full},
        {"<connection protocol=\"TCP\" interface=\"tap\" port=\"70000\" enabled=\"yes\"/>", loose},
    };
    for (const Case& k : cases) {
        LoadedConfig l(connections(k.connection));
        // Pass 0 checks the fragment as read, and pass 1 checks the file saved from it and opened
        // again, so each reading rule must also hold after a round trip.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(l.cfg->openVpn_count_ts(), 1u) << k.connection;
            const tOpenVpn t = tunnel(*l.cfg, 0);
            EXPECT_EQ(settings(t), settings(k.expected)) << k.connection;
            EXPECT_EQ(t.id, 0);
            EXPECT_EQ(t.errorCount, 1);
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

TEST(OpenVpnSection, WrittenFormNamesProtocolAndInterface) {
    // Protocol and interface are written as words however they came in; a connection without them
    // is written as udp and tun, with the keep-alive timeout 120.
    LoadedConfig l(connections("<connection protocol=\"tcp\" interface=\"tap\"/><connection interface=\"tun\"/>"));
    ASSERT_TRUE(l.cfg->saveConfig_());
    tXML xml;
    ASSERT_TRUE(xml.openFile(l.dir.name("cfg.xml").c_str()));
    const auto written = xml.select("/ovra/openVpn/connection");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].attr("protocol"), "tcp");
    EXPECT_EQ(written[0].attr("interface"), "tap");
    EXPECT_EQ(written[1].attr("protocol"), "udp");
    EXPECT_EQ(written[1].attr("interface"), "tun");
    EXPECT_EQ(written[1].attr("keepAliveTimeout"), "120");
}

TEST(OpenVpnSection, FilesOutsideTheWorkDirectoryAreRefusedUnlogged) {
    DfiLogCapture log;
    // Paths that climb out with .. or start at / are cleared, while a relative path that stays
    // below is kept.
    LoadedConfig l(connections(
        "<connection caFile=\"../ca.crt\" certFile=\"vpn/c.crt\" keyFile=\"/etc/ssl/private/k.key\" "
        "ovpnFile=\"vpn/../../o.ovpn\"/>"));
    const tOpenVpn t = tunnel(*l.cfg, 0);
    EXPECT_EQ(t.caFile, "");
    EXPECT_EQ(t.certFile, "vpn/c.crt");
    EXPECT_EQ(t.keyFile, "");
    EXPECT_EQ(t.ovpnFile, "");
    // The log counts connections from 1 and names the field, but no line may echo the refused
    // path.
    EXPECT_TRUE(log.contains("openVpn connection 1: keyFile is no file below the work directory"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("/etc/ssl"), std::string::npos) << line;
}

TEST(OpenVpnStore, IdsAreTheLowestFree) {
    LoadedConfig l(connections("<connection name=\"a\"/><connection name=\"b\"/>"));
    tOpenVpnStore& s = *l.cfg;
    ASSERT_EQ(s.openVpn_count_ts(), 2u);
    EXPECT_EQ(tunnel(s, 0).id, 0);
    EXPECT_EQ(tunnel(s, 1).id, 1);
    // Removing index 0 moves b to index 0 with its id 1 unchanged; index 5 is past the end and
    // changes nothing.
    s.openVpn_remove_ts(0);
    s.openVpn_remove_ts(5);
    ASSERT_EQ(s.openVpn_count_ts(), 1u);
    EXPECT_EQ(tunnel(s, 0).name, "b");
    EXPECT_EQ(tunnel(s, 0).id, 1);
    // add returns the new index, and its id is the lowest one not in use: 0 first, then 2 once 0
    // and 1 are taken.
    EXPECT_EQ(s.openVpn_add_ts(), 1u);
    EXPECT_EQ(tunnel(s, 1).id, 0);
    EXPECT_EQ(s.openVpn_add_ts(), 2u);
    EXPECT_EQ(tunnel(s, 2).id, 2);
    // After clear no id is in use, so the next tunnel gets 0 again.
    s.openVpn_clear_ts();
    EXPECT_EQ(s.openVpn_count_ts(), 0u);
    s.openVpn_add_ts();
    EXPECT_EQ(tunnel(s, 0).id, 0);
}

TEST(OpenVpnStore, ErrorCountAndRunStateStayOutOfTheFile) {
    LoadedConfig l("");
    tOpenVpnStore& s = *l.cfg;
    const unsigned int i = s.openVpn_add_ts();
    const tOpenVpn fresh = tunnel(s, i);
    // A new tunnel starts with error count 1 and process -1 for no process.
    EXPECT_EQ(fresh.errorCount, 1);
    EXPECT_EQ(fresh.process, -1);
    EXPECT_TRUE(s.openVpn_resetErrorCount_ts(i));
    EXPECT_EQ(tunnel(s, i).errorCount, 0);
    EXPECT_TRUE(s.openVpn_incrementErrCnt_ts(i));
    EXPECT_TRUE(s.openVpn_incrementErrCnt_ts(i));
    EXPECT_TRUE(s.openVpn_setState_ts(i, true, true, 1234));
    tOpenVpn t = tunnel(s, i);
    EXPECT_EQ(t.errorCount, 2);
    EXPECT_TRUE(t.processRunning && t.interfacePresent);
    EXPECT_EQ(t.process, 1234);

    // Error count and run state are not saved: the tunnel read back has the values of a new
    // tunnel.
    ASSERT_TRUE(l.cfg->saveConfig_());
    const tOpenVpn reread = tunnel(*l.open(), 0);
    EXPECT_EQ(reread.errorCount, 1);
    EXPECT_FALSE(reread.processRunning || reread.interfacePresent);
    EXPECT_EQ(reread.process, -1);

    EXPECT_TRUE(s.openVpn_clearState_ts(i));
    t = tunnel(s, i);
    EXPECT_FALSE(t.processRunning || t.interfacePresent);
    EXPECT_EQ(t.process, -1);

    // The count stops at 65535 instead of wrapping around.
    for (int n = 0; n < 100000; ++n) s.openVpn_incrementErrCnt_ts(i);
    EXPECT_EQ(tunnel(s, 0).errorCount, 65535);

    // With one tunnel, index 1 is out of range, and every accessor returns false for it, as get
    // does for a null target.
    EXPECT_FALSE(s.openVpn_get_ts(0, nullptr));
    EXPECT_FALSE(s.openVpn_get_ts(1, &t));
    EXPECT_FALSE(s.openVpn_incrementErrCnt_ts(1));
    EXPECT_FALSE(s.openVpn_resetErrorCount_ts(1));
    EXPECT_FALSE(s.openVpn_setState_ts(1, true, true, 1));
    EXPECT_FALSE(s.openVpn_clearState_ts(1));
}

TEST(OpenVpnStore, ChangeKeepsIdAndStateAndRefusesFilesOutside) {
    LoadedConfig l("");
    tOpenVpnStore& s = *l.cfg;
    s.openVpn_add_ts();
    s.openVpn_setState_ts(0, true, false, 77);
    s.openVpn_incrementErrCnt_ts(0);
    // Changing the settings keeps the id, the error count (1 raised to 2) and the process id 77.
    ASSERT_TRUE(s.openVpn_changeEntry_ts(0, "home", true, "vpn.example", 443, true, false, false, "ca.crt",
                                         "keys/c.crt", "keys/k.key", "", true, 15, 90, false));
    const tOpenVpn t = tunnel(s, 0);
    EXPECT_EQ(t.name, "home");
    EXPECT_EQ(t.port, 443);
    EXPECT_TRUE(t.tcp && !t.compression && !t.tun && t.keepAliveEna);
    EXPECT_EQ(t.keyFile, "keys/k.key");
    EXPECT_EQ(t.keepAliveTimeout, 90);
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.errorCount, 2);
    EXPECT_EQ(t.process, 77);

    ASSERT_TRUE(l.cfg->saveConfig_());
    EXPECT_EQ(settings(tunnel(*l.open(), 0)), settings(t));

    // Each name leaves the work directory, is absolute, has an empty path part, or names the
    // directory itself.
    const char* refused[] = {"../k.key", "/etc/k.key", "keys/../../k.key", "keys//k.key", "."};
    for (const char* name : refused) {
        DfiLogCapture log;
        // Each name is tried once as keyFile and once as ovpnFile. A refusal changes no setting,
        // so t stays the reference.
        EXPECT_FALSE(s.openVpn_changeEntry_ts(0, "x", false, "x", 1, false, true, true, "", "", name, "", false, 1,
                                              1, false))
            << name;
        EXPECT_FALSE(s.openVpn_changeEntry_ts(0, "x", false, "x", 1, false, true, true, "", "", "", name, false, 1,
                                              1, true))
            << name;
        EXPECT_TRUE(log.contains("keyFile of tunnel 0 is no file below the work directory, refused")) << name;
        EXPECT_EQ(settings(tunnel(s, 0)), settings(t)) << name;
    }
    // Index 1 does not exist, so the change is refused.
    EXPECT_FALSE(s.openVpn_changeEntry_ts(1, "x", false, "x", 1, false, true, true, "", "", "", "", false, 1, 1,
                                          false));
}

TEST(OpenVpnStore, ServerAndNameCannotAddConfigurationLines) {
    // &#10; is a newline in XML, and a name or server containing one is read as empty.
    LoadedConfig l(connections("<connection name=\"n&#10;up /bin/sh\" server=\"vpn.example&#10;up /bin/sh\"/>"));
    tOpenVpnStore& s = *l.cfg;
    EXPECT_EQ(tunnel(s, 0).server, "");
    EXPECT_EQ(tunnel(s, 0).name, "");
    struct Case {
        const char* name;
        const char* server;
        bool accepted;
    };
    // A space is allowed in a name but not in a server. Newline, carriage return, tab and DEL are
    // refused, and a refused change leaves every setting as it was.
    const Case cases[] = {
        {"Depot Nord", "vpn.example", true}, {"a", "10.1.2.3", true},          {"a", "vpn.example up", false},
        {"a", "vpn.example\nup /bin/sh", false}, {"a", "vpn\t", false},        {"a", "vpn\x7f", false},
        {"a\nb", "vpn.example", false},     {"a\rb", "vpn.example", false},
    };
    for (const Case& k : cases) {
        const tOpenVpn before = tunnel(s, 0);
        EXPECT_EQ(s.openVpn_changeEntry_ts(0, k.name, true, k.server, 1, false, true, true, "", "", "", "", false, 1,
                                           1, false),
                  k.accepted)
            << k.name << " " << k.server;
        if (!k.accepted) {
            EXPECT_EQ(settings(tunnel(s, 0)), settings(before)) << k.name << " " << k.server;
        } else {
            EXPECT_EQ(tunnel(s, 0).server, k.server);
        }
    }
}

TEST(OpenVpnStore, ModemAndWebThreadsShareTheList) {
    // The store has no file. The modem thread walks the list and sets run state, and it raises the
    // error count of index 0, which may not exist yet; such calls only return false.
    tOpenVpnStore s;
    std::thread modem([&s] {
        for (int n = 0; n < 300; ++n) {
            tOpenVpn t;
            for (unsigned int i = 0; i < s.openVpn_count_ts(); ++i)
                if (s.openVpn_get_ts(i, &t)) s.openVpn_setState_ts(i, true, true, t.id);
            s.openVpn_incrementErrCnt_ts(0);
        }
    });
    // Every third pass removes index 0 after at least three adds, so 300 adds less 100 removals
    // leave 200 tunnels.
    for (int n = 0; n < 300; ++n) {
        s.openVpn_add_ts();
        if (n % 3 == 2) s.openVpn_remove_ts(0);
    }
    modem.join();
    std::set<int32_t> ids;
    for (unsigned int i = 0; i < s.openVpn_count_ts(); ++i) ids.insert(tunnel(s, i).id);
    // 200 distinct ids show that no id was handed out twice while the threads ran together.
    EXPECT_EQ(ids.size(), 200u);
}

} // namespace
