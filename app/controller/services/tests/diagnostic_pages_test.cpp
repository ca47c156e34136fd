// The two diagnostic pages: what is drawn where, through a recording of the
// drawing calls, one whole page against its reviewed image, and the pages
// of a real controller written into its work directory.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "controller_fixture.h"
#include "core/tDisplayUnitArray.h"
#include "diagnostic_pages.h"
#include "tImageFreetype.h"

namespace {

using controllertest::ControllerFixture;

// The host font is used for the golden image and is copied into the work directory by withFont.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
// OVRA_TEST_DATA comes from the build as the directory that holds the golden image.
const std::string kData = OVRA_TEST_DATA;

// One recorded call to text: the string, the font size and the position.
struct Drawn {
    std::string text;
    int size, x, y;
};

class RecordingCanvas : public ovra::tPageCanvas {
public:
    // Every call is appended in order, and the fixed 10 is returned whatever the text.
    int text(const tString& text, int size, int x, int y) override {
        lines.push_back({text, size, x, y});
        return 10;
    }
    // The text drawn at y; empty when none.
    std::string at(int y) const {
        // When two lines share a y, the first one drawn wins.
        for (const Drawn& d : lines)
            if (d.y == y) return d.text;
        // A row with nothing drawn and a row drawn with empty text both give "", so the case for y
        // 620 passes either way.
        return std::string();
    }
    const Drawn* find(const std::string& text) const {
        // The pointer points into lines and is only valid until lines grows again.
        for (const Drawn& d : lines)
            if (d.text == text) return &d;
        return nullptr;
    }
    std::vector<Drawn> lines;
};

ovra::tDiagnosticFacts sampleFacts() {
    ovra::tDiagnosticFacts f;
    f.time = "01.01.2026 14:20:00";
    f.deviceName = "Haltestelle Markt";
    f.kernelRelease = "4.19.94-ti-r42";
    f.baseRevision = 5;
    // 3000000001 lies above 2^31, and the expected text shows it as unsigned.
    f.serial = 3000000001u;
    f.operatingMode = "normal";
    f.currentImage = "image_id42.png";
    f.state.detectedBaseRevision = 3;
    f.state.mainsDetected = true;
    // Sensor type 2 is drawn as "VL53L0X".
    f.state.proximitySensorType = 2;
    f.state.proximityRange_mm = 812;
    f.state.proximityMinRange_mm = 40;
    f.state.proximityMaxRange_mm = 1900;
    f.state.panelTemperature[0] = 21.5;
    f.state.panelTemperature[1] = 22.25;
    // Panels 2 and 3 don't appear on the information page's ambient line, but the self-test page
    // shows panel 4 as "T4: 120.00".
    f.state.panelTemperature[2] = 120;
    f.state.panelTemperature[3] = 120;
    f.state.caseTemperature = 31;
    f.state.operatingMinutes = 5123;
    f.state.rtcSupplyGood = true;
    // The second interface has an empty hardware address.
    f.interfaces = {{"eth0", "00:11:22:33:44:55", "192.168.1.20", "255.255.255.0"},
                    {"ppp0", "", "10.64.1.2", "255.255.255.255"}};
    // Each version is drawn as first field, a dot and the second field with spaces turned into
    // underscores: "ovra main" becomes "ovra_main".
    f.versions = {{"lib.", "image", "1.5.1.119"}, {"app", "ovra main", "2.39.0"}};
    return f;
}

TEST(DiagnosticPages, SelfInformationLinesSitAtTheirRows) {
    ovra::tDiagnosticFacts f = sampleFacts();
    // showIdentity lets the serial and the interface addresses be drawn.
    f.showIdentity = true;
    RecordingCanvas c;
    ovra::drawSelfInfoPage(c, f);
    // On the information page every line uses size 20 at x 20, so only y tells the rows apart.
    for (const Drawn& d : c.lines) {
        EXPECT_EQ(20, d.size) << d.text;
        EXPECT_EQ(20, d.x) << d.text;
    }
    struct Case {
        int y;
        const char* text;
    };
    // Rows mostly step by 25, with wider gaps between groups; each interface block starts 30 below
    // the last row of the one before, so ppp0's netmask lands at 495 + 75 = 570.
    const Case cases[] = {
        {20, "Time           : 01.01.2026 14:20:00"},
        {50, "Name           : Haltestelle Markt"},
        {75, "system         : 4.19.94-ti-r42"},
        {100, "base revision  : 5[Cape_Rev0] (detected: 3)"},
        {125, "AVR comp info  : invalid"},
        {150, "230V           : detected"},
        {180, "Serial         : 3000000001"},
        {235, "operation mode : normal"},
        {260, "proxy sensor   : VL53L0X (range: 812mm, min range: 40mm, max range: 1900mm)"},
        {285, "ambient cond.  : T1: 21.50 degC, T2: 22.25 degC, Tcase: 31 degC"},
        {310, "operating time : 5123 minutes"},
        {335, "current image  : image_id42.png"},
        // Two interfaces, no USB device.
        {390, "name:         eth0"},
        {415, "hw address: 00:11:22:33:44:55"},
        {440, "address:    192.168.1.20"},
        {465, "netmask:    255.255.255.0"},
        {495, "name:         ppp0"},
        {570, "netmask:    255.255.255.255"},
        {620, ""},
        {645, "lib..image (1.5.1.119)"},
        {670, "app.ovra_main (2.39.0)"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.text, c.at(k.y)) << k.y;
}

TEST(DiagnosticPages, SerialAndAddressesOnlyForTheTestRight) {
    // sampleFacts leaves showIdentity false.
    const ovra::tDiagnosticFacts f = sampleFacts();  // showIdentity false
    RecordingCanvas c;
    ovra::drawSelfInfoPage(c, f);
    // The hidden rows are the serial at 180, eth0's hardware address and address at 415 and 440,
    // and ppp0's at 495 + 25 and 495 + 50.
    for (int y : {180, 415, 440, 520, 545}) EXPECT_EQ("", c.at(y)) << y;
    for (const Drawn& d : c.lines) {
        // Beyond the empty rows, no line anywhere may contain the serial or the eth0 address.
        EXPECT_EQ(std::string::npos, d.text.find("3000000001")) << d.text;
        EXPECT_EQ(std::string::npos, d.text.find("192.168.1.20")) << d.text;
    }
    // Everything else keeps its row.
    EXPECT_EQ("netmask:    255.255.255.0", c.at(465));
    EXPECT_EQ("lib..image (1.5.1.119)", c.at(645));
}

TEST(DiagnosticPages, UsbDevicesFollowTheInterfaces) {
    ovra::tDiagnosticFacts f = sampleFacts();
    f.interfaces.clear();
    // With no interfaces, the USB line takes row 410 and the version list moves up from 645 to
    // 460.
    f.usbDevices = {tUsbDevice(0x0403, 0x601c, "FTDI", "FT4222", "A1B2", "1-1.2")};
    RecordingCanvas c;
    ovra::drawSelfInfoPage(c, f);
    EXPECT_EQ("usb device      : v:0403, p:601c - FTDI - FT4222 (bus: 1-1.2, serial: A1B2)", c.at(410));
    EXPECT_EQ("lib..image (1.5.1.119)", c.at(460));
}

TEST(DiagnosticPages, MainsVerdictDependsOnTheDetectedRevision) {
    struct Case {
        int8_t detected;
        bool mains;
        const char* info;
        const char* test;
    };
    // A detected revision of -1 or 2 gives "not available" on both pages; 3 reports mains on both;
    // 4 reports it only on the test page; the "not detected" text keeps its leading space.
    const Case cases[] = {
        {-1, true, "not available in rev 02", "not available in rev 02"},
        {2, true, "not available in rev 02", "not available in rev 02"},
        {3, false, " not detected", " not detected"},
        {4, true, "not available in rev 02", "detected"},
        {4, false, "not available in rev 02", " not detected"},
    };
    for (const Case& k : cases) {
        ovra::tDiagnosticFacts f = sampleFacts();
        f.state.detectedBaseRevision = k.detected;
        f.state.mainsDetected = k.mains;
        RecordingCanvas info, test;
        ovra::drawSelfInfoPage(info, f);
        ovra::drawSelfTestPage(test, f);
        // The information page shows the verdict at row 150 and the test page at row 545.
        EXPECT_EQ(std::string("230V           : ") + k.info, info.at(150)) << int(k.detected);
        EXPECT_EQ(k.test, test.at(545)) << int(k.detected);
    }
}

TEST(DiagnosticPages, SelfTestVerdictsAndPositions) {
    struct Case {
        bool good;
        const char* rtc;
        const char* uart;
        const char* power;
        const char* eth;
    };
    // One flag drives all four inputs, including auxPowerFail, so true expects "active" for the
    // power row.
    const Case cases[] = {
        {true, "O.K.", "O.K.", "active", "O.K."},
        {false, "NOT WORKING !!!", "NOT WORKING !!!", "not active", "NOT WORKING !!!"},
    };
    for (const Case& k : cases) {
        ovra::tDiagnosticFacts f = sampleFacts();
        f.state.rtcSupplyGood = k.good;
        f.mobileUartWorks = k.good;
        f.state.auxPowerFail = k.good;
        f.ethernetActive = k.good;
        RecordingCanvas c;
        ovra::drawSelfTestPage(c, f);
        EXPECT_EQ(k.rtc, c.at(445));
        EXPECT_EQ(k.uart, c.at(745));
        EXPECT_EQ(k.power, c.at(845));
        EXPECT_EQ(k.eth, c.at(945));
    }
    RecordingCanvas c;
    ovra::drawSelfTestPage(c, sampleFacts());
    // The title is drawn at size 90, while labels use 30 and values sit at x 200.
    const Drawn* title = c.find("luVorn - self test");
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(90, title->size);
    EXPECT_EQ(100, title->x);
    EXPECT_EQ(110, title->y);
    const Drawn* label = c.find("RTC Spannung:");
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(30, label->size);
    EXPECT_EQ(100, label->x);
    EXPECT_EQ(410, label->y);
    struct Row {
        int y;
        const char* text;
    };
    // These values are drawn at x 200, to the right of their labels at x 100; the temperature rows
    // step by 35, and T3 is not checked.
    const Row rows[] = {{210, "5 [Cape_Rev0] (detected: 3)"}, {310, "invalid"}, {645, "3000000001"},
                        {1045, "Typ       : VL53L0X"},          {1080, "Range     : 812mm"},
                        {1255, "T1: 21.50"},                   {1290, "T2: 22.25"},
                        {1360, "T4: 120.00"},                  {1395, "TC: 31.00"}};
    for (const Row& r : rows) {
        const Drawn* d = c.find(r.text);
        ASSERT_NE(nullptr, d) << r.text;
        EXPECT_EQ(r.y, d->y) << r.text;
        EXPECT_EQ(200, d->x) << r.text;
    }
}

TEST(DiagnosticPages, NamesOfRevisionsAndSensors) {
    // Only 0 and 4 are checked as valid revisions; 6 and -1 give "invalid", as does sensor type 4.
    EXPECT_STREQ("Rev0", ovra::boardRevisionName(0));
    EXPECT_STREQ("Rev4", ovra::boardRevisionName(4));
    EXPECT_STREQ("invalid", ovra::boardRevisionName(6));
    EXPECT_STREQ("invalid", ovra::boardRevisionName(-1));
    EXPECT_STREQ("undefined", ovra::proximitySensorName(0));
    EXPECT_STREQ("VL53L1X", ovra::proximitySensorName(3));
    EXPECT_STREQ("invalid", ovra::proximitySensorName(4));
}

class FreetypeCanvas : public ovra::tPageCanvas {
public:
    explicit FreetypeCanvas(tImageFreetype& image) : image_(image) {}
    int text(const tString& text, int size, int x, int y) override {
        // The canvas passes on whatever setText returns.
        return image_.setText(text, size, x, y, true, 0xff000000u);
    }

private:
    tImageFreetype& image_;
};

// The whole self-test page against its reviewed image.
// OVRA_UPDATE_GOLDEN=1 rewrites that image.
TEST(DiagnosticPages, SelfTestPageMatchesTheReviewedImage) {
    // The page is drawn on a white 1200 by 1600 image.
    tImageFreetype image(1200, 1600);
    image.setWhite();
    ASSERT_TRUE(image.selectFont(kFont));
    FreetypeCanvas canvas(image);
    ovra::drawSelfTestPage(canvas, sampleFacts());
    const std::string golden = kData + "/self_test_golden.png";
    // With the variable set, the golden file is rewritten first, so the comparison below runs
    // against what was just drawn.
    if (std::getenv("OVRA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.savePng(golden));
    }
    tImage expected;
    ASSERT_TRUE(expected.loadPng(golden, false));
    ASSERT_EQ(1200u, expected.width());
    ASSERT_EQ(1600u, expected.height());
    // Other rasteriser versions may shade glyph edges differently.
    int differing = 0;
    // Only the low byte of each pixel is compared, and it counts as differing only when it is off
    // by more than 64.
    for (uint32_t y = 0; y < 1600; ++y)
        for (uint32_t x = 0; x < 1200; ++x)
            if (std::abs(int(image.getPixel(x, y) & 0xFF) - int(expected.getPixel(x, y) & 0xFF)) > 64) ++differing;
    // The limit is 1200 × 1600 / 1000 = 1920 differing pixels.
    EXPECT_LT(differing, 1200 * 1600 / 1000) << "pixels differing from " << golden;
}

class SelfPages : public ControllerFixture {
protected:
    // The dated copy of a self-test started now (the sign's zone is UTC).
    std::string datedCopy() const {
        // The name is worked out just before runSelfTest, so it matches the second at which the
        // test starts.
        const time_t now = static_cast<time_t>(kt::clock().wallSeconds());
        struct tm t {};
        // gmtime is used because the configured zone is UTC.
        gmtime_r(&now, &t);
        char name[64];
        // For 2026-01-01 14:20:00 this gives "/doc/2026_01_01_14_20_00_selfTest.png", with tm_year
        // + 1900 and tm_mon + 1.
        std::snprintf(name, sizeof name, "/doc/%04d_%02d_%02d_%02d_%02d_%02d_selfTest.png", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        return work_ + name;
    }
    void withFont() {
        dir_.dir("work/fonts");
        // courbd.ttf is the font name the controller looks up, as the missing-font log shows.
        std::filesystem::copy_file(kFont, work_ + "/fonts/courbd.ttf");
    }
};

TEST_F(SelfPages, SelfTestWritesThePageAndItsDatedCopyAndAnnouncesItself) {
    withFont();
    start();
    const std::string copy = datedCopy();
    const tString path = pk_proxy::runSelfTest();
    ASSERT_EQ(work_ + "/test_slfInfo.png", path);
    tDisplayUnitArray array(tString("x"));
    // Logical display -1 gives the display array whose resolution the written page must match.
    ASSERT_TRUE(pk_proxy::getDisplayArrayForLogicalDisplay_ts(&array, -1));
    tImage page;
    ASSERT_TRUE(page.loadPng(path, false));
    EXPECT_EQ(array.resolutionX(), page.width());
    EXPECT_EQ(array.resolutionY(), page.height());
    EXPECT_TRUE(tFileInfo::exists(copy.c_str())) << copy;
    EXPECT_TRUE(logged("slfT: freetype stuff took "));
    // The fixture has no sound, so the announcement only shows as a "no sound" log line.
    EXPECT_TRUE(waitForLog("prxy: no sound (speak text, id ttsOnce)"));
}

TEST_F(SelfPages, SelfInformationIsWrittenAgainOverTheLastPage) {
    withFont();
    start();
    ASSERT_EQ(work_ + "/test_slfInfo.png", pk_proxy::runSelfTest());
    // Both pages go to the same path, so a different file size shows that the second page replaced
    // the first.
    const auto first = std::filesystem::file_size(work_ + "/test_slfInfo.png");
    ASSERT_EQ(work_ + "/test_slfInfo.png", pk_proxy::printSelfInfo(false));
    EXPECT_NE(first, std::filesystem::file_size(work_ + "/test_slfInfo.png"));
    EXPECT_TRUE(logged("slfI: freetype stuff took "));
}

TEST_F(SelfPages, MissingFontIsLoggedAndNothingWritten) {
    start();
    // Without withFont, both calls return "" and write nothing.
    EXPECT_EQ("", pk_proxy::printSelfInfo(true));
    EXPECT_TRUE(logged("slfI: failed to select font " + work_ + "/fonts/courbd.ttf"));
    EXPECT_EQ("", pk_proxy::runSelfTest());
    EXPECT_TRUE(logged("slfT: failed to select font "));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/test_slfInfo.png").c_str()));
}

TEST_F(SelfPages, DatedCopyIsKeptWhenThePageCannotBeWritten) {
    withFont();
    // A directory in the page's place makes the save fail, while the dated copy is still written;
    // the failure is logged with the slfI prefix.
    dir_.dir("work/test_slfInfo.png");  // a directory where the page belongs
    start();
    const std::string copy = datedCopy();
    EXPECT_EQ("", pk_proxy::runSelfTest());
    EXPECT_TRUE(logged("slfI: failed to save info file"));
    EXPECT_TRUE(tFileInfo::exists(copy.c_str())) << copy;
}

} // namespace
