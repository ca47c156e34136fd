// The device sections of the configuration page on the running program:
// the radio module's action, the frame layout endpoint and the display
// action over HTTPS.
#include <gtest/gtest.h>

#include "kt/tTime.h"
#include "web_sign.h"

namespace {

constexpr int kSaveMs = 20000;

class OvraConfigDevice : public e2e::WebSign {
protected:
    void SetUp() override {
        // tech holds every right, admin every right but the test right.
        seed("", {{"tech", 64, 16777215, "tech-Pass1"}, {"admin", 2, 8388607, "admin-Pass1"}});
        start();
        tech_ = sessionOf("tech");
        admin_ = sessionOf("admin");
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
