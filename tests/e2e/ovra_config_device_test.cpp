// The device sections of the configuration page on the running program:
// the actions of the e-paper controllers, image conversion, customer device
// interface, station bus, line LCD and radio module, the frame layout
// endpoint and the display action over HTTPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "boardinfo/board_record.h"
#include "kt/tString.h"
#include "web_sign.h"
#include "testsupport/time_scale.h"

namespace {

constexpr int kSaveMs = 20000;

class OvraConfigDevice : public e2e::WebSign {
protected:
    void SetUp() override {
        // tech holds every right, admin every right but the test right.
        seed("<basic bidMig=\"true\" illuminationEna=\"true\"/>",
             {{"tech", 64, 16777215, "tech-Pass1"}, {"admin", 2, 8388607, "admin-Pass1"}});
        start();
        tech_ = sessionOf("tech");
        admin_ = sessionOf("admin");
    }

    // Waits until the configuration file holds part (or the deadline passes).
    bool configHas(const std::string& part, int ms = kSaveMs) const {
        return testsupport::waitUntil([&] { return config().find(part) != std::string::npos; }, ms, 100);
    }
    e2e::WebAnswer frames(const std::string& cookie, const std::string& body) {
        return web_.get("/ajaxFrames", {"-b", cookie, "--data-binary", body});
    }
    // The value of attribute name in the first stored tag that holds marker.
    std::string stored(const std::string& marker, const std::string& name) const {
        const std::string text = config();
        const size_t at = text.find(marker);
        if (at == std::string::npos) return "(no " + marker + ")";
        const size_t start = text.rfind('<', at);
        const std::string tag = " " + text.substr(start + 1, text.find('>', at) - start - 1);
        const size_t attr = tag.find(" " + name + "=\"");
        if (attr == std::string::npos) return "(no " + name + ")";
        const size_t value = attr + name.size() + 3;
        return tag.substr(value, tag.find('"', value) - value);
    }
    std::string stored(const char* element, const std::string& name) const {
        return stored("<" + std::string(element) + " ", name);
    }
    std::string option(const std::string& name) const { return stored("name=\"" + name + "\"", "value"); }
    // What an action answers with the session of tech.
    int act(const std::string& pathAndQuery) { return web_.get(pathAndQuery, {"-b", tech_}).status; }
    std::string configPage() { return web_.get("/config.html", {"-b", tech_}).body; }
    // The reasons of the configuration saves logged so far, in order; the
    // scheduler's own saves ("new schedule") come at any time and are left out.
    std::vector<std::string> saves() const {
        std::vector<std::string> reasons;
        const std::string out = ovra_->output();
        const std::string mark = "prxy: config saved (src: ";
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            const std::string reason = out.substr(start, out.find(')', start) - start);
            if (reason != "new schedule") reasons.push_back(reason);
        }
        return reasons;
    }

    std::string tech_;
    std::string admin_;
};

// A sign whose board record says it carries a line LCD.
class OvraConfigLcd : public OvraConfigDevice {
protected:
    OvraConfigLcd() {
        boardinfo::tBoardRecord record;
        record.lcdActive = true;
        dir_.file("work/boardId.rec", boardinfo::encodeBoardRecord(record));
    }
};

TEST_F(OvraConfigDevice, EpdcAndImageConversionTakeTheirEdgeValues) {
    // The buffer count is stored only within 10 to 100; the SPI clock is
    // taken as typed, whatever the display hardware's maximum.
    struct Case {
        const char* count;
        const char* stored;
    };
    for (const Case& c : {Case{"5", "50"}, Case{"10", "10"}, Case{"500", "10"}, Case{"100", "100"}}) {
        ASSERT_EQ(act(std::string("/config/epdc.act?cfgEpdcSpiFreq=30&cfgCountBufferdImages=") + c.count), 302);
        EXPECT_EQ(option("imgBufferCount"), c.stored) << c.count;
    }
    EXPECT_EQ(stored("epdc", "spiFreqHz"), "30000000");

    // The colour depth is taken by its option text; a request without a
    // query changes nothing, and each submit saves the configuration once.
    ASSERT_EQ(act("/config/imageConversion.act?cfgColorDepth=1Bit"), 302);
    EXPECT_EQ(stored("image", "ditherColorDepth"), "0");
    ASSERT_EQ(act("/config/imageConversion.act?cfgColorDepth=4Bit&cfgGammaEna=on&cfgGammaValue=2.5"), 302);
    EXPECT_EQ(stored("image", "ditherColorDepth"), "1");
    ASSERT_EQ(act("/config/imageConversion.act"), 302);
    EXPECT_EQ(stored("image", "ditherColorDepth"), "1");
    EXPECT_EQ(stored("gammaCorrection", "value"), "2.5");
    const std::vector<std::string> reasons = saves();
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "imaging settings"), 2) << ovra_->output();
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "web cfg imaging"), 0);

    // The illumination section sends its command object through comm_action.
    const std::string page = configPage();
    EXPECT_NE(page.find("comm_action('cfgIllumination',{cfgIlumOpMode:util_getRadioGrpValue('cfgIlumOpMode')"),
              std::string::npos);
    EXPECT_NE(page.find("value=\"cfgIlumOpModePermOff\""), std::string::npos);
}

TEST_F(OvraConfigDevice, CustomerInterfaceAndStationBusTakeTheirEdgeValues) {
    ASSERT_EQ(act("/config/pcdi.act?cfgPcdiFallbackTime=10000&cfgPcdiSendStateInterval=-1"
                  "&cfgPcdiDefaultImage=..%2F..%2Fetc%2Fshadow"),
              302);
    EXPECT_EQ(stored("pcdi", "defaultImageFallbackTime"), "7200");
    EXPECT_EQ(stored("pcdi", "sendNotificationStatus"), "31536000");
    EXPECT_EQ(stored("pcdi", "defaultImage"), "shadow");

    // The bus carries the address in one byte; the address is stored, then
    // the section's own save follows.
    ASSERT_EQ(act("/config/kelos.act?cfgKelosAddr=300"), 302);
    EXPECT_EQ(stored("kelos", "addr"), "44");
    const std::vector<std::string> reasons = saves();
    ASSERT_GE(reasons.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(reasons.end() - 2, reasons.end()),
              (std::vector<std::string>{"set kelos address", "kelos cfg"}));
}

TEST_F(OvraConfigDevice, WithoutTheLcdItsSectionIsAbsentAndOnlySourceAndFootnoteAreTaken) {
    const std::string page = configPage();
    EXPECT_NE(page.find("<li id=\"navididAncKelos\""), std::string::npos);
    EXPECT_EQ(page.find("idAncLcd"), std::string::npos);

    ASSERT_EQ(act("/config/lcd.act?cfgLcdKelosAddr=9&cfgLcdDefaultText=neu&cfgLcdScrollSpeed_ms=50&lcdSource=2"
                  "&showFootnoteDescription=on"),
              302);
    EXPECT_EQ(stored("lcd", "source"), "2");
    EXPECT_EQ(option("showFootnoteDescription"), "true");
    EXPECT_EQ(stored("lcd", "kelosAddr"), "8");
    EXPECT_EQ(stored("lcd", "defaultText"), "Bitte Aushangfahrplaene beachten");
    EXPECT_EQ(stored("lcd", "scrollSpeed_ms"), "30");
    EXPECT_EQ(saves(), std::vector<std::string>{"lcd cfg"});
}

TEST_F(OvraConfigLcd, SectionAndActionTakeAddressTextSpeedAndSource) {
    const std::string page = configPage();
    EXPECT_NE(page.find("<li id=\"navididAncLcd\""), std::string::npos);
    EXPECT_NE(page.find("href=\"#navididAncLcd\""), std::string::npos);
    EXPECT_NE(page.find("name=\"cfgLcdDefaultText\""), std::string::npos);

    const e2e::WebAnswer a = web_.get(
        "/config/lcd.act?cfgLcdKelosAddr=300&cfgLcdDefaultText=Linie+5+f%C3%A4hrt+heute+nicht&cfgLcdScrollSpeed_ms=45"
        "&lcdSource=1&showFootnoteDescription=on",
        {"-b", tech_});
    ASSERT_EQ(a.status, 302);
    EXPECT_EQ(e2e::WebClient::header(a, "Location").find("/config.html"), 0u);
    EXPECT_EQ(stored("lcd", "kelosAddr"), "44");
    EXPECT_EQ(stored("lcd", "defaultText"), "Linie 5 f\xc3\xa4hrt heute nicht");
    EXPECT_EQ(stored("lcd", "scrollSpeed_ms"), "45");
    EXPECT_EQ(stored("lcd", "source"), "1");
    EXPECT_EQ(option("showFootnoteDescription"), "true");
    EXPECT_EQ(saves(), (std::vector<std::string>{"lcd set kelos address", "lcd cfg"}));
}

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

    // A frame marked removed goes, and so does one the layout leaves out.
    frames(tech_, R"({"displays":[{"Id":0,"frames":[{"Id":6,"Name":"date"}]}]})");
    a = frames(tech_, R"({"displays":[{"Id":0,"frames":[{"Id":5,"removed":true},{"Id":7,"Name":"line"}]}]})");
    EXPECT_EQ(a.body.find("clock"), std::string::npos) << a.body;
    EXPECT_EQ(a.body.find("date"), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("\"Name\":\"line\""), std::string::npos) << a.body;

    // The first display's size as the endpoint and the section report it.
    const auto size = [](const std::string& answer) {
        const size_t display = answer.find("\"displays\":[");
        const size_t w = answer.find("\"width\":", display), h = answer.find("\"height\":", display);
        if (display == std::string::npos || w == std::string::npos || h == std::string::npos) return std::string();
        return std::to_string(atoi(answer.c_str() + w + 8)) + " x " + std::to_string(atoi(answer.c_str() + h + 9));
    };
    const std::string upright = size(a.body);
    ASSERT_FALSE(upright.empty()) << a.body;
    const std::string turned = upright.substr(upright.find(" x ") + 3) + " x " + upright.substr(0, upright.find(" x "));
    EXPECT_NE(configPage().find("</table>" + upright + "</td>"), std::string::npos);
    EXPECT_NE(configPage().find("<td>D_1</td>"), std::string::npos);  // ports count from 1

    // A quarter turn of the device removes the frames placed on the old
    // layout, and the displays are reported turned.
    web_.get("/config/display.act?cfgDisplaySw=1&cfgDisplayRotation=90&drpDwnFrameSelection=0", {"-b", tech_});
    ASSERT_TRUE(configHas("rot=\"1\"")) << ovra_->output();
    EXPECT_EQ(config().find("name=\"line\""), std::string::npos);
    a = frames(tech_, R"({"framedata":"load"})");
    EXPECT_EQ(a.body.find("line"), std::string::npos);
    EXPECT_EQ(size(a.body), turned) << a.body;
    EXPECT_NE(configPage().find("</table>" + turned + "</td>"), std::string::npos);
}

} // namespace
