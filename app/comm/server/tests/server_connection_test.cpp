// The connection against the test server on loopback: both links, the
// JSON telegrams, the watchdog and the device's own sleep notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "dfi_log_capture.h"
#include "fake_controller.h"
#include "json/tJson.h"
#include "kt/clock.h"
#include "pk_testServer.h"
#include "protocol/pk_frame.h"
#include "protocol/pk_messages.h"
#include "server/pk_protocolSlave.h"
#include "server/pk_serverConnection.h"
#include "testsupport/time_scale.h"

namespace {

bool waitFor(const std::function<bool()>& condition, int timeout_ms = 20000) {
    return testsupport::waitUntil(condition, timeout_ms);
}

class ServerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start(0));
        fake.server.port = server.port();
        fake.slave = &slave;
    }
    void connect() {
        connection = std::make_unique<pk_serverConnection>(nullptr, 4711, &fake.methods, false);
        ASSERT_TRUE(server.waitForDevice(20000));
        ASSERT_TRUE(server.waitForJsonLink(20000));
        // The server accepts before the connection's own thread has seen
        // its link up.
        ASSERT_TRUE(waitFor([&] { return connection->connected(); }));
    }
    void TearDown() override {
        connection.reset();
        server.stop();
    }
    // Answers the JSON link sent to the server so far.
    size_t jsonAnswers() const {
        size_t n = 0;
        for (const std::string& r : server.records())
            if (r.find(R"("link":2,"dir":"in")") != std::string::npos) ++n;
        return n;
    }

    DfiLogCapture log;
    FakeController fake;
    pk_protocolSlave slave{nullptr, &fake.methods};
    pk_testServer server;
    std::unique_ptr<pk_serverConnection> connection;
};

TEST_F(ServerConnectionTest, BothLinksComeUpAndAreJournalled) {
    connect();
    EXPECT_TRUE(waitFor([&] { return connection->connected(); }));
    EXPECT_TRUE(waitFor([&] { return fake.journalSoFar().size() == 2; }));
    const auto journal = fake.journalSoFar();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "connected to luvorn server"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "connected to luvorn server 2"), journal.end());
    // Link 1's start resets the handler's reply version.
    const auto events = fake.eventsSoFar();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].code, PK_EVENT_RESET_PROTOCOL_HANDLER);
}

TEST_F(ServerConnectionTest, StateRequestIsAnsweredOnLinkOne) {
    connect();
    pk_messageStateReq request(7);
    tBlob reply;
    ASSERT_TRUE(server.request(request, 4711, 10, reply));
    std::unique_ptr<pk_message> answer(pk_message::getMessage(&reply));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type(), pk_message::TYPE_STATE_RSP);
    EXPECT_EQ(answer->version(), 4u);
    EXPECT_EQ(static_cast<pk_messageStateRsp*>(answer.get())->getDeviceSerial(), 4711u);
}

// The transport may read a new connection's first bytes before the
// connection's event has been handled on the socket's thread (here slowed
// down by its journal entry).  A request behind a frame cut short waits in
// the transport for the line's silence; it belongs to this connection and
// is answered.
TEST_F(ServerConnectionTest, BytesReadBeforeTheConnectionIsReportedBelongToIt) {
    fake.connectedJournalMs = 1500;
    connection = std::make_unique<pk_serverConnection>(nullptr, 4711, &fake.methods, false);
    ASSERT_TRUE(server.waitForDevice(20000));
    std::vector<uint8_t> big(5000, 0x5a), cut;
    ASSERT_TRUE(pk_wire::appendMessage(cut, 0, pk_protocol::kAddressServer, 4711, 99, tBlob(big.data(), big.size()),
                                       2048));
    cut.resize(pk_wire::kHeaderSize + 100);
    ASSERT_TRUE(server.sendRaw(cut, 5000));
    pk_messageStateReq request(7);
    tBlob reply;
    EXPECT_TRUE(server.request(request, 4711, 10, reply));
    EXPECT_TRUE(log.contains("srv : connected to server"));
}

TEST_F(ServerConnectionTest, TwoTelegramsInOnePieceAreAnsweredInTurn) {
    connect();
    std::string answer;
    ASSERT_TRUE(server.sendJson(R"({"action":"statistics"}{"action":"state"})", answer, 20000));
    tJson first;
    ASSERT_TRUE(first.parse(answer));
    EXPECT_TRUE(waitFor([&] { return jsonAnswers() == 2; }));
    EXPECT_TRUE(log.contains("srv2: sending json response successful"));
}

TEST_F(ServerConnectionTest, EmptyResponsesAndFailuresAreNotAnswered) {
    connect();
    std::string answer;
    EXPECT_FALSE(server.sendJson(R"({"action":"setGloPos","lat":1,"lon":2})", answer, 1000));
    EXPECT_TRUE(waitFor([&] { return log.contains("srv2: don't send response"); }));
    EXPECT_FALSE(server.sendJson(R"({"action":"unknown"})", answer, 1000));
    EXPECT_TRUE(waitFor([&] { return log.contains("srv2: handling json telegram failed"); }));
    // The link goes on.
    EXPECT_TRUE(server.sendJson(R"({"action":"statistics"})", answer, 20000));
}

TEST_F(ServerConnectionTest, SilentLinksAreClosedAfterFiveMinutes) {
    kt::ScopedManualClock clock;
    connect();
    ASSERT_TRUE(waitFor([&] { return connection->connected(); }));
    // Each link's silence is counted from its own connection.
    ASSERT_TRUE(waitFor([&] { return log.contains("srv : connected to server"); }));
    ASSERT_TRUE(waitFor([&] { return log.contains("srv2: connected to server"); }));
    clock->advanceMs(301 * 1000);
    EXPECT_TRUE(waitFor([&] { return log.contains("srv : timeout occured, did not receive state req for 300 seconds"); }));
    EXPECT_TRUE(waitFor([&] { return log.contains("srv2: timeout occured, did not receive state req for 300 seconds"); }));
    EXPECT_TRUE(waitFor([&] { return !connection->connected(); }));
    // A later settings pass opens them again.
    clock->advanceMs(31 * 1000);
    EXPECT_TRUE(waitFor([&] { return connection->connected(); }));
    connection.reset();  // before the clock goes
}

TEST_F(ServerConnectionTest, DisablingClosesBothLinks) {
    kt::ScopedManualClock clock;
    connect();
    {
        std::lock_guard<std::mutex> g(fake.lock);
        fake.server.ena = false;
    }
    clock->advanceMs(31 * 1000);
    EXPECT_TRUE(waitFor([&] { return !connection->connected(); }));
    std::string answer;
    EXPECT_FALSE(server.sendJson(R"({"action":"state"})", answer, 500));
    connection.reset();  // before the clock goes
}

TEST_F(ServerConnectionTest, SleepNoticeWaitsForTheGenericReply) {
    connect();
    auto answer = std::make_unique<pk_messageGenericRsp>(4);
    answer->set("json", "{}");
    server.setAnswer(std::move(answer));
    tTelegramData telegram;
    ASSERT_TRUE(slave.notifySleep(&telegram, 900, 5));
    ASSERT_TRUE(connection->sendTelegram(&telegram));
    EXPECT_TRUE(waitFor([&] {
        for (const auto& e : fake.eventsSoFar())
            if (e.code == PK_EVENT_GO_TO_SLEEP && e.args == tStringList{"900"}) return true;
        return false;
    }));
    EXPECT_FALSE(connection->sendTelegram(nullptr));
}

} // namespace
