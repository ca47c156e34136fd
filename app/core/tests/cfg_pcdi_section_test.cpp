// The customer device interface section of cfg.xml: bounds, the two boolean
// rules, image names, the switch taken from the basic section, the legacy
// options and the record copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "testsupport/temp_dir.h"

namespace {

// Copies the pcdi record out through pcdi_getCfg; this needs a non-const config.
tPcdiParam pcdiOf(pk_config& c) {
    tPcdiParam p;
    c.pcdi_getCfg(&p);
    return p;
}

// Gathers the compared fields into a tuple, so one EXPECT_EQ compares the whole record after the
// round trip and reports it as one value.
auto fields(const tPcdiParam& p) {
    return std::make_tuple(p.defaultImage, p.realtimeImage, p.ncFbImg, p.userEnabled, p.restartMobileOnFallback,
                           p.sendNotificationOnConfigchanged, p.logToFile, p.respondFormated,
                           p.realtimeStrikesPassengerInput, p.sendNotificationOnImgChange,
                           p.sendNotificationOnRtImgChange, p.showDefaultImageOnStartup, p.sendNotificationStatus,
                           p.logDisp, p.defaultImageFallbackTime, p.ncFbTime, p.server, p.port, p.fallbackDelay,
                           p.stateContainsGyroData);
}

std::string pcdi(const std::string& attrs) { return "<pcdi " + attrs + "/>"; }

// Each case names its field through a function pointer, so one table covers several fields with
// their defaults and limits. defaultImageFallbackTime 9000 and "-1" both end at 7200.
// sendNotificationStatus is capped at 31536000 and allows 0. ncFbTime is capped at 1200.
// fallbackDelay keeps the low 16 bits of 70000 (4464). A logDisp that is no number reads as 0.
TEST(PcdiSection, NumbersTakeTheirDefaultsAndBounds) {
    struct Case {
        const char* attrs;
        uint32_t (*get)(const tPcdiParam&);
        uint32_t expected;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const auto fbTime = [](const tPcdiParam& p) -> uint32_t { return p.defaultImageFallbackTime; };
    const auto status = [](const tPcdiParam& p) -> uint32_t { return p.sendNotificationStatus; };
    const auto ncTime = [](const tPcdiParam& p) -> uint32_t { return p.ncFbTime; };
    const auto delay = [](const tPcdiParam& p) -> uint32_t { return p.fallbackDelay; };
    const auto port = [](const tPcdiParam& p) -> uint32_t { return p.port; };
    const auto logDisp = [](const tPcdiParam& p) -> uint32_t { return p.logDisp; };
    const Case cases[] = {
        {"", fbTime, 15},
        {"defaultImageFallbackTime=\"9000\"", fbTime, 7200},
        {"defaultImageFallbackTime=\"7200\"", fbTime, 7200},
        {"defaultImageFallbackTime=\"-1\"", fbTime, 7200},
        {"", status, 60},
        {"sendNotificationStatus=\"-1\"", status, 31536000},
        {"sendNotificationStatus=\"31536001\"", status, 31536000},
        {"sendNotificationStatus=\"0\"", status, 0},
        {"", ncTime, 180},
        {"ncFbTime=\"5000\"", ncTime, 1200},
        {"ncFbTime=\"30\"", ncTime, 30},
        {"", delay, 60},
        {"fallbackDelay=\"70000\"", delay, 70000 & 0xffff},
        {"port=\"8080\"", port, 8080},
        {"logDisp=\"x\"", logDisp, 0},
        {"logDisp=\"2\"", logDisp, 2},
    };
    for (const Case& k : cases) {
        LoadedConfig l(pcdi(k.attrs));
        EXPECT_EQ(k.get(pcdiOf(*l.cfg)), k.expected) << k.attrs;
    }
}

// Default-on fields stay on for "yes" and for an empty text, and respondFormated stays off for
// "yes". showDefaultImageOnStartup reads "0" as off.
TEST(PcdiSection, BooleansFollowTheirRule) {
    struct Case {
        const char* attrs;
        bool (*get)(const tPcdiParam&);
        bool expected;
    };
    const auto rtChange = [](const tPcdiParam& p) { return p.sendNotificationOnRtImgChange; };
    const auto startup = [](const tPcdiParam& p) { return p.showDefaultImageOnStartup; };
    const auto cfgChange = [](const tPcdiParam& p) { return p.sendNotificationOnConfigchanged; };
    const auto formatted = [](const tPcdiParam& p) { return p.respondFormated; };
    const auto imgChange = [](const tPcdiParam& p) { return p.sendNotificationOnImgChange; };
    const auto gyro = [](const tPcdiParam& p) { return p.stateContainsGyroData; };
    const Case cases[] = {
        // Only "false" turns these off.
        {"", rtChange, true},
        {"sendNotificationOnRtImgChange=\"yes\"", rtChange, true},
        {"sendNotificationOnRtImgChange=\"false\"", rtChange, false},
        {"showDefaultImageOnStartup=\"0\"", startup, false},
        {"sendNotificationOnConfigchanged=\"\"", cfgChange, true},
        // Only "true" turns these on.
        {"respondFormated=\"yes\"", formatted, false},
        {"respondFormated=\"true\"", formatted, true},
        {"", imgChange, false},
        {"stateContainsGyroData=\"true\"", gyro, true},
    };
    for (const Case& k : cases) {
        LoadedConfig l(pcdi(k.attrs));
        EXPECT_EQ(k.get(pcdiOf(*l.cfg)), k.expected) << k.attrs;
    }
}

// Only the part after the last slash is kept. A path ending in a slash, "..", "../.." or an empty
// text leaves no name: defaultImage and realtimeImage then fall back to info1.png and info2.png,
// while ncFbImg stays empty.
TEST(PcdiSection, ImagesAreNamesWithoutDirectory) {
    struct Case {
        const char* body;
        const char* defaultImage;
        const char* realtimeImage;
        const char* ncFbImg;
    };
    const Case cases[] = {
        {"", "info1.png", "info2.png", ""},
        {"<pcdi defaultImage=\"/mnt/x/a.png\" realtimeImage=\"\" ncFbImg=\"d/nc.png\"/>", "a.png", "info2.png",
         "nc.png"},
        {"<pcdi defaultImage=\"/mnt/x/\" realtimeImage=\"..\" ncFbImg=\"../..\"/>", "info1.png", "info2.png", ""},
    };
    for (const Case& k : cases) {
        LoadedConfig l(k.body);
        const tPcdiParam p = pcdiOf(*l.cfg);
        EXPECT_EQ(p.defaultImage, k.defaultImage) << k.body;
        EXPECT_EQ(p.realtimeImage, k.realtimeImage) << k.body;
        EXPECT_EQ(p.ncFbImg, k.ncFbImg) << k.body;
    }
}

// When the pcdi element has userEnabled, that value wins, even against pcdiEna in basic. Without
// it, or without the pcdi element at all, basic's pcdiEna decides. With neither, the switch is
// off.
TEST(PcdiSection, UserSwitchFallsBackToTheBasicSection) {
    struct Case {
        const char* body;
        bool expected;
    };
    const Case cases[] = {
        {"<basic bidMig=\"true\" pcdiEna=\"true\"/><pcdi/>", true},
        {"<basic bidMig=\"true\" pcdiEna=\"true\"/>", true},
        {"<basic bidMig=\"true\" pcdiEna=\"true\"/><pcdi userEnabled=\"false\"/>", false},
        {"<basic bidMig=\"true\" pcdiEna=\"false\"/><pcdi userEnabled=\"true\"/>", true},
        {"<basic bidMig=\"true\"/><pcdi/>", false},
    };
    for (const Case& k : cases) {
        LoadedConfig l(k.body);
        EXPECT_EQ(pcdiOf(*l.cfg).userEnabled, k.expected) << k.body;
    }
}

// Every body sets ncFbTime 100 and ncFbImg p.png in the pcdi element. noConnectionFallbackTime 300
// replaces the 100, and 5000 is capped at 1200. A value that is no number gives 180 rather than
// 100, and an option without a value leaves 100. Only a fallbackImage option in group "pcdi"
// replaces the image, reduced to its name; the same option in group "system" changes nothing.
TEST(PcdiSection, LegacyOptionsOverrideTheConnectionFallback) {
    struct Case {
        const char* options;
        int ncFbTime;
        const char* ncFbImg;
    };
    const Case cases[] = {
        {"", 100, "p.png"},
        {"<optionInt name=\"noConnectionFallbackTime\" value=\"300\"/>", 300, "p.png"},
        {"<optionInt name=\"noConnectionFallbackTime\" value=\"5000\"/>", 1200, "p.png"},
        {"<optionInt name=\"noConnectionFallbackTime\" value=\"x\"/>", 180, "p.png"},
        {"<optionInt name=\"noConnectionFallbackTime\"/>", 100, "p.png"},
        {"<optionString group=\"pcdi\" name=\"fallbackImage\" value=\"/mnt/nc.png\"/>", 100, "nc.png"},
        {"<optionString group=\"system\" name=\"fallbackImage\" value=\"nc.png\"/>", 100, "p.png"},
    };
    for (const Case& k : cases) {
        const std::string body =
            std::string("<options>") + k.options + "</options><pcdi ncFbTime=\"100\" ncFbImg=\"p.png\"/>";
        LoadedConfig l(body);
        const tPcdiParam p = pcdiOf(*l.cfg);
        EXPECT_EQ(p.ncFbTime, k.ncFbTime) << body;
        EXPECT_EQ(p.ncFbImg, k.ncFbImg) << body;
    }
}

// The constructor values without a read. Some of them, such as sendNotificationOnImgChange being
// on, differ from what reading a file without the section gives.
TEST(PcdiSection, InitialValuesWithoutAFile) {
    testsupport::TempDir dir;
    pk_config c(dir.name("cfg.xml"));
    const tPcdiParam p = pcdiOf(c);
    EXPECT_EQ(p.defaultImage, "info1.png");
    EXPECT_EQ(p.realtimeImage, "info2.png");
    EXPECT_EQ(p.server, "localhost");
    EXPECT_TRUE(p.sendNotificationOnImgChange);
    EXPECT_EQ(p.sendNotificationStatus, 60u);
    EXPECT_EQ(p.ncFbTime, 180);
    EXPECT_EQ(p.fallbackDelay, 60);
}

// Every field is set to a value that differs from the file defaults, so the round trip cannot pass
// by falling back to a default.
TEST(PcdiSection, RecordSurvivesASave) {
    LoadedConfig l("");
    tPcdiParam p;
    p.defaultImage = "d.png";
    p.realtimeImage = "r.png";
    p.ncFbImg = "n.png";
    p.userEnabled = true;
    p.restartMobileOnFallback = true;
    p.sendNotificationOnConfigchanged = false;
    p.respondFormated = true;
    p.realtimeStrikesPassengerInput = true;
    p.sendNotificationOnImgChange = true;
    p.sendNotificationOnRtImgChange = false;
    p.showDefaultImageOnStartup = false;
    p.sendNotificationStatus = 3600;
    p.logDisp = 1;
    p.defaultImageFallbackTime = 30;
    p.ncFbTime = 600;
    p.server = "cust.example";
    p.port = 4711;
    p.fallbackDelay = 90;
    p.stateContainsGyroData = true;
    l.cfg->pcdi_setCfg(&p);
    // The comparison after the save expects p, so a null pointer must leave the stored record as
    // it was set.
    l.cfg->pcdi_setCfg(nullptr);
    ASSERT_TRUE(l.cfg->saveConfig_());
    EXPECT_EQ(fields(pcdiOf(*l.open())), fields(p));

    // The log switch is not kept in the file.
    tPcdiParam logging = p;
    logging.logToFile = true;
    // logToFile is kept in memory after pcdi_setCfg, but the reopened file reads it as false.
    l.cfg->pcdi_setCfg(&logging);
    EXPECT_TRUE(pcdiOf(*l.cfg).logToFile);
    ASSERT_TRUE(l.cfg->saveConfig_());
    EXPECT_FALSE(pcdiOf(*l.open()).logToFile);
}

} // namespace
