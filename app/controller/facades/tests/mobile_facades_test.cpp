// The mobile modem as the controller owns it: its thread started, the
// requests of device events 18 and 31 carried out on it, the settings it is
// handed and the modem supply.
#include "controller_fixture.h"
#include "core/tParam.h"

namespace {

using controllertest::ControllerFixture;

class MobileFacades : public ControllerFixture {
protected:
    MobileFacades() { start(); }
};

TEST_F(MobileFacades, RequestsOfDeviceEventsRunOnTheModemThread) {
    // No modem fitted in the test configuration: the machine stays off.
    ASSERT_TRUE(waitForLog("umts: stopped -> deactivated"));
    // The line is written as the machine moves; the state follows.
    EXPECT_TRUE(waitFor([] { return pk_proxy::mobile_state() == "deactivated"; })) << pk_proxy::mobile_state();
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_STOP_MOBILE, {"modem test"}));
    EXPECT_TRUE(waitForLog("umts: deactivated -> stopped (reason: modem test)"));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_PAUSE_MOBILE, {"1"}));
    EXPECT_TRUE(waitForLog("prxy: event: set mobile pause: true"));
    EXPECT_TRUE(waitForLog("-> pause (reason: pause activated)"));
    tString answer;
    EXPECT_FALSE(pk_proxy::mobile_atCmd(&answer, "ati"));
    EXPECT_EQ(answer, "not idle");
}

TEST_F(MobileFacades, SettingsCarryTheDialFileBelowTheRootAndTheSupplyIsABoardLine) {
    tMobileConfig m;
    proxy_->methods()->getMobileConfig(&m);
    EXPECT_NE(m.mobileCfgFile.find("/etc/wvdial.conf"), tString::npos);
    EXPECT_NE(m.mobileCfgFile, "/etc/wvdial.conf");  // below the test's root prefix
    ASSERT_TRUE(proxy_->methods()->enableMobileDevice(true));
    EXPECT_TRUE(pk_proxy::get_enableMobileDevice());
    ASSERT_TRUE(proxy_->methods()->enableMobileDevice(false));
    EXPECT_FALSE(pk_proxy::get_enableMobileDevice());
}

} // namespace
