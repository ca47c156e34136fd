// Commissioning on the running program: the form, the commit with its wait
// page, the board record it writes on the simulated board, and the day
// chart of the sleep settings, all through a real HTTPS client (curl).
#include <gtest/gtest.h>

#include <map>

#include "pk_boardId.h"
#include "web_sign.h"

namespace {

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

class OvraStartup : public e2e::WebSign {
protected:
    void SetUp() override {
        seed("", {{"op", 2, 16777215, "op-Pass1"}, {"viewer", 1, 2, "view-Pass1"}});
        start();
        op_ = sessionOf("op");
        viewer_ = sessionOf("viewer");
    }

    Answer curl(const std::string& path, const std::string& cookie) const { return web_.get(path, {"-b", cookie}); }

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

    std::string op_;
    std::string viewer_;
};

TEST_F(OvraStartup, CommissioningRoundTripWritesTheBoardRecord) {
    Answer page = curl("/startup.html", op_);
    EXPECT_EQ(200, page.status);
    EXPECT_TRUE(has(page, "<form action=\"/commit/startup\">"));
    EXPECT_TRUE(has(page, "id=\"idDevSerial\""));
    page = curl("/startup.html", viewer_);
    EXPECT_NE(200, page.status);
    EXPECT_FALSE(has(page, "/commit/startup"));

    // Without the commissioning right nothing changes, and the browser
    // still lands on the wait page.
    Answer a = curl("/commit/startup?" + query(fullForm()), viewer_);
    EXPECT_EQ(302, a.status);
    EXPECT_EQ("/wait.html", location(a));
    EXPECT_EQ(403, curl("/wait.html", viewer_).status);

    // A cut query stores the settings' defaults and keeps the board's
    // stored identity.
    pk_boardId before = record();
    auto cut = fullForm();
    cut.erase("cfgPowerSupplyType");
    cut.erase("serial");
    a = curl("/commit/startup?" + query(cut), op_);
    EXPECT_EQ("/wait.html", location(a));
    EXPECT_TRUE(ovra_->waitForOutput("stUp: field 'serial' missing or invalid, stored value kept", 30000))
        << ovra_->output();
    a = settled(op_);
    EXPECT_EQ(std::string::npos, a.body.find("failure")) << a.body;
    EXPECT_EQ(before.bid_getLuVornDeviceSerial(), record().bid_getLuVornDeviceSerial());
    EXPECT_EQ(3000000000u, record().bid_getLuVornBaseSerial());
    EXPECT_EQ(1, record().bid_getHeatingType());

    page = curl("/wait.html", op_);
    EXPECT_EQ(200, page.status);
    EXPECT_TRUE(has(page, "startUp_onLoad();"));
    a = curl("/commit/startup?" + query(fullForm()), op_);
    EXPECT_EQ("/wait.html", location(a)) << a.status;
    EXPECT_TRUE(ovra_->waitForOutput("stUp: saving config took ", 1000)) << ovra_->output();
    a = settled(op_);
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

    // A serial its field cannot take keeps the stored one; a power supply
    // type the board does not know keeps the stored type.
    auto bad = fullForm();
    bad["cfgPowerSupplyType"] = "3";
    bad["serial"] = "4294967296";
    curl("/commit/startup?" + query(bad), op_);
    a = settled(op_);
    EXPECT_EQ(std::string::npos, a.body.find("failure")) << a.body;
    EXPECT_EQ(12345u, record().bid_getLuVornDeviceSerial());
    EXPECT_EQ(2, record().bid_getHeatingType());

    // The form shows the stored values, unsigned.
    page = curl("/startup.html", op_);
    EXPECT_TRUE(has(page, "value=\"3000000000\" id=\"idBaseSerial\"")) << page.body;
    EXPECT_TRUE(has(page, "name=\"in1219BCurFac\" type=\"text\" value=\"1.001\""));
}

TEST_F(OvraStartup, DayChartIsAnSvgPicture) {
    const Answer a = curl("/svg_timingConfig", op_);
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("image/svg+xml", e2e::WebClient::header(a, "Content-Type"));
    EXPECT_TRUE(has(a, "width=\"900\" height=\"220\"")) << a.body;
    EXPECT_TRUE(has(a, "</svg>"));
}

} // namespace
