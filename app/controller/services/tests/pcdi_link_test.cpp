// The customer device interface in the controller: created by its two
// switches, what a customer system may reach through a real controller, and
// what the controller tells it.
#include <string>

#include "controller_fixture.h"
#include "fake_customer_system.h"
#include "json/tJson.h"
#include "kt/tFile.h"
#include "pcdi/pk_customerDeviceInterface.h"

namespace {

using controllertest::ControllerFixture;

// A grey picture of one pixel, 67 bytes.
constexpr const char* kOnePixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGP4DwABAQEAsTj2FAAAAABJRU5ErkJggg==";

class PcdiInController : public ControllerFixture {
protected:
    // No no-connection fall-back: it would close the link at the first pass.
    void configure(bool basicSwitch, bool userEnabled) {
        dir_.file("work/cfg.xml",
                  std::string("<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                              "  <log sysLog=\"1\" envLog=\"0\"/>\n  <basic bidMig=\"true\" pcdiEna=\"") +
                      (basicSwitch ? "true" : "false") + "\"/>\n  <pcdi userEnabled=\"" +
                      (userEnabled ? "true" : "false") + "\" ncFbTime=\"0\" server=\"127.0.0.1\" port=\"" +
                      std::to_string(customer_.port()) + "\"/>\n</ovra>\n");
    }
    // Lets the interface's wait before connecting pass and waits for the connection.
    bool connect() {
        if (!waitForLog("pcdi: state: 'init' -> 'connecting'")) {
            clock_->advanceMs(11000);
            if (!waitFor([&] { return logged("pcdi: state: 'init' -> 'connecting'"); })) return false;
        }
        return customer_.waitConnected(20000) && waitFor([] { return pk_proxy::pcdi_connected(); });
    }

    // Raises the event, then waits until the controller thread is past it.
    void raiseAndWait(tePkEvent code, const tStringList& args) {
        ASSERT_TRUE(pk_proxy::addDeviceEvent(code, args));
        const std::string marker = "marker " + std::to_string(++markers_);
        ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_LOG_TEXT, tStringList{marker}));
        ASSERT_TRUE(waitForLog(marker));
    }

    FakeCustomerSystem customer_;
    int markers_ = 0;
};

TEST_F(PcdiInController, BothSwitchesCreateItAndEitherDeletesIt) {
    configure(true, false);
    start();
    EXPECT_TRUE(logged("prxy: init pcdi"));
    EXPECT_FALSE(logged("prxy: start pcdi"));

    tPcdiParam pcdi;
    pk_proxy::pcdi_getCfg(&pcdi);
    pcdi.userEnabled = true;
    pk_proxy::pcdi_setCfg(&pcdi);
    proxy_->pcdi_init();
    EXPECT_TRUE(waitForLog("prxy: start pcdi"));

    pcdi.userEnabled = false;
    pk_proxy::pcdi_setCfg(&pcdi);
    proxy_->pcdi_init();
    EXPECT_TRUE(waitForLog("prxy: delete pcdi"));
    EXPECT_FALSE(pk_proxy::pcdi_connected());
}

TEST_F(PcdiInController, TheCustomerSystemCannotReadOrReplaceTheConfiguration) {
    configure(true, true);
    start();
    clock_->advanceMs(11000);
    ASSERT_TRUE(connect());
    const std::string cfg = work_ + "/cfg.xml";
    const tString before = tFileInfo::sha1(cfg.c_str());

    ASSERT_TRUE(customer_.push(R"({"action":"getFile","type":"request","id":"g","name":"cfg.xml"})"
                               R"({"action":"sendFile","type":"request","id":"s","name":"cfg.xml","method":"base64",)"
                               R"("content":"PG92cmEvPg=="})"
                               R"({"action":"sendImage","type":"request","id":"i","name":"info9.png","method":"base64",)"
                               R"("content":")" + std::string(kOnePixelPng) + R"("})"));
    tJson answer;
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"g")", &answer, 20000));
    EXPECT_EQ(answer.getString("content"), "");
    EXPECT_EQ(answer.getInt("errorCode"), 3);
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"s")", &answer, 20000));
    EXPECT_EQ(answer.getInt("errorCode"), 2);
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"i")", &answer, 20000));
    EXPECT_EQ(answer.getInt("errorCode"), 0);
    EXPECT_EQ(tFileInfo::sha1(cfg.c_str()), before);
    // A real picture: the frame buffer cache removes what it cannot show.
    EXPECT_EQ(tFileInfo::size((work_ + "/info9.png").c_str()), 67);
}

TEST_F(PcdiInController, DisplayUpdatesAndChangesReachTheCustomerSystem) {
    configure(true, true);
    start();
    // The process takes its up-time stamp at its first tick: before the
    // clock moves on, as in every other test of this program.
    proxy_->poll();
    clock_->advanceMs(11000);
    ASSERT_TRUE(connect());
    // The keep-alive is on from the configuration's start values.
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"keepAlive","type":"request","id":1)", nullptr, 20000));

    raiseAndWait(PK_EVENT_DISPLAY_UPDATE_STARTED, tStringList{work_ + "/key3.png"});
    EXPECT_TRUE(logged("pcdi: show image started (key3.png)"));
    EXPECT_TRUE(logged("pcdi: cur img is not def/rt, set countdown"));

    // Shown, with a CRC error reported after the update.
    const tString source = tString::fromUInt(UPD_SRC_PCDI_SENT);
    raiseAndWait(PK_EVENT_DISPLAY_UPDATE_FINISHED, tStringList{work_ + "/info2.png", "1", "0", source, "r7", "", "1"});
    tJson sent;
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"imageUpdate")", &sent, 20000));
    EXPECT_EQ(sent.getInt("errorCode"), 12);
    EXPECT_EQ(sent.getString("id"), "r7");

    tPcdiParam pcdi;
    pk_proxy::pcdi_getCfg(&pcdi);
    pcdi.defaultImageFallbackTime = 30;
    pk_proxy::pcdi_setCfg(&pcdi);
    ASSERT_TRUE(pk_proxy::saveConfig("test"));
    clock_->advanceMs(1000);
    proxy_->poll();
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"change")", &sent, 20000));
    EXPECT_EQ(sent.getString("subject"), "config");
}

} // namespace
