// The auxiliary radio module and the modem of the simulated board in the
// running program: the program finds both by usage through its hardware
// description and the USB listing below the root prefix; the auxiliary
// controller opens the module's line and reads its firmware versions, and
// the modem unlocks its SIM, finds the network and stays in service for
// SMS control without a data link.
#include <gtest/gtest.h>

#include "demo_workdir.h"
#include "modemsim/at_responder.h"
#include "web_sign.h"

namespace {

constexpr int kStartMs = 30000;
// The modem control waits 15 s before it first powers the modem.
constexpr int kModemMs = 120000;
constexpr int kStopMs = 30000;

class SimulatedDevices : public e2e::WebSign {};

TEST_F(SimulatedDevices, AuxControllerComesUpAndTheModemUnlocksItsSim) {
    seed("<device timezone=\"UTC\"/><basic bidMig=\"true\" mobileEna=\"true\"/><mobileCommunication pin=\"" +
             modemsim::ModemScript().pin + "\"><smsControl userEnabled=\"true\"/></mobileCommunication>",
         {{"viewer", 1, 1, "viewer-Pass1"}});
    ASSERT_TRUE(ovra::writeHardwareDescription(work_));
    ASSERT_NO_FATAL_FAILURE(start({"OVRA_SIM_AUX=1", "OVRA_SIM_MODEM=1"}));

    EXPECT_TRUE(
        ovra_->waitForOutput("ax5 : rf_com_init (dev: " + root_ + "/dev/ttyUSB0, master: yes, result: 1)", kStartMs))
        << output();
    EXPECT_TRUE(ovra_->waitForOutput("ax5 : rf_com_init successful", kStartMs)) << output();
    EXPECT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();
    const std::string viewer = sessionOf("viewer");
    ASSERT_FALSE(viewer.empty());
    const e2e::WebAnswer info = web_.get("/info.html", {"-b", viewer});
    EXPECT_NE(info.body.find("<td>aux.</td><td>luRadio</td><td>boot: (0), app: luRadio v1.26.3(1)</td>"),
              std::string::npos)
        << info.body;

    EXPECT_TRUE(ovra_->waitForOutput("umts: usb devices are available (auto, data: '" + root_ +
                                         "/dev/ttyUSB1', control: '" + root_ + "/dev/ttyUSB2'",
                                     kModemMs))
        << output();
    EXPECT_TRUE(ovra_->waitForOutput("umts: pin set successfully", kModemMs)) << output();
    EXPECT_TRUE(ovra_->waitForOutput("umts: start daemon -> idle (reason: no data connection required)", kModemMs))
        << output();

    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
    EXPECT_EQ(output().find("ovra: simulated aux module:"), std::string::npos) << "protocol violations";
    EXPECT_EQ(output().find("ovra: OVRA_SIM_"), std::string::npos) << "a simulated device was not placed";
}

} // namespace
