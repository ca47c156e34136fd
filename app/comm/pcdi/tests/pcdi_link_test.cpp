// The link to the customer system, over real loopback connections.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kt/tFile.h"
#include "pcdi_link_fixture.h"

namespace {

using pcditest::PcdiLink;
using pcditest::eventually;

// Names are indexed 0 to 7, where 7 is itself "invalid"; any index out of range, such as -1, also
// gives "invalid".
TEST_F(PcdiLink, StateNames) {
    const char* names[] = {"init", "connecting", "idle", "no destination", "close", "paused", "error", "invalid"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(pk_customerDeviceInterface::stateName(i), names[i]);
    EXPECT_STREQ(pk_customerDeviceInterface::stateName(-1), "invalid");
}

TEST_F(PcdiLink, PortZeroIsNoDestinationUntilAPortIsSet) {
    // The fixture sets no port, so the interface stops in "no destination" and never connects.
    start();
    EXPECT_TRUE(logged("state: 'init' -> 'connecting'"));
    EXPECT_TRUE(eventually([&] { return pcdi_->state() == pk_customerDeviceInterface::ST_NO_DESTINATION; }));
    EXPECT_EQ(customer_.connections(), 0);

    // Setting a port returns the state machine to init, whose wait must be passed again before it
    // connects.
    setPort(customer_.port());
    EXPECT_TRUE(logged("state: 'no destination' -> 'init' (destination changed)"));
    passInitWait();
    EXPECT_TRUE(customer_.waitConnected(20000));
    EXPECT_TRUE(eventually([&] { return pcdi_->connected(); }));
}

TEST_F(PcdiLink, RequestsCutOrJoinedAreEachAnswered) {
    setPort(customer_.port());
    connect();
    const std::string a = R"({"action":"version","type":"request","id":"a"})";
    const std::string b = R"({"action":"version","type":"request","id":"b"})";
    const std::string c = R"({"action":"parameter","type":"request","id":"c"})";
    // `a` arrives cut into pieces, so the interface must join them before it can parse the
    // request.
    ASSERT_TRUE(customer_.push(a, 7));
    // Joined, with a zero byte between them: each piece counts by its length.
    ASSERT_TRUE(customer_.push(b + std::string(1, '\0') + c));
    // After the loop `answer` holds the last match, c's response, hence the action "parameter".
    tJson answer;
    for (const char* id : {R"("id":"a")", R"("id":"b")", R"("id":"c")"})
        EXPECT_TRUE(customer_.waitForMessage(id, &answer, 20000)) << id;
    EXPECT_EQ(answer.getString("action"), "parameter");
    EXPECT_TRUE(logged("rsp to 'version' (code: 0)"));
}

TEST_F(PcdiLink, QueuedSendImageIsReplacedAndPartsAtOtherPositionsKept) {
    // Built but not started, so the requests stay queued and the merging can be counted.
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    auto image = [&](const std::string& name, const std::string& extra, const std::string& content) {
        queue(R"({"action":"sendImage","type":"request","name":")" + name + "\"" + extra +
              R"(,"method":"base64","content":")" + content + "\"}");
    };
    auto part = [&](int x) {
        queue(R"({"action":"sendImagePart","type":"request","name":"p","refName":"r.png","posX":)" +
              std::to_string(x) + R"(,"posY":0,"method":"base64","content":"QQ=="})");
    };
    image("a.png", "", "T0xE");
    image("b.png", "", "Qg==");
    // Same action and name as the first a.png, so it replaces that entry; the system image and
    // both parts, at other positions, are kept: six queued, one replaced, five left.
    image("a.png", "", "TkVX");
    image("a.png", R"(,"systemImage":true)", "U1lT");
    part(1);
    part(2);
    EXPECT_EQ(pcdi_->queued(), 5u);
    EXPECT_TRUE(fake_.logged("new content for existing request 'sendImage', replace"));
    EXPECT_EQ(fake_.journal, std::vector<std::string>{"replaced pending pcdi request with new data"});

    // Starting the thread drains the queue; it is done when the queue is empty and both parts are
    // included.
    pcdi_->start();
    ASSERT_TRUE(eventually([&] {
        if (pcdi_->queued() != 0) return false;
        std::lock_guard<std::mutex> l(fake_.lock);
        return fake_.includes.size() == 2;
    }));
    std::lock_guard<std::mutex> l(fake_.lock);
    // The work file holds the replacing content and the system image its own, so neither entry
    // overwrote the other.
    EXPECT_EQ(fake_.workFiles["a.png"], "NEW");
    EXPECT_EQ(fake_.systemFiles["a.png"], "SYS");
    // Parts are included in queue order, written as refName:name@posX,posY.
    EXPECT_EQ(fake_.includes, (std::vector<std::string>{"r.png:p@1,0", "r.png:p@2,0"}));
}

// The oldest requests give way; the thread reports them in one line and
// one journal entry, not one per request.
TEST_F(PcdiLink, AFullQueueKeepsTheNewestRequestsAndReportsTheDroppedOnce) {
    // Not started, so nothing is drained: kMaxQueued + 3 requests go in and exactly kMaxQueued
    // stay.
    pcdi_ = std::make_unique<pk_customerDeviceInterface>(dir_.path() + "/", fake_.calls, &fake_.table);
    for (size_t i = 0; i < pk_customerDeviceInterface::kMaxQueued + 3; ++i)
        queue(R"({"action":"version","type":"request","id":")" + std::to_string(i) + "\"}");
    EXPECT_EQ(pcdi_->queued(), pk_customerDeviceInterface::kMaxQueued);
    // Nothing is journaled before the thread runs; the report comes from the thread.
    EXPECT_TRUE(fake_.journal.empty());
    size_t enqueued = 0;
    for (const std::string& line : fake_.logCopy()) enqueued += line == "enqueued req (version)";
    EXPECT_EQ(enqueued, pk_customerDeviceInterface::kMaxQueued);

    pcdi_->start();
    // 64 + 3 = 67 queued gives one report of 3 dropped, not three reports.
    ASSERT_TRUE(logged("request queue full (64), 3 request(s) dropped"));
    ASSERT_TRUE(eventually([&] { return pcdi_->queued() == 0; }));
    std::lock_guard<std::mutex> l(fake_.lock);
    EXPECT_EQ(fake_.journal, std::vector<std::string>{"pcdi request dropped, queue full"});
}

// A burst far beyond the queue, in one write: every request is handled or
// counted as dropped, and the drops are reported once a pass, not once a
// request.  (The test clock lets no send wait for room, so answers are
// counted where they are handled; what the customer system reads is checked
// with the whole program.)
TEST_F(PcdiLink, EveryRequestOfABurstIsHandledOrCountedAsDropped) {
    setPort(customer_.port());
    connect();
    // All 1000 requests arrive in a single write, far more than the 64-entry queue holds.
    const int kBurst = 1000;
    std::string burst;
    for (int i = 0; i < kBurst; ++i) burst += R"({"action":"version","type":"request","id":"b)" + std::to_string(i) + "\"}";
    ASSERT_TRUE(customer_.push(burst));
    int handled = 0, reports = 0, dropped = 0;
    // Counts, from the log, the handled requests and the dropped ones, adding up the number from
    // each queue-full report; done when the two sum to 1000.
    const auto count = [&] {
        handled = reports = dropped = 0;
        for (const std::string& line : fake_.logCopy()) {
            handled += line == "handle req 'version'";
            int n = 0;
            // The format string matches only the report line; n is set only when the number
            // parses.
            if (std::sscanf(line.c_str(), "request queue full (64), %d request(s) dropped", &n) == 1) {
                ++reports;
                dropped += n;
            }
        }
        return handled + dropped == kBurst;
    };
    ASSERT_TRUE(eventually(count)) << handled << " handled, " << dropped << " dropped";
    EXPECT_GT(dropped, 0);
    // One report a pass, however slowly the burst is read: not one a request.
    EXPECT_LE(reports, 10);
    std::lock_guard<std::mutex> l(fake_.lock);
    // Each report line comes with exactly one journal entry.
    EXPECT_EQ(fake_.journal.size(), static_cast<size_t>(reports));
}

TEST_F(PcdiLink, SixSendsThatWouldBlockCloseTheLink) {
    // 8u << 20 is 8 MiB, far more than the socket takes while the customer system does not read.
    fake_.workFiles["big.bin"] = std::string(8u << 20, 'x');
    setPort(customer_.port());
    connect();
    // With reading stopped, sends of the large file would block (errno 11), and the repeated
    // failures close the link.
    customer_.stopReading();
    ASSERT_TRUE(customer_.push(R"({"action":"getFile","type":"request","name":"big.bin"})"));
    EXPECT_TRUE(logged("state: 'idle' -> 'close' (sending data to server failed 5 times, close socket (errno 11))"));
    EXPECT_TRUE(logged("send rsp to 'getFile' failed"));
    EXPECT_TRUE(logged("send would block"));
}

TEST_F(PcdiLink, ADroppedConnectionIsMadeAgain) {
    setPort(customer_.port());
    connect();
    // The drop closes the link; after the next init wait the interface connects a second time.
    customer_.drop();
    ASSERT_TRUE(logged("state: 'idle' -> 'close'"));
    passInitWait();
    EXPECT_TRUE(eventually([&] { return customer_.connections() == 2 && pcdi_->connected(); }));
}

TEST_F(PcdiLink, PauseClosesAndWithdrawingReconnects) {
    setPort(customer_.port());
    connect();
    // Pausing closes the link; withdrawing the pause returns to init, so the init wait must pass
    // again before the second connection.
    pcdi_->pause(true);
    EXPECT_TRUE(logged("state: 'idle' -> 'paused' (pause activated)"));
    pcdi_->pause(false);
    EXPECT_TRUE(logged("state: 'paused' -> 'init' (pause deactivated)"));
    passInitWait();
    EXPECT_TRUE(eventually([&] { return customer_.connections() == 2 && pcdi_->connected(); }));
}

TEST_F(PcdiLink, IncomingLogIsOursAndRemovedAboveItsLimit) {
    {
        // Both settings are set under one lock, so the thread sees them together.
        std::lock_guard<std::mutex> l(fake_.lock);
        fake_.pcdi.logToFile = true;
        fake_.pcdi.port = customer_.port();
    }
    connect();
    const std::string log = dir_.path() + "/" + tPcdiIncomingLog::kDirectory + "/" + tPcdiIncomingLog::kLogName;
    // 6u << 20 is 6 MiB of padding, enough for one message to fill the log and the next to take it
    // past its limit.
    const std::string big = R"({"action":"x","type":"notification","pad":")" + std::string(6u << 20, 'p') + "\"}";
    ASSERT_TRUE(customer_.push(big));
    // After the first message the log holds exactly that message's bytes.
    ASSERT_TRUE(eventually([&] { return tFileInfo::size(log.c_str()) == static_cast<int64_t>(big.size()); }));
    ASSERT_TRUE(customer_.push(big));
    const std::string request =
        R"({"action":"sendFile","type":"request","name":"f.txt","method":"base64","content":"QUJD"})";
    // The 4 base64 characters of the content decode to 3 bytes, the size awaited in file_0.bin.
    ASSERT_TRUE(customer_.push(request));
    const std::string copy = dir_.path() + "/" + tPcdiIncomingLog::kDirectory + "/file_0.bin";
    ASSERT_TRUE(eventually([&] { return tFileInfo::size(copy.c_str()) == 3; }));
    // The file was removed when a read took it past its limit; it holds
    // only what came after that read.
    const int64_t kept = tFileInfo::size(log.c_str());
    // Less than one big message but at least the request: only what followed the read that crossed
    // the limit remains.
    EXPECT_LT(kept, static_cast<int64_t>(big.size()));
    EXPECT_GE(kept, static_cast<int64_t>(request.size()));
}

} // namespace
