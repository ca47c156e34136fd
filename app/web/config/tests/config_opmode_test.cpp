// The operation mode and image-update parameter sections and actions.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "webconfig/pk_wa_configOpMode.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Both actions share one set of calls, and the fixture builds a fresh set for each test.
class ConfigOpMode : public cfgtest::DeviceTest {
protected:
    webconfig::tConfigPageCalls calls = cfgtest::fakeCalls();
    pk_wa_configOperationMode opMode{&cfgtest::fakeMethods(), calls};
    pk_wa_configUpdateParameter update{&cfgtest::fakeMethods(), calls};
};

// An unknown mode name or a missing opMode gives normal. Every submit still saves, which makes six
// saves for six cases.
TEST_F(ConfigOpMode, ModeByName) {
    const std::pair<const char*, tePkDeviceOperationMode> cases[] = {
        {"opMode=dpi", PK_OPMODE_DPI},         {"opMode=slideshow", PK_OPMODE_SLIDESHOW},
        {"opMode=dynamic", PK_OPMODE_DYNAMIC}, {"opMode=normal", PK_OPMODE_NORMAL},
        {"opMode=turbo", PK_OPMODE_NORMAL},    {"heatMode=update", PK_OPMODE_NORMAL},
    };
    for (const auto& c : cases) {
        // Resetting to dynamic before each case makes a result of normal visible as a change.
        device.opMode = PK_OPMODE_DYNAMIC;
        opMode.handleAction(c.first);
        EXPECT_EQ(device.opMode, c.second) << c.first;
    }
    EXPECT_EQ(device.saves.size(), 6u);
    EXPECT_EQ(device.saves[0], "op mode cfg");
}

TEST_F(ConfigOpMode, HeatingFrameAndInterval) {
    // heatMode=permanent sets permanent heating and heatMode=update clears it. The frame index
    // goes to a global int.
    opMode.handleAction("opMode=slideshow&heatMode=permanent&slideInterval=30&drpDwnFrameSelection=2");
    EXPECT_TRUE(device.update.permanentHeating);
    EXPECT_EQ(device.slideInterval, 30);
    EXPECT_EQ(device.globalInts[CFG_INT_SLIDESHOW_FRAME], 2);
    opMode.handleAction("opMode=slideshow&heatMode=update");
    EXPECT_FALSE(device.update.permanentHeating);
    EXPECT_EQ(device.slideInterval, 30);  // a missing field keeps it
}

// The bounds are 5 to 999 seconds, and text is refused as well. A refused value keeps 10 and
// leaves the range message in the footer, while 5 is accepted.
TEST_F(ConfigOpMode, SlideIntervalOutsideItsBoundsIsRefused) {
    for (const char* value : {"4", "0", "-5", "1000", "70000", "ten"}) {
        device.slideInterval = 10;
        opMode.handleAction((tString("opMode=slideshow&slideInterval=") + value).c_str());
        EXPECT_EQ(device.slideInterval, 10) << value;
        EXPECT_EQ(device.footer.back(), "slide interval out of range (5 .. 999 s)");
    }
    opMode.handleAction("opMode=slideshow&slideInterval=5");
    EXPECT_EQ(device.slideInterval, 5);
}

TEST_F(ConfigOpMode, UpdateTemperaturesStayInTheirBounds) {
    // Temperatures are clamped to ±25, so -30 gives -25 and 40 gives 25. The daily update time is
    // stored in seconds: 4·3600 + 15·60 = 15300.
    update.handleAction("tempMinUpdate=-30&tempUpdate=40&tempBalancing=7&cfgHourupdTim=4&cfgMinuteupdTim=15");
    EXPECT_EQ(device.update.minTemp, -25);
    EXPECT_EQ(device.update.updateTemp, 25);
    EXPECT_EQ(device.update.balanceTime, 7);
    EXPECT_EQ(device.dailyUpdate, 4u * 3600 + 15 * 60);
    // Beyond eight bits the value does not wrap around.
    update.handleAction("tempMinUpdate=200&tempUpdate=-300&tempBalancing=999");
    // 200 gives 25, -300 gives -25 and 999 gives 255. Each submit saves once.
    EXPECT_EQ(device.update.minTemp, 25);
    EXPECT_EQ(device.update.updateTemp, -25);
    EXPECT_EQ(device.update.balanceTime, 255);
    EXPECT_EQ(device.saves, tStringList({"update cfg", "update cfg"}));
}

TEST_F(ConfigOpMode, UnchangedOrMissingUpdateTimeKeepsItsMinutes) {
    // 07:03 shows as 07:00; sending that back keeps 07:03.
    update.handleAction("cfgHourupdTim=7&cfgMinuteupdTim=0");
    EXPECT_EQ(device.dailyUpdate, 7u * 3600 + 3 * 60);
    update.handleAction("cfgMinuteupdTim=30");
    // A minute sent without an hour changes nothing.
    EXPECT_EQ(device.dailyUpdate, 7u * 3600 + 3 * 60);
    update.handleAction("cfgHourupdTim=7&cfgMinuteupdTim=5");
    EXPECT_EQ(device.dailyUpdate, 7u * 3600 + 5 * 60);
}

// Option values count frames from 1, so value 2 is "right". The interval field shows the device's
// 10.
TEST_F(ConfigOpMode, SectionsShowTheStoredValues) {
    device.opMode = PK_OPMODE_DYNAMIC;
    device.frames = {"left", "right"};
    device.globalInts[CFG_INT_SLIDESHOW_FRAME] = 2;
    const tString mode = frame().operatingModeOptions(viewer());
    EXPECT_TRUE(has(mode, "name=\"opMode\" value=\"dynamic\" type=\"radio\" checked"));
    EXPECT_TRUE(has(mode, "name=\"slideInterval\" type=\"text\" value=\"10\""));
    EXPECT_TRUE(has(mode, "<option value=\"2\" selected=\"selected\">right</option>"));
    const tString params = frame().updateParamTable(viewer());
    EXPECT_TRUE(has(params, "name=\"cfgHourupdTim\""));
    EXPECT_TRUE(has(params, "<form action=\"/config/updateParam.act\">"));
}

} // namespace
