// The auxiliary controller as the controller owns it: created at the start
// with its thread, reached by the device events, asked about its fuses and
// deleted at the end.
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

} // namespace
