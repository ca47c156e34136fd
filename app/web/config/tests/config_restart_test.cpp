// The restart, power-fail and log sections and their actions.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "webconfig/pk_wa_configRestart.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Each test gets a fresh fake device through DeviceTest plus both action handlers, which are wired
// to the shared fake methods table. Their events, saves and config writes therefore land in
// cfgtest::device.
class ConfigRestart : public cfgtest::DeviceTest {
protected:
    pk_wa_configReboot reboot{&cfgtest::fakeMethods()};
    pk_wa_configPowerFail powerFail{&cfgtest::fakeMethods()};
};

TEST_F(ConfigRestart, RebootRaisesTheMatchingEvent) {
    struct Case {
        const char* query;
        int event;  // -1: none
        tStringList args;
    };
    // A powerDown without powerNapTime sends 180 as its one argument. Nap times of 0, -5 and 1000
    // raise nothing, and neither do an unknown reboot value or an empty query.
    const Case cases[] = {
        {"reboot=app", PK_EVENT_RESTART_PROGRAM, {}},
        {"reboot=sys", PK_EVENT_REBOOT, {"reboot by web control advised"}},
        {"reboot=soft", PK_EVENT_SOFT_EXIT, {}},
        {"reboot=powerDown", PK_EVENT_FORCE_POWER_NAP, {"180"}},
        {"reboot=powerDown&powerNapTime=42", PK_EVENT_FORCE_POWER_NAP, {"42"}},
        {"reboot=powerDown&powerNapTime=0", -1, {}},
        {"reboot=powerDown&powerNapTime=-5", -1, {}},
        {"reboot=powerDown&powerNapTime=1000", -1, {}},
        {"reboot=halt", -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The device is reset only once per test, so events are cleared for each case.
        device.events.clear();
        reboot.handleAction(c.query);
        if (c.event < 0) {
            EXPECT_TRUE(device.events.empty());
            continue;
        }
        // The ASSERT ends this case before events[0] is read when the count is wrong.
        ASSERT_EQ(device.events.size(), 1u);
        EXPECT_EQ(device.events[0].first, c.event);
        EXPECT_EQ(device.events[0].second, c.args);
    }
    // No reboot kind, valid or refused, causes a config save.
    EXPECT_TRUE(device.saves.empty());
}

TEST_F(ConfigRestart, PowerFailStoresWhatWasSent) {
    // Two frames, so that dua0 and dua1 each address one frame's image drop-down.
    device.frames = {"left", "right"};
    device.fallback.powerFailImages = {"a.png", "b.png"};
    // c.png is in the fake's image list. The empty dua1 is stored as an empty name rather than
    // refused.
    powerFail.handleAction("pwrFailEna=on&pwrFailSleepLowVoltEna=on&pfAv=11500&dua0=c.png&dua1=");
    EXPECT_TRUE(device.fallback.powerFailEna);
    EXPECT_TRUE(device.globalBools[CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE]);
    EXPECT_EQ(device.fallback.activationVoltage, 11500u);
    EXPECT_EQ(device.fallback.powerFailImages, tStringList({"c.png", ""}));
    EXPECT_EQ(device.saves, tStringList({"pwr fail cfg"}));
}

TEST_F(ConfigRestart, UncheckedPowerFailKeepsItsImagesAndVoltage) {
    device.frames = {"left", "right"};
    device.fallback.powerFailEna = true;
    device.fallback.powerFailImages = {"a.png", "b.png"};
    device.fallback.activationVoltage = 11700;
    // Disabled drop-downs and a mains sign's missing slider send nothing.
    powerFail.handleAction("");
    // The enable flag turns off because its box is absent. Images and voltage are kept because
    // their fields are absent too.
    EXPECT_FALSE(device.fallback.powerFailEna);
    EXPECT_EQ(device.fallback.powerFailImages, tStringList({"a.png", "b.png"}));
    EXPECT_EQ(device.fallback.activationVoltage, 11700u);
}

TEST_F(ConfigRestart, PowerFailRefusesUnknownImagesAndVoltages) {
    device.frames = {"left"};
    device.fallback.powerFailImages = {"a.png"};
    // All three fields are refused. The images stay as they were, and the voltage keeps the fresh
    // record's starting value. The footer gets exactly two messages: one for the image and one for
    // the voltage.
    powerFail.handleAction("dua0=..%2Fcfg.xml&pfAv=30000&dua7=b.png");
    EXPECT_EQ(device.fallback.powerFailImages, tStringList({"a.png"}));
    EXPECT_EQ(device.fallback.activationVoltage, 11800u);
    EXPECT_EQ(device.footer, tStringList({"power fail: unknown image ignored",
                                          "power fail: activation voltage out of range"}));
}

TEST_F(ConfigRestart, VoltageRowOnlyOnBatterySigns) {
    device.frames = {"left"};
    // Only heatingType 0 gets the pfAv voltage row; the type is printed when a case fails.
    for (int type : {0, 1, 2}) {
        device.hw.heatingType = type;
        EXPECT_EQ(has(frame().powerFailOptions(viewer()), "name=\"pfAv\""), type == 0) << type;
    }
    // Even with a single frame, the section carries dua0 and the drop-down class.
    const tString section = frame().powerFailOptions(viewer());
    EXPECT_TRUE(has(section, "name=\"dua0\""));
    EXPECT_TRUE(has(section, "clsCfgPfFbDd"));
}

TEST_F(ConfigRestart, RestartOffersPowerDownFor180Seconds) {
    const tString section = frame().rebootOptions(viewer());
    EXPECT_TRUE(has(section, "<form action=\"/reboot.act\""));
    // The nap field is prefilled with 180, the same value the action uses when powerNapTime is
    // missing.
    EXPECT_TRUE(has(section, "name=\"powerNapTime\" type=\"text\" value=\"180\""));
}

TEST_F(ConfigRestart, LogSectionSendsTheCfgLogObject) {
    device.log.fileSize = 1234;
    device.log.envLog = false;
    const tString section = frame().getLogConfig(viewer());
    EXPECT_TRUE(has(section, "value=\"1234\""));
    EXPECT_TRUE(has(section, "comm_action( 'cfgLog', { task: 'save',"));
    // Each key must appear after a space and before ": ", as a property of the object passed to
    // comm_action.
    for (const char* key : {"cfgLogFileSize", "cfgLogFileCnt", "cfgLogIntSlow", "cfgLogIntFast", "cfgLogSysEna",
                            "cfgLogEnvEna"})
        EXPECT_TRUE(has(section, tString(" ") + key + ": ")) << key;
    EXPECT_TRUE(has(section, "name=\"cfgLogSysEna\" type=\"checkbox\" checked"));
    // With envLog false its box is rendered unchecked.
    EXPECT_FALSE(has(section, "name=\"cfgLogEnvEna\" type=\"checkbox\" checked"));
}

} // namespace
