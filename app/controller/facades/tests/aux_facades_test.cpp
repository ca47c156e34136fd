// The auxiliary controller as the controller owns it: created at the start
// with its thread, reached by the device events, asked about its fuses and
// deleted at the end.
#include "aux/pk_auxCntrl.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerFixture;

class AuxFacades : public ControllerFixture {
protected:
    AuxFacades() { start(); }
};

TEST_F(AuxFacades, TheModuleIsSoughtAndTheEventsReachIt) {
    EXPECT_TRUE(waitForLog("axx : start"));
    // No luRadio device on the board of the test: the port stays closed.
    EXPECT_TRUE(waitForLog("ax5 : no device determined, cannot connect"));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_AUX_DEBUG_MODE, {"1"}));
    EXPECT_TRUE(waitForLog("prxy: activate proxy debug mode (true)"));
    // Timed illumination needs a module that can do it.
    EXPECT_FALSE(proxy_->methods()->illumination_activate(30));
    EXPECT_TRUE(waitForLog("ax5 : set timed illuminatoin not supported"));
    uint32_t word = 1;
    EXPECT_FALSE(pk_proxy::fusesValid(&word));
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(waitForLog("prxy: fuses invalid (0x00000000)"));
    proxy_.reset();
    EXPECT_TRUE(logged("prxy: deleted.auxCntrl"));
}

TEST_F(AuxFacades, FooterVersionsAndSettingsReachTheModulesSide) {
    // No word reported yet: nothing to warn about; a wrong one warns (the
    // footer asks every second, so only the callback journals it).
    EXPECT_EQ(pk_proxy::fuseNote(), "");
    EXPECT_FALSE(pk_proxy::auxCntrl_onNotifyFuseConfig(0x12345678u));
    EXPECT_EQ(pk_proxy::fuseNote(), "invalid fuse configuration");
    EXPECT_TRUE(pk_proxy::auxCntrl_onNotifyFuseConfig(0xFFD9FFFFu));
    EXPECT_EQ(pk_proxy::fuseNote(), "");

    bool row = false;
    for (const auto& r : pk_proxy::versionInformation(false))
        if (r.category == "aux." && r.component == "luRadio") row = r.version.startsWith("boot: ");
    EXPECT_TRUE(row);

    tAuxControl cfg;
    proxy_->methods()->auxCntrl_getCfg(&cfg);
    cfg.traceLevel = 3;
    cfg.panId = 4711;
    proxy_->methods()->auxCntrl_setCfg(&cfg);
    tAuxControl back;
    proxy_->methods()->auxCntrl_getCfg(&back);
    EXPECT_EQ(back.panId, 4711);
    EXPECT_TRUE(waitForLog("ax5 : refreshSettings"));

    // Without a module: no radio network, and the bus test answers false.
    EXPECT_EQ(pk_proxy::luRadio_getOwnWirelessInterfaceAddress(), 0u);
    tRfInterface peer;
    EXPECT_FALSE(pk_proxy::luRadio_getConnectedInterface(0, &peer));
    EXPECT_FALSE(pk_proxy::auxCntrl_test_i2c(0x40));
    EXPECT_TRUE(waitForLog("ax5 : testI2c"));

    // Without a module the clock goes to the host only.
    pk_proxy::time_setFromExternalSource(2031, 5, 6, 7, 8, 9, "test");
    EXPECT_TRUE(waitForLog("prxy: set time from external source to aux FAILED (from test)"));
}

} // namespace
