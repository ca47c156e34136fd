// The keys and power supervision inside the controller: a key pressed on
// the simulated board steps the slideshow, a sinking supply puts the sign
// into power fail and out again.
#include "controller_fixture.h"
#include "core/cfg_structs.h"
#include "core/tParam.h"
#include "pk_gpio.h"

namespace {

using controllertest::ControllerFixture;

// Each test writes its own configuration and then calls start(), so the controller reads that
// configuration.
class KeysAndPower : public ControllerFixture {
protected:
    // The sections go between the fixed device and log elements and the closing tag; the file only
    // counts if it is written before start().
    void writeConfigWith(const std::string& sections) {
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <log sysLog=\"1\" envLog=\"0\"/>\n" +
                                      sections + "</ovra>\n");
    }
    // The count is read from a fresh copy of the system state; key must be a valid index into
    // keystrokes.
    static uint32_t keystrokes(unsigned key) {
        tSystemState state;
        pk_proxy::getSystemState(&state);
        return state.keystrokes[key];
    }
    // Only the supply voltage varies; the other measurement values stay fixed.
    static void supply(uint16_t mV) { pk_proxy::updateSystemStateMeasurement(50, mV, 100, 20, 0, 0, 0); }
};

} // namespace

TEST_F(KeysAndPower, KeyPressedOnTheBoardStepsTheSlideshowAndCountsTheKeystroke) {
    writeConfigWith("  <keys>\n    <key idx=\"0\" usage=\"1\" event=\"1\" logDisp=\"0\"/>\n  </keys>\n");
    pk_proxy& proxy = start();
    EXPECT_EQ(proxy.methods()->getKeyUsageStr(static_cast<tePkUserInterface>(0)), "slideshow: next image");
    EXPECT_EQ(proxy.methods()->getKeyUsageStr(static_cast<tePkUserInterface>(8)), "none");

    tHwConfig hw;
    ASSERT_TRUE(pk_proxy::getHwCfg(&hw));
    // The key line depends on the board revision named in the hardware configuration.
    const unsigned line = pk_gpio::linesOfRevision(hw.baseRevision).key0;
    board_.setLine(line, false);  // pressed: the line is pulled low
    ASSERT_TRUE(waitForLog("keyC: key[0] pressed"));
    // The slideshow step is awaited only after the release.
    board_.setLine(line, true);
    ASSERT_TRUE(waitForLog("keyC: key[0] trigger slideshow next (current idx: 0)"));
    // A press and a release together count as one keystroke.
    EXPECT_TRUE(waitFor([] { return keystrokes(0) == 1; }));
}

TEST_F(KeysAndPower, WebTestKeyCountsAsPressed) {
    writeConfigWith("  <keys>\n    <key idx=\"9\" usage=\"8\" event=\"1\" logDisp=\"0\"/>\n  </keys>\n");
    start();
    // Key 9 is driven by its test state, not by a board line.
    pk_proxy::key_setTestState(9, true);
    ASSERT_TRUE(waitForLog("keyC: key[9] pressed"));
    pk_proxy::key_setTestState(9, false);
    EXPECT_TRUE(waitForLog("keyC: key[9] released"));
}

TEST_F(KeysAndPower, SinkingBatterySupplyEntersPowerFailAndRecovers) {
    writeConfigWith("  <powerFail ena=\"true\" activationVoltage=\"11800\"/>\n");
    start();
    tHwConfig hw;
    ASSERT_TRUE(pk_proxy::getHwCfg(&hw));
    hw.heatingType = 0;  // 12 V battery
    pk_proxy::setHwCfg(&hw, false);
    ASSERT_TRUE(waitFor([] { return pk_proxy::powerFailMode_state() == "power good"; }));

    // 11000 mV is below the 11800 mV activation voltage.
    supply(11000);
    ASSERT_TRUE(waitForLog("pwr : voltage low from beginning, initialize low voltage timeout"));
    // The manual clock jumps 121 s, so the low-voltage timeout runs out without any real waiting.
    clock_->advanceMs(121000);
    ASSERT_TRUE(waitForLog("pwr : enter_ power fail mode (sys: 11000 mV, 'low volt')"));
    ASSERT_TRUE(waitFor([] { return pk_proxy::powerFailMode_state() == "power fail (low voltage)"; }));
    tSystemState state;
    pk_proxy::getSystemState(&state);
    EXPECT_FALSE(state.powerGood);

    // 12100 mV is above the threshold, and leaving power fail needs no advance of the clock.
    supply(12100);
    ASSERT_TRUE(waitForLog("pwr : leave_ power fail mode (sys: 12100 mV)"));
    ASSERT_TRUE(waitFor([] { return pk_proxy::powerFailMode_state() == "power good"; }));
    pk_proxy::getSystemState(&state);
    EXPECT_TRUE(state.powerGood);
}

TEST_F(KeysAndPower, DeviceEventsReachPowerSupervision) {
    start();
    EXPECT_FALSE(pk_proxy::getTimeValid());
    pk_proxy::addDeviceEvent(PK_EVENT_TIME_VALID, tStringList());
    EXPECT_TRUE(waitFor([] { return pk_proxy::getTimeValid(); }));
    // Time validity is dropped at once: the check that follows does not wait.
    pk_proxy::pwrCntrl_waitForNewTime();
    EXPECT_FALSE(pk_proxy::getTimeValid());

    // A forced nap without a number naps 180 s.
    pk_proxy::addDeviceEvent(PK_EVENT_FORCE_POWER_NAP, tStringList{"soon"});
    EXPECT_TRUE(waitForLog("pwr : force power napping (180 sec)"));
}
