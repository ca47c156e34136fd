// Commissioning on the running program: the form, the commit with its wait
// page, the board record it writes on the simulated board, and the day
// chart of the sleep settings, all through a real HTTPS client (curl).
#include <gtest/gtest.h>

#include <map>

#include "kt/tString.h"
#include "ovra_process.h"
#include "web_client.h"
#include "pk_boardId.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kStartMs = 30000;

using Answer = e2e::WebAnswer;

bool has(const Answer& a, const std::string& part) { return a.body.find(part) != std::string::npos; }
std::string location(const Answer& a) { return e2e::WebClient::header(a, "Location"); }

// The fields the commissioning form always sends.
std::map<std::string, std::string> fullForm() {
    std::map<std::string, std::string> f = {
        {"serial", "LU12345"},           {"luVornBaseSerial", "3000000000"},
        {"powerBackupSerial", "77"},     {"cfgPowerSupplyType", "2"},
        {"cfgLuvornBaseRevision", "4"},  {"cfgTempSpreading", "0"},
        {"cfgMobileUmtsCfgFile", "/etc/wvdial.conf"}, {"cfgMobileSigQualityTimeout", "40"},
        {"heatingRes", "3300"},          {"cfgTestUart", "/dev/ttyO1"},
        {"in1219ACurOff", "-11"},        {"in1219ACurFac", "0.935"},
        {"in1219BCurOff", "-9"},         {"in1219BCurFac", "1.001"},
        {"cfgStartupLcdSpiDevice", "/dev/spidev1.0"}, {"cfgStartupLcdSpiSpeedHz", "350000"},
        {"cfgStartupLcdTopOffset", "0"}, {"cfgStartupLcdActive", "on"},
    };
    for (int p = 0; p < 4; ++p) {
        const std::string n = std::to_string(p);
        f["cfgPort" + n + "VCOM"] = "-2100";
        f["cfgPort" + n + "DisplayId"] = "LU" + std::to_string(900 + p);
        f["cfgPort" + n + "EpdcSerial"] = std::to_string(40 + p);
    }
    for (int i = 0; i < 16; ++i) f["epdcTim" + std::to_string(i)] = std::to_string(10 + i);
    return f;
}

std::string query(const std::map<std::string, std::string>& f) {
    std::string q;
    for (const auto& kv : f) q += (q.empty() ? "" : "&") + kv.first + "=" + kv.second;
    return q;
}

class OvraStartup : public ::testing::Test {
protected:
    OvraStartup() : root_(dir_.dir("root")), work_(dir_.dir("work")), port_(e2e::freePort()), web_(port_, work_) {
        dir_.dir("root/tmp");
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?><ovra><users>"
                  "<user name=\"op\" role=\"2\" rights=\"16777215\" pwMatchRules=\"true\" passphraseCipher=\"" +
                      tString("op-Pass1").sha1() +
                      "\"/>"
                      "<user name=\"viewer\" role=\"1\" rights=\"2\" pwMatchRules=\"true\" passphraseCipher=\"" +
                      tString("view-Pass1").sha1() + "\"/></users></ovra>");
    }

    void start() {
        ovra_ = std::make_unique<e2e::OvraProcess>(
            std::vector<std::string>{"-path" + work_},
            std::vector<std::string>{"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                                     "OVRA_WEB_PORTS=" + std::to_string(port_)},
            dir_.name("out.txt"));
        ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... o.k.", kStartMs)) << ovra_->output();
    }

    Answer curl(const std::string& path, const std::string& cookie) const { return web_.get(path, {"-b", cookie}); }
    std::string login(const std::string& user, const std::string& password) const {
        return web_.login(user, password);
    }

    // Polls the wait page's endpoint until the board record is written.
    Answer settled(const std::string& cookie) {
        Answer a;
        for (int i = 0; i < 60; ++i) {
            a = curl("/ajaxStartup", cookie);
            if (has(a, "\"bidSavingState\":0")) break;
        }
        return a;
    }

    pk_boardId record() {
        pk_boardId b(true, nullptr, work_);
        b.bid_read();
        return b;
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    int port_;
    e2e::WebClient web_;
    std::unique_ptr<e2e::OvraProcess> ovra_;
};

TEST_F(OvraStartup, CommissioningRoundTripWritesTheBoardRecord) {
    start();
    const std::string op = login("op", "op-Pass1");
    const std::string viewer = login("viewer", "view-Pass1");
    ASSERT_FALSE(op.empty()) << ovra_->output();
    ASSERT_FALSE(viewer.empty()) << ovra_->output();

    Answer page = curl("/startup.html", op);
    EXPECT_EQ(200, page.status);
    EXPECT_TRUE(has(page, "<form action=\"/commit/startup\">"));
    EXPECT_TRUE(has(page, "id=\"idDevSerial\""));
    page = curl("/startup.html", viewer);
    EXPECT_NE(200, page.status);
    EXPECT_FALSE(has(page, "/commit/startup"));

    // Without the commissioning right nothing changes, and the browser
    // still lands on the wait page.
    Answer a = curl("/commit/startup?" + query(fullForm()), viewer);
    EXPECT_EQ(302, a.status);
    EXPECT_EQ("/wait.html", location(a));
    EXPECT_EQ(403, curl("/wait.html", viewer).status);

    // A cut query is refused whole; the wait page's endpoint says why.
    auto cut = fullForm();
    cut.erase("cfgPowerSupplyType");
    a = curl("/commit/startup?" + query(cut), op);
    EXPECT_EQ("/wait.html", location(a));
    a = settled(op);
    EXPECT_TRUE(has(a, "\"failure\":\"start up: field 'cfgPowerSupplyType' missing, nothing stored\"")) << a.body;
    EXPECT_NE(12345u, record().bid_getLuVornDeviceSerial());

    page = curl("/wait.html", op);
    EXPECT_EQ(200, page.status);
    EXPECT_TRUE(has(page, "startUp_onLoad();"));
    a = curl("/commit/startup?" + query(fullForm()), op);
    EXPECT_EQ("/wait.html", location(a)) << a.status;
    EXPECT_TRUE(ovra_->waitForOutput("stUp: saving config took ", 1000)) << ovra_->output();
    a = settled(op);
    EXPECT_EQ(std::string::npos, a.body.find("failure")) << a.body;
    EXPECT_EQ(0u, a.body.find("{\"bidSavingState\":0,\"time\":")) << a.body;

    pk_boardId b = record();
    EXPECT_EQ(12345u, b.bid_getLuVornDeviceSerial());
    EXPECT_EQ(3000000000u, b.bid_getLuVornBaseSerial());
    EXPECT_EQ(935u, b.bid_getCurrentFaktor_m());
    EXPECT_EQ(1001u, b.bid_getCurrentFaktor2_m());
    EXPECT_EQ(902u, b.bid_getDisplayId(2));
    EXPECT_EQ(43u, b.bid_getEpdcSerial(3));
    EXPECT_TRUE(b.bid_getLcdActive());
    EXPECT_EQ(40u, b.bid_getMobileSignalStrengthTimeout_s());

    // A value its target cannot take is refused whole as well.
    auto bad = fullForm();
    bad["cfgPowerSupplyType"] = "3";
    bad["serial"] = "999";
    curl("/commit/startup?" + query(bad), op);
    a = settled(op);
    EXPECT_TRUE(has(a, "invalid value in field 'cfgPowerSupplyType'")) << a.body;
    EXPECT_EQ(12345u, record().bid_getLuVornDeviceSerial());
    EXPECT_EQ(2, record().bid_getHeatingType());

    // The form shows the stored values, unsigned.
    page = curl("/startup.html", op);
    EXPECT_TRUE(has(page, "value=\"3000000000\" id=\"idBaseSerial\"")) << page.body;
    EXPECT_TRUE(has(page, "name=\"in1219BCurFac\" type=\"text\" value=\"1.001\""));
}

TEST_F(OvraStartup, DayChartIsAnSvgPicture) {
    start();
    const std::string op = login("op", "op-Pass1");
    const Answer a = curl("/svg_timingConfig", op);
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("image/svg+xml", e2e::WebClient::header(a, "Content-Type"));
    EXPECT_TRUE(has(a, "width=\"900\" height=\"220\"")) << a.body;
    EXPECT_TRUE(has(a, "</svg>"));
}

} // namespace
