// The controller's duties in the running program on the simulated board:
// the end of a power nap through the auxiliary module and the supplies its
// shutdown switches off, the tick's first and per-minute steps, the main
// loop's debug switch and the customer device interface following a new
// operation mode.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "demo_workdir.h"
#include "read_and_wait.h"
#include "testsupport/time_scale.h"
#include "tImage.h"
#include "web_sign.h"

namespace {

using e2e::countOf;
using e2e::fileText;
using testsupport::waitUntil;

constexpr int kStartMs = 30000;
constexpr int kStateMs = 60000;
// A minute of the tick and a loaded machine's margin.
constexpr int kMinuteMs = 150000;
constexpr int kStopMs = 30000;

const e2e::SignUser kTech{"tech", 2, 16777215, "tech-Pass1"};
const char* const kNoLink = "<device timezone=\"UTC\"/><serverConnection server=\"127.0.0.1\" ena=\"false\"/>";

class ControllerDuties : public e2e::WebSign {
protected:
    std::vector<std::string> panels() {
        return {"OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33", "OVRA_SIM_EPDC_OUT=" + dir_.dir("panels")};
    }
};

// A power nap asked for on the web ends in the shutdown once the module has
// taken the wake-up order: the e-paper controllers are switched off and
// main powers the board down.  Without the module nobody takes the order
// and the program goes on.
TEST_F(ControllerDuties, PowerNapShutsDownThroughTheModule) {
    const bool auxCases[] = {true, false};
    for (const bool aux : auxCases) {
        SCOPED_TRACE(aux ? "with module" : "without");
        seed(kNoLink, {kTech});
        ASSERT_TRUE(ovra::writePanelFiles(work_));
        ASSERT_TRUE(ovra::writeHardwareDescription(work_));
        std::vector<std::string> env = panels();
        if (aux) env.push_back("OVRA_SIM_AUX=1");
        ASSERT_NO_FATAL_FAILURE(start(env));
        if (aux) {
            ASSERT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();
        }
        const std::string tech = sessionOf("tech");
        ASSERT_FALSE(tech.empty());

        EXPECT_EQ(web_.get("/reboot.act?reboot=powerDown&powerNapTime=60", {"-b", tech}).status, 302);
        ASSERT_TRUE(ovra_->waitForOutput("prxy: finally goto sleep (time related)", kStateMs)) << output();
        if (aux) {
            ASSERT_NO_FATAL_FAILURE(endsCleanly(kStateMs));
            const std::string out = output();
            const size_t shutdown = out.find("prxy: shutdown system now");
            const size_t epdc = out.find("prxy: deactivated epdc");
            ASSERT_NE(shutdown, std::string::npos) << out;
            ASSERT_NE(epdc, std::string::npos) << out;
            EXPECT_LT(shutdown, epdc);
            EXPECT_NE(out.find("main: soft off requested (shutdown: true)"), std::string::npos) << out;
            EXPECT_NE(out.find("main: simulated board: shutdown"), std::string::npos) << out;
            EXPECT_EQ(out.find("not built"), std::string::npos) << out;
        } else {
            // The order goes nowhere: the program still answers.
            EXPECT_EQ(web_.get("/ajaxLuVorn", {"-b", tech, "--data", "{\"action\":\"ftrComm\"}"}).status, 200);
            EXPECT_EQ(output().find("prxy: shutdown system now"), std::string::npos) << output();
            ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
        }
        ovra_.reset();
    }
}

// A shutdown powers the panels' controllers and the modem down before the
// program ends: the simulated board sees both supplies driven off between
// the shutdown's start and main's end.  The modem is powered beforehand.
TEST_F(ControllerDuties, ShutdownSwitchesThePanelSupplyAndTheModemOff) {
    seed(std::string(kNoLink) +
             "<basic bidMig=\"true\" mobileEna=\"true\"/><mobileCommunication pin=\"1234\">"
             "<smsControl userEnabled=\"true\"/></mobileCommunication>",
         {kTech});
    ASSERT_TRUE(ovra::writePanelFiles(work_));
    ASSERT_TRUE(ovra::writeHardwareDescription(work_));
    std::vector<std::string> env = panels();
    env.insert(env.end(), {"OVRA_SIM_AUX=1", "OVRA_SIM_MODEM=1"});
    ASSERT_NO_FATAL_FAILURE(start(env));
    ASSERT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();
    // The modem control powers the modem 15 s after the start.
    ASSERT_TRUE(ovra_->waitForOutput("main: simulated board: modem supply on", kMinuteMs)) << output();
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());

    EXPECT_EQ(web_.get("/reboot.act?reboot=powerDown&powerNapTime=60", {"-b", tech}).status, 302);
    ASSERT_NO_FATAL_FAILURE(endsCleanly(kMinuteMs));
    const std::string out = output();
    const size_t begin = out.find("prxy: shutdown system now");
    const size_t end = out.find("main: soft off requested (shutdown: true)");
    ASSERT_NE(begin, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
    const std::string shutdown = out.substr(begin, end - begin);
    EXPECT_NE(shutdown.find("main: simulated board: e-paper supply off"), std::string::npos) << shutdown;
    EXPECT_NE(shutdown.find("main: simulated board: modem supply off"), std::string::npos) << shutdown;
    EXPECT_EQ(shutdown.find("main: simulated board: modem supply on"), std::string::npos) << shutdown;
    EXPECT_NE(out.find("main: simulated board: shutdown", end), std::string::npos) << out;
}

// The tick's first pass starts the panel demonstration when its option is
// set; every minute it drops the records of images that are gone and sends
// changed radio settings to the module; with "-debug" main switches the
// module's debug mode on 15 s after the start.
TEST_F(ControllerDuties, TickAndMainLoopDuties) {
    seed(std::string(kNoLink) + "<options><optionBool name=\"testDemoKq\" value=\"true\"/></options>", {kTech});
    ASSERT_TRUE(ovra::writePanelFiles(work_));
    ASSERT_TRUE(ovra::writeHardwareDescription(work_));
    tImage png;
    png.init(64, 64, 3);
    png.setWhite();
    ASSERT_TRUE(png.savePng(work_ + "/gone.png"));
    const std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imageInfo>\n"
                             "  <image name=\"gone.png\" id=\"0\" checksum=\"\" slideshow=\"false\" "
                             "removeOnPcdiFallback=\"false\" removeTtsOnPcdiFallback=\"false\"/>\n</imageInfo>\n";
    std::ofstream(work_ + "/fileInfo.xml") << info;

    std::vector<std::string> env = panels();
    env.push_back("OVRA_SIM_AUX=1");
    env.push_back("OVRA_WEB_PORTS=" + webPorts_);
    env.insert(env.begin(), {"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1"});
    ovra_ = std::make_unique<e2e::OvraProcess>(std::vector<std::string>{"-path" + work_, "-debug"}, env,
                                               dir_.name("duties.txt"));
    ASSERT_TRUE(ovra_->started());
    ASSERT_TRUE(ovra_->waitForOutput("main: app.inited", kStartMs)) << output();
    EXPECT_TRUE(ovra_->waitForOutput("kq demo: init", kStateMs)) << output();
    EXPECT_TRUE(ovra_->waitForOutput("activate debug mode", kStateMs)) << output();
    EXPECT_TRUE(ovra_->waitForOutput("prxy: activate proxy debug mode (true)", kStateMs)) << output();
    EXPECT_EQ(countOf(output(), "activate debug mode\n") + countOf(output(), "activate debug mode\r"), 1u);

    // A radio setting stored on the configuration page reaches the module
    // with the next minute, as does the loss of an image.
    ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... o.k.", kStartMs)) << output();
    ASSERT_TRUE(ovra_->waitForOutput("axx : notify 'on ready'", kStartMs)) << output();
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());
    EXPECT_EQ(web_.get("/config/luRadio.act?cfgLuRadioScanTime=1234", {"-b", tech}).status, 302);
    std::remove((work_ + "/gone.png").c_str());
    EXPECT_TRUE(ovra_->waitForOutput("prxy: aux cntrl settings changed, update them", kMinuteMs)) << output();
    EXPECT_TRUE(waitUntil([&] { return fileText(work_ + "/fileInfo.xml").find("gone.png") == std::string::npos; },
                          kMinuteMs))
        << fileText(work_ + "/fileInfo.xml");
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
}

// A new operation mode on the configuration page sets the customer device
// interface up again.
TEST_F(ControllerDuties, NewOperationModeReinitialisesTheCustomerInterface) {
    seed(std::string(kNoLink) + "<basic pcdiEna=\"true\"/><pcdi userEnabled=\"false\" server=\"127.0.0.1\"/>",
         {kTech});
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string tech = sessionOf("tech");
    ASSERT_FALSE(tech.empty());
    ASSERT_TRUE(ovra_->waitForOutput("prxy: start ... o.k.", kStartMs)) << output();
    EXPECT_EQ(countOf(output(), "prxy: init pcdi"), 1u);
    EXPECT_EQ(web_.get("/config/opMode.act?opMode=slideshow&slideInterval=10", {"-b", tech}).status, 302);
    EXPECT_TRUE(waitUntil([&] { return countOf(output(), "prxy: init pcdi") == 2; }, kStateMs)) << output();
    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
}

} // namespace
