// The customer device interface in the controller: created by its two
// switches, and what a customer system may reach through a real controller.
#include <string>

#include "controller_fixture.h"
#include "fake_customer_system.h"
#include "json/tJson.h"
#include "kt/tFile.h"
#include "pcdi/pk_customerDeviceInterface.h"

namespace {

using controllertest::ControllerFixture;

class PcdiInController : public ControllerFixture {
protected:
    void configure(bool basicSwitch, bool userEnabled) {
        dir_.file("work/cfg.xml",
                  std::string("<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                              "  <log sysLog=\"1\" envLog=\"0\"/>\n  <basic bidMig=\"true\" pcdiEna=\"") +
                      (basicSwitch ? "true" : "false") + "\"/>\n  <pcdi userEnabled=\"" +
                      (userEnabled ? "true" : "false") + "\" server=\"127.0.0.1\" port=\"" +
                      std::to_string(customer_.port()) + "\"/>\n</ovra>\n");
    }
    // Lets the interface's wait before connecting pass and waits for the connection.
    bool connect() {
        // If the move from 'init' to 'connecting' is not logged in time, the test clock is
        // advanced 11 s to end the interface's wait, and the log is checked again.
        if (!waitForLog("pcdi: state: 'init' -> 'connecting'")) {
            clock_->advanceMs(11000);
            if (!waitFor([&] { return logged("pcdi: state: 'init' -> 'connecting'"); })) return false;
        }
        // Both ends must see the link: the fake system reports a connection within 20000, and the
        // proxy reports pcdi as connected.
        return customer_.waitConnected(20000) && waitFor([] { return pk_proxy::pcdi_connected(); });
    }

    FakeCustomerSystem customer_;
};

TEST_F(PcdiInController, BothSwitchesCreateItAndEitherDeletesIt) {
    // With only the basic switch on, the proxy initialises the interface but does not start it.
    configure(true, false);
    start();
    EXPECT_TRUE(logged("prxy: init pcdi"));
    EXPECT_FALSE(logged("prxy: start pcdi"));

    tPcdiParam pcdi;
    pk_proxy::pcdi_getCfg(&pcdi);
    // Turning userEnabled on in the stored parameters and running pcdi_init again is what starts
    // it.
    pcdi.userEnabled = true;
    pk_proxy::pcdi_setCfg(&pcdi);
    proxy_->pcdi_init();
    EXPECT_TRUE(waitForLog("prxy: start pcdi"));

    // Clearing either switch deletes the interface, which drops the connection.
    pcdi.userEnabled = false;
    pk_proxy::pcdi_setCfg(&pcdi);
    proxy_->pcdi_init();
    EXPECT_TRUE(waitForLog("prxy: delete pcdi"));
    EXPECT_FALSE(pk_proxy::pcdi_connected());
}

TEST_F(PcdiInController, TheCustomerSystemCannotReadOrReplaceTheConfiguration) {
    configure(true, true);
    start();
    // The clock is advanced before connect(), so connect() usually finds the 'connecting'
    // transition without advancing it again.
    clock_->advanceMs(11000);
    ASSERT_TRUE(connect());
    const std::string cfg = work_ + "/cfg.xml";
    // This hash is compared at the end to show that the sendFile request left cfg.xml unchanged.
    const tString before = tFileInfo::sha1(cfg.c_str());

    // The three requests are pushed in one write and answered by id: g reads the configuration, s
    // tries to replace it, and i sends an image.
    ASSERT_TRUE(customer_.push(R"({"action":"getFile","type":"request","id":"g","name":"cfg.xml"})"
                               R"({"action":"sendFile","type":"request","id":"s","name":"cfg.xml","method":"base64",)"
                               R"("content":"PG92cmEvPg=="})"
                               R"({"action":"sendImage","type":"request","id":"i","name":"info9.png","method":"base64",)"
                               R"("content":"QUJD"})"));
    tJson answer;
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"g")", &answer, 20000));
    // The configuration read is refused with error code 3 and no content.
    EXPECT_EQ(answer.getString("content"), "");
    EXPECT_EQ(answer.getInt("errorCode"), 3);
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"s")", &answer, 20000));
    // Replacing the configuration is refused with error code 2, while the image is accepted with 0
    // and written as info9.png of the asserted size.
    EXPECT_EQ(answer.getInt("errorCode"), 2);
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"i")", &answer, 20000));
    EXPECT_EQ(answer.getInt("errorCode"), 0);
    EXPECT_EQ(tFileInfo::sha1(cfg.c_str()), before);
    EXPECT_EQ(tFileInfo::size((work_ + "/info9.png").c_str()), 3);
}

} // namespace
