// The controller with its server link against the test server on
// loopback: the sleep notice, the global position and the state answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controller_fixture.h"
#include "pk_testServer.h"
#include "protocol/pk_messages.h"

namespace {

// The constructor starts the test server first, because the controller's configuration has to name
// the server's port before the controller starts.
class ServerLink : public controllertest::ControllerFixture {
protected:
    ServerLink() {
        // start(0) is given no fixed port, and the port actually in use is read back through
        // port() for the serverConnection element below.
        EXPECT_TRUE(server_.start(0));
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <log sysLog=\"1\" envLog=\"0\"/>\n"
                                  "  <serverConnection server=\"127.0.0.1\" port=\"" +
                                      std::to_string(server_.port()) + "\"/>\n</ovra>\n");
        // The configuration file is written before start(), so the controller starts with the
        // loopback address and this port already in place.
        start();
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
        // returning void, not in constructors. Both waits allow up to 20000.
        EXPECT_TRUE(server_.waitForDevice(20000));
        EXPECT_TRUE(server_.waitForJsonLink(20000));
    }
    // The controller is released while the server still runs, and only then does the server stop.
    ~ServerLink() override {
        proxy_.reset();
        server_.stop();
    }

    // count restarts each search one character after the last hit, so overlapping hits count too:
    // "aa" in "aaa" gives 2.
    size_t count(const std::string& line) const {
        const std::string log = logText();
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }

    pk_testServer server_;
};

// A version 4 generic response with an empty json body is staged as the server's answer. The sleep
// event with "1000" makes the controller wait for that answer before logging the wake-up time, and
// the server must have recorded the sleep notice.
TEST_F(ServerLink, SleepWaitsForTheServersAnswer) {
    auto answer = std::make_unique<pk_messageGenericRsp>(4);
    answer->set("json", "{}");
    server_.setAnswer(std::move(answer));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_ANNOUNCE_SLEEP, {"1000"}));
    EXPECT_TRUE(waitForLog("prxy: sleep: wait for server response"));
    EXPECT_TRUE(waitForLog("prxy: wake up in 1000 seconds"));
    bool noticed = false;
    for (const std::string& r : server_.records()) noticed = noticed || r.find("notify sleep") != std::string::npos;
    EXPECT_TRUE(noticed);
}

TEST_F(ServerLink, GlobalPositionIsSavedOnlyWhenItChanges) {
    std::string answer;
    // The setGloPos request is expected to get no answer within 1000, so sendJson returns false.
    // The latitude -48137 in thousandths is -48.137, logged as 48.137000S.
    EXPECT_FALSE(server_.sendJson(R"({"action":"setGloPos","lat":-48137,"lon":11575})", answer, 1000));
    ASSERT_TRUE(waitForLog("prxy: new glo pos: 48.137000S 11.575000E"));
    float latitude = 0, longitude = 0;
    ASSERT_TRUE(pk_proxy::getGeneralDeviceConfig(nullptr, nullptr, &latitude, &longitude));
    EXPECT_FLOAT_EQ(latitude, -48.137f);
    EXPECT_FLOAT_EQ(longitude, 11.575f);
    // The same position is sent again. The statistics request, which must be answered, goes out
    // before the log is counted, and only the first position may have been logged.
    EXPECT_FALSE(server_.sendJson(R"({"action":"setGloPos","lat":-48137,"lon":11575})", answer, 1000));
    ASSERT_TRUE(server_.sendJson(R"({"action":"statistics"})", answer, 20000));
    EXPECT_EQ(count("prxy: new glo pos:"), 1u);
}

TEST_F(ServerLink, StateAnswerCarriesTheStoredConfigurationChecksum) {
    pk_messageStateReq request(2);
    tBlob reply;
    // A version 2 state request goes to the broadcast address, and the reply blob is turned back
    // into a message by getMessage.
    ASSERT_TRUE(server_.request(request, pk_protocol::kAddressBroadcast, 20, reply));
    std::unique_ptr<pk_message> state(pk_message::getMessage(&reply));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->version(), 2u);
    // The static_cast relies on the reply being a state response, which the version check above
    // supports. The non-empty check keeps an empty-equals-empty match from passing.
    EXPECT_EQ(static_cast<pk_messageStateRsp*>(state.get())->getConfigChecksum(), pk_proxy::cfg_checksum(2));
    EXPECT_FALSE(pk_proxy::cfg_checksum(2).empty());
}

} // namespace
