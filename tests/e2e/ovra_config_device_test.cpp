// The device sections of the configuration page on the running program:
// the radio module's action, the frame layout endpoint and the display
// action over HTTPS.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kt/tString.h"
#include "kt/tTime.h"
#include "ovra_process.h"
#include "testsupport/temp_dir.h"
#include "web_client.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kSaveMs = 20000;

class OvraConfigDevice : public ::testing::Test {
protected:
    OvraConfigDevice() : root_(dir_.dir("root")), work_(dir_.dir("work")), port_(e2e::freePort()), web_(port_, work_) {
        dir_.dir("root/tmp");
        // tech holds every right, admin every right but the test right.
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?><ovra><users>"
                  "<user name=\"tech\" role=\"64\" rights=\"16777215\" pwMatchRules=\"true\" passphraseCipher=\"" +
                      tString("tech-Pass1").sha1() +
                      "\"/>"
                      "<user name=\"admin\" role=\"2\" rights=\"8388607\" pwMatchRules=\"true\" "
                      "passphraseCipher=\"" +
                      tString("admin-Pass1").sha1() + "\"/></users></ovra>");
    }

    void SetUp() override {
        ovra_ = std::make_unique<e2e::OvraProcess>(
            std::vector<std::string>{"-path" + work_},
            std::vector<std::string>{"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                                     "OVRA_WEB_PORTS=" + std::to_string(port_)},
            dir_.name("out.txt"));
        ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... o.k.", kStartMs)) << ovra_->output();
        tech_ = web_.login("tech", "tech-Pass1");
        admin_ = web_.login("admin", "admin-Pass1");
        ASSERT_FALSE(tech_.empty()) << ovra_->output();
        ASSERT_FALSE(admin_.empty()) << ovra_->output();
    }

    std::string config() const {
        std::ifstream in(work_ + "/cfg.xml");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the configuration file holds part (or the deadline passes).
    bool configHas(const std::string& part, int ms = kSaveMs) const {
        for (int waited = 0; waited < ms; waited += 100) {
            if (config().find(part) != std::string::npos) return true;
            tTime::sleep(100);
        }
        return config().find(part) != std::string::npos;
    }
    e2e::WebAnswer frames(const std::string& cookie, const std::string& body) {
        return web_.get("/ajaxFrames", {"-b", cookie, "--data-binary", body});
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    int port_;
    e2e::WebClient web_;
    std::unique_ptr<e2e::OvraProcess> ovra_;
    std::string tech_;
    std::string admin_;
};

TEST_F(OvraConfigDevice, RadioActionNeedsEveryRightAndKeepsTheSecret) {
    const std::string query = "/config/luRadio.act?cfgLuRadioRole=Single&cfgLuRadioTL=";
    web_.get(query + "7&cfgLuRadioAuthSeq=", {"-b", admin_});
    web_.get(query + "3&cfgLuRadioAuthSeq=", {"-b", tech_});
    // Saves are in order: the refused request would have been saved first.
    ASSERT_TRUE(configHas("traceLevel=\"3\"")) << ovra_->output();
    EXPECT_EQ(config().find("traceLevel=\"7\""), std::string::npos);

    const e2e::WebAnswer page = web_.get("/config.html", {"-b", tech_});
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("name=\"cfgLuRadioAuthSeq\""), std::string::npos);
    EXPECT_EQ(web_.get("/config.html", {"-b", admin_}).body.find("cfgLuRadioAuthSeq"), std::string::npos);
}

TEST_F(OvraConfigDevice, FrameLayoutIsStoredWholeSurvivesRefusedBodiesAndGoesWithATurn) {
    e2e::WebAnswer a = frames(tech_, R"({"displays":[{"Id":0,"frames":[{"Id":5,"Name":"clock"}]}]})");
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("\"Name\":\"clock\""), std::string::npos) << a.body;
    ASSERT_TRUE(configHas("name=\"clock\"")) << ovra_->output();
    EXPECT_NE(config().find("width=\"64\""), std::string::npos);

    // Neither an empty nor a broken nor an oversized body removes it.
    for (const std::string& body : {std::string(), std::string("{\"displays\":"), std::string(17000, ' ')}) {
        a = frames(tech_, body);
        EXPECT_NE(a.body.find("\"Name\":\"clock\""), std::string::npos) << a.body;
    }
    a = frames(tech_, R"({"framedata":"load"})");
    EXPECT_NE(a.body.find("\"Name\":\"clock\""), std::string::npos) << a.body;

    // A quarter turn of the device removes the frames placed on the old layout.
    web_.get("/config/display.act?cfgDisplaySw=1&cfgDisplayRotation=90&drpDwnFrameSelection=0", {"-b", tech_});
    ASSERT_TRUE(configHas("rot=\"1\"")) << ovra_->output();
    EXPECT_EQ(config().find("name=\"clock\""), std::string::npos);
    EXPECT_EQ(frames(tech_, R"({"framedata":"load"})").body.find("clock"), std::string::npos);
}

} // namespace
