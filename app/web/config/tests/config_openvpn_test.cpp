// The OpenVPN section and its actions, on the store's own tunnel list.
#include <gtest/gtest.h>

#include <memory>

#include "config_test_device.h"
#include "core/openvpn_store.h"
#include "testsupport/temp_dir.h"
#include "web/tWebQuery.h"
#include "webconfig/pk_wa_configOpenVpn.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Recreated in SetUp and dropped in TearDown. The page-call lambdas reach it as a global.
std::unique_ptr<tOpenVpnStore> tunnels;
// Returned by the fake workDir. It holds ca.crt, me.key and a directory named dir.crt.
tString workDir;

class OpenVpn : public cfgtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        tunnels = std::make_unique<tOpenVpnStore>();
        workDir = work_.path();
        work_.file("ca.crt", "x");
        work_.file("me.key", "x");
        // A directory with a certificate-like name, used to check that a CA file must be a regular
        // file.
        work_.dir("dir.crt");
        device.rights = rightConfig;
        device.role = roleReseller;
        tstPkGeneralMethods& m = cfgtest::fakeMethods();
        m.workDir = []() -> const tString& { return workDir; };
        calls_ = cfgtest::fakeCalls();
        // Each hook forwards to the store's _ts method. openVpnChange passes every field of the
        // tOpenVpn it gets.
        calls_.openVpnGet = [](unsigned i, tOpenVpn* t) { return tunnels->openVpn_get_ts(i, t); };
        calls_.openVpnAdd = [] { tunnels->openVpn_add_ts(); };
        calls_.openVpnRemove = [](unsigned i) { tunnels->openVpn_remove_ts(i); };
        calls_.openVpnChange = [](unsigned i, const tOpenVpn& v) {
            return tunnels->openVpn_changeEntry_ts(i, v.name, v.enabled, v.server, v.port, v.tcp, v.compression,
                                                   v.tun, v.caFile, v.certFile, v.keyFile, v.ovpnFile,
                                                   v.keepAliveEna, v.keepAliveInterval, v.keepAliveTimeout,
                                                   v.singleFile);
        };
    }
    void TearDown() override { tunnels.reset(); }
    void add() { pk_wa_configOpenVpnAdd(&cfgtest::fakeMethods(), calls_).handleAction(""); }
    void remove(const tString& q) { pk_wa_configOpenVpnRemove(&cfgtest::fakeMethods(), calls_).handleAction(q.c_str()); }
    void submit(const tString& q) { pk_wa_configOpenVpnSubmit(&cfgtest::fakeMethods(), calls_).handleAction(q.c_str()); }
    // A missing index fails the expectation and returns a default-built tOpenVpn.
    tOpenVpn at(unsigned i) {
        tOpenVpn t;
        EXPECT_TRUE(tunnels->openVpn_get_ts(i, &t));
        return t;
    }
    tString section() { return pk_wp_config(nullptr, &cfgtest::fakeMethods(), calls_).openVpnConfig(viewer()); }

    testsupport::TempDir work_;
    webconfig::tConfigPageCalls calls_;
};

// With no entries there is no remove form. One add brings the remove form and the "ovpn add" save.
TEST_F(OpenVpn, EmptyListShowsTheHeadersAndTheAddButton) {
    const tString s = section();
    EXPECT_TRUE(has(s, "<form action=\"/addOVPN.act\""));
    EXPECT_FALSE(has(s, "/remOVPN.act"));
    add();
    EXPECT_TRUE(has(section(), "/remOVPN.act"));
    EXPECT_EQ(device.saves, tStringList{"ovpn add"});
}

// Two adds give ids 0 and 1. Removing position 0 moves "second" to position 0, so the next add at
// position 1 takes the lowest free id, 0. A junk or out-of-range index removes nothing.
TEST_F(OpenVpn, RemovalShiftsPositionsAndIdsAreTheLowestFree) {
    add();
    add();
    EXPECT_EQ(at(0).id, 0);
    EXPECT_EQ(at(1).id, 1);
    submit("cfgOvpnIdx=1&cfgOvpnName=second");
    remove("cfgOvpnIdx=0");
    EXPECT_EQ(at(0).name, "second");
    EXPECT_EQ(tunnels->openVpn_count_ts(), 1u);
    add();
    EXPECT_EQ(at(1).id, 0);
    remove("cfgOvpnIdx=junk");
    remove("cfgOvpnIdx=7");
    EXPECT_EQ(tunnels->openVpn_count_ts(), 2u);
}

TEST_F(OpenVpn, SubmitStoresTheEntry) {
    add();
    // tcp sets tcp, and "tab" as the interface leaves tun false. Compression is not sent, so it
    // ends up false, and the config type value as sent leaves singleFile false.
    submit("cfgOvpnIdx=0&cfgOvpnName=office&cfgOvpnEna=on&cfgOvpnServer=vpn.example&cfgOvpnPort=1194&"
           "cfgOvpnProt=tcp&cfgOvpnInterface=tab&cfgOvpnCaFile=ca.crt&cfgOvpnKeyFile=me.key&cfgOvpnCfgType=deteiled");
    const tOpenVpn t = at(0);
    EXPECT_EQ(t.name, "office");
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.port, 1194);
    EXPECT_TRUE(t.tcp);
    EXPECT_FALSE(t.tun);
    EXPECT_FALSE(t.compression);
    EXPECT_EQ(t.caFile, "ca.crt");
    EXPECT_FALSE(t.singleFile);
    // keep-alive off: the browser sends neither time
    EXPECT_FALSE(t.keepAliveEna);
    EXPECT_EQ(t.keepAliveInterval, 10);
    EXPECT_EQ(t.keepAliveTimeout, 120);
    EXPECT_EQ(device.saves.back(), "ovpn change");
    const tString s = section();
    EXPECT_TRUE(has(s, "value=\"office\""));
    // With keep-alive off, the interval field is rendered disabled.
    EXPECT_TRUE(has(s, "id=\"idOvpnKeInt0\" size=\"3\" maxlength=\"3\" disabled"));
}

// Each bad file, port or keep-alive value refuses the whole submit. The name stays "keep", and
// exactly one footer message is left.
TEST_F(OpenVpn, HostileValuesAreRefused) {
    add();
    submit("cfgOvpnIdx=0&cfgOvpnName=keep");
    for (const char* q : {"cfgOvpnCaFile=../cfg.xml", "cfgOvpnCertFile=/etc/ssl/x.crt", "cfgOvpnKeyFile=missing.key",
                          "cfgOvpnFile=..", "cfgOvpnCaFile=dir.crt", "cfgOvpnPort=70000", "cfgOvpnPort=-1",
                          "cfgOvpnKeepAliveInt=65536"}) {
        SCOPED_TRACE(q);
        device.footer.clear();
        submit(tString("cfgOvpnIdx=0&cfgOvpnName=changed&") + q);
        EXPECT_EQ(at(0).name, "keep");
        ASSERT_EQ(device.footer.size(), 1u);
        EXPECT_TRUE(has(device.footer[0], "openvpn settings not stored"));
    }
}

// The name is stored as sent and escaped only when rendered.
TEST_F(OpenVpn, StoredTextsAreEscaped) {
    add();
    submit("cfgOvpnIdx=0&cfgOvpnName=%22%3E%3Cscript%3E");
    ASSERT_EQ(at(0).name, "\"><script>");
    const tString s = section();
    EXPECT_FALSE(has(s, "\"><script>"));
}

} // namespace
