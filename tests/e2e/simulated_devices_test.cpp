// The auxiliary radio module and the modem of the simulated board in the
// running program: the program finds both by usage through its hardware
// description and the USB listing below the root prefix; the auxiliary
// controller opens the module's line and reads its firmware versions, and
// the modem unlocks its SIM, finds the network and stays in service for
// SMS control without a data link.
#include <gtest/gtest.h>

#include <csignal>

#include "demo_workdir.h"
#include "kt/tString.h"
#include "modemsim/at_responder.h"
#include "ovra_process.h"
#include "testsupport/temp_dir.h"
#include "web_client.h"

namespace {

constexpr int kStartMs = 30000;
// The modem control waits 15 s before it first powers the modem.
constexpr int kModemMs = 120000;
constexpr int kStopMs = 30000;

TEST(SimulatedDevices, AuxControllerComesUpAndTheModemUnlocksItsSim) {
    testsupport::TempDir dir;
    const std::string work = dir.dir("work"), root = dir.dir("root");
    dir.dir("root/tmp");
    dir.file("work/cfg.xml",
             "<?xml version=\"1.0\"?><ovra><device timezone=\"UTC\"/>"
             "<basic bidMig=\"true\" mobileEna=\"true\"/><mobileCommunication pin=\"" +
                 modemsim::ModemScript().pin +
                 "\"><smsControl userEnabled=\"true\"/></mobileCommunication><users>"
                 "<user name=\"viewer\" role=\"1\" rights=\"1\" pwMatchRules=\"true\" passphraseCipher=\"" +
                 tString("viewer-Pass1").sha1() + "\"/></users></ovra>");
    ASSERT_TRUE(ovra::writeHardwareDescription(work));
    const int port = e2e::freePort();

    e2e::OvraProcess ovra({"-path" + work},
                          {"OVRA_ROOT=" + root, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1", "OVRA_SIM_AUX=1",
                           "OVRA_SIM_MODEM=1", "OVRA_WEB_PORTS=" + std::to_string(port)},
                          dir.name("out.txt"));
    ASSERT_TRUE(ovra.started());

    EXPECT_TRUE(ovra.waitForOutput("ax5 : rf_com_init (dev: " + root + "/dev/ttyUSB0, master: yes, result: 1)", kStartMs))
        << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("ax5 : rf_com_init successful", kStartMs)) << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("axx : notify 'on ready'", kStartMs)) << ovra.output();
    ASSERT_TRUE(ovra.waitForOutput("web : start web server ... o.k.", kStartMs)) << ovra.output();
    const e2e::WebClient web(port, work);
    const std::string viewer = web.login("viewer", "viewer-Pass1");
    ASSERT_FALSE(viewer.empty()) << ovra.output();
    const e2e::WebAnswer info = web.get("/info.html", {"-b", viewer});
    EXPECT_NE(info.body.find("<td>aux.</td><td>luRadio</td><td>boot: (0), app: luRadio v1.26.3(1)</td>"),
              std::string::npos)
        << info.body;

    EXPECT_TRUE(ovra.waitForOutput("umts: usb devices are available (auto, data: '" + root + "/dev/ttyUSB1', control: '" +
                                       root + "/dev/ttyUSB2'",
                                   kModemMs))
        << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("umts: pin set successfully", kModemMs)) << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("umts: start daemon -> idle (reason: no data connection required)", kModemMs))
        << ovra.output();

    ovra.signal(SIGTERM);
    const int status = ovra.waitForExit(kStopMs);
    ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(ovra.output().find("ovra: simulated aux module:"), std::string::npos) << "protocol violations";
    EXPECT_EQ(ovra.output().find("ovra: OVRA_SIM_"), std::string::npos) << "a simulated device was not placed";
}

} // namespace
