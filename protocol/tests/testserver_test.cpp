/*
 * Runs a pk_testServer against a device that lives in the same process and connects over loopback
 * TCP. LoopbackDevice opens one client socket to the server's port and one to that port plus 100.
 * A background thread polls a pk_protocol on the first link and echoes JSON telegrams on the
 * second. Each test starts the server on port 0 and, where needed, waits for both links. The tests
 * then check requests in both directions, dropped links with reconnection, script lines, timeouts
 * with no device, and envelope conversion, reading results from the server's text records.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "json/tJson.h"
#include "kt/tClientSocket.h"
#include "pk_messageEnvelope.h"
#include "pk_testServer.h"
#include "pk_testServerScript.h"
#include "protocol/pk_messages.h"
#include "testsupport/log_capture.h"

namespace {

// Serial the device protocol uses as its own address and puts into its state reply; the server's
// requests are addressed to it.
constexpr uint32_t kSerial = 4711;

// The device end of both links, as a sign drives them: two client sockets
// of the base library, the transport polled on its own thread, state
// requests answered, JSON telegrams answered with {"result": true, "echo":
// <action>}.
class LoopbackDevice {
public:
    // Both links are connected before the poll thread starts, so run() never works on a socket
    // that is still opening. The thread starts even if a connect failed, so tests must check
    // connected() themselves.
    explicit LoopbackDevice(uint16_t port)
        : protocol_(kSerial, &LoopbackDevice::onRequest, this, 10, nullptr, nullptr, nullptr) {
        for (tClientSocket* s : {&link1_, &link2_}) {
            s->RegisterCallbacks(&LoopbackDevice::onSocket);
            s->SetAddress("127.0.0.1");
        }
        link1_.set_port(port);
        link2_.set_port(static_cast<uint16_t>(port + 100));
        connected_ = link1_.OpenBlocking(5) && link2_.OpenBlocking(5);
        // Non-blocking after the connect, so that SendBuf in send() and the RecvBuf loop in
        // onSocket return instead of stalling the poll thread.
        link1_.setNonBlocking(true);
        link2_.setNonBlocking(true);
        thread_ = std::thread([this] { run(); });
    }
    // The thread is joined before the sockets close, so run() never sends on a closed link.
    ~LoopbackDevice() {
        stop_ = true;
        thread_.join();
        link1_.Close();
        link2_.Close();
    }
    bool connected() const { return connected_; }
    pk_protocol& protocol() { return protocol_; }

    // Written by onResponse on the poll thread and read by the test thread, hence atomic.
    std::atomic<int> responses{0};
    std::atomic<int> genericReplies{0};
    std::atomic<int> timeouts{0};

    // A timed-out request has no reply to parse. responses is incremented last, so a test that
    // waits for it sees the other two counters already updated.
    static void onResponse(uint32_t, tBlob* reply, void*, bool timedOut, void* ctx) {
        auto* self = static_cast<LoopbackDevice*>(ctx);
        std::unique_ptr<pk_message> m(timedOut ? nullptr : pk_message::getMessage(reply));
        if (timedOut) self->timeouts++;
        if (m && m->type() == pk_message::TYPE_GENERIC_RSP) self->genericReplies++;
        self->responses++;
    }

private:
    // Appends every readable byte of the link that raised the event to that link's buffer, under
    // m_, because receive() and run() drain these buffers from the poll thread; events other than
    // data are ignored.
    static void onSocket(void* owner, tClientSocket* s, int event, int) {
        auto* self = static_cast<LoopbackDevice*>(owner);
        if (event != SOCKET_EV_DATA) return;
        char buf[4096];
        std::lock_guard<std::mutex> g(self->m_);
        std::string& in = s == &self->link1_ ? self->in1_ : self->in2_;
        for (int n; (n = s->RecvBuf(buf, sizeof buf)) > 0;) in.append(buf, static_cast<size_t>(n));
    }
    // The message is cleared first, so anything other than a state request, or a reply that fails
    // to serialize, leaves an empty result, which the transport answers with nothing; the state
    // reply uses the request's version.
    static void onRequest(uint32_t, tBlob* message, void*) {
        std::unique_ptr<pk_message> m(pk_message::getMessage(message));
        message->clear();
        if (!m || m->type() != pk_message::TYPE_STATE_REQ) return;
        pk_messageStateRsp rsp(m->version());
        rsp.set(kSerial, "image_id1.png", "cfg", "sch", 10, 2, "2.39.0.1933 - REL 94", "", 0, "", "loop", "cus",
                {1});
        pk_serializer s;
        if (rsp.serializeMsg(&s)) message->setBlob(s.getBuf(), s.size());
    }
    // A failed or refused send is reported as zero bytes taken rather than as an error.
    static int send(void* server, void*, const uint8_t* d, int n, int*) {
        int r = static_cast<LoopbackDevice*>(server)->link1_.SendBuf(d, n, nullptr, MSG_DONTWAIT);
        return r > 0 ? r : 0;
    }
    // Hands the protocol up to max bytes from the front of link 1's buffer and removes them;
    // returns 0 when nothing has arrived.
    static int receive(void* server, void*, uint8_t* b, int max, int*) {
        auto* self = static_cast<LoopbackDevice*>(server);
        std::lock_guard<std::mutex> g(self->m_);
        size_t n = std::min(self->in1_.size(), static_cast<size_t>(max));
        std::copy(self->in1_.begin(), self->in1_.begin() + static_cast<std::ptrdiff_t>(n), b);
        self->in1_.erase(0, n);
        return static_cast<int>(n);
    }
    void run() {
        while (!stop_) {
            protocol_.poll(this, nullptr, &send, &receive);
            std::string json;
            {
                std::lock_guard<std::mutex> g(m_);
                // The buffer is taken only when its last byte is '}', so a telegram that arrives
                // in several reads waits for its end; swap leaves in2_ empty for the next one.
                if (!in2_.empty() && in2_.back() == '}') json.swap(in2_);
            }
            tJson telegram;
            // A telegram that does not parse is dropped, since its bytes have already left in2_.
            if (!json.empty() && telegram.parse(json)) {
                tJson answer;
                answer.set("result", true);
                answer.set("echo", telegram.getString("action"));
                std::string text = answer.getJson(false);
                link2_.SendBuf(text.data(), static_cast<int>(text.size()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    pk_protocol protocol_;
    // this is the owner pointer that onSocket receives, which lets one static callback serve both
    // links.
    tClientSocket link1_{this};
    tClientSocket link2_{this};
    bool connected_ = false;
    std::mutex m_;
    std::string in1_, in2_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Searches every record the server has kept for a substring; the records are JSON text, so tests
// match fragments such as "dir":"timeout".
bool anyRecordContains(const pk_testServer& server, const std::string& part) {
    for (const std::string& r : server.records())
        if (r.find(part) != std::string::npos) return true;
    return false;
}

TEST(TestServer, ExchangesMessagesAndTelegramsWithADeviceOverLoopback) {
    // The payload limit is process-wide and is set before either end builds frames.
    pk_protocol::setMaxPayloadSize(2048);
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    LoopbackDevice device(server.port());
    ASSERT_TRUE(device.connected());
    ASSERT_TRUE(server.waitForDevice(5000));
    ASSERT_TRUE(server.waitForJsonLink(5000));

    // The server asks for the state; the device answers in the server's version.
    pk_messageStateReq req(3);
    tBlob reply;
    ASSERT_TRUE(server.request(req, kSerial, 5, reply));
    std::unique_ptr<pk_message> m(pk_message::getMessage(&reply));
    auto* state = dynamic_cast<pk_messageStateRsp*>(m.get());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->version(), 3u);
    EXPECT_EQ(state->getDeviceSerial(), kSerial);
    EXPECT_EQ(state->getImageIds(), std::vector<uint64_t>{1});

    // The device's own request gets the scripted answer.
    auto answer = std::make_unique<pk_messageGenericRsp>(4);
    answer->set("json", "{}");
    // The server's reply to the next request from the device.
    server.setAnswer(std::move(answer));
    pk_messageGenericReq sleep(4);
    sleep.set("json", R"({"action":"notify sleep","duration":60})");
    pk_serializer bytes;
    ASSERT_TRUE(sleep.serializeMsg(&bytes));
    ASSERT_TRUE(device.protocol().enqueue_TS(bytes, pk_protocol::kAddressServer, &LoopbackDevice::onResponse, 5,
                                             &device));
    // Waits up to 500 × 10 ms = 5 s for the response callback.
    for (int i = 0; i < 500 && device.responses == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.genericReplies, 1);
    EXPECT_EQ(device.timeouts, 0);

    // Link 2 carries bare JSON objects both ways.
    std::string text;
    ASSERT_TRUE(server.sendJson(R"({"action":"getInfo"})", text, 5000));
    tJson got;
    ASSERT_TRUE(got.parse(text));
    EXPECT_EQ(got.getString("echo"), "getInfo");

    // Both links leave records: the decoded state reply, the device's request text and the echoed
    // JSON answer.
    EXPECT_TRUE(anyRecordContains(server, R"("typeName":"StateRsp")"));
    EXPECT_TRUE(anyRecordContains(server, R"("notify sleep)"));
    EXPECT_TRUE(anyRecordContains(server, R"("json":{"result":true,"echo":"getInfo"})"));
}

TEST(TestServer, DroppedLinksAreTakenAgainWhenTheDeviceReconnects) {
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    auto device = std::make_unique<LoopbackDevice>(server.port());
    ASSERT_TRUE(server.waitForDevice(5000));
    ASSERT_TRUE(server.waitForJsonLink(5000));
    // Each link's disconnect is recorded; with no JSON link left, sendJson fails within its 100
    // ms.
    server.dropLinks();
    EXPECT_TRUE(anyRecordContains(server, R"("link":1,"dir":"disconnect")"));
    EXPECT_TRUE(anyRecordContains(server, R"("link":2,"dir":"disconnect")"));
    std::string text;
    EXPECT_FALSE(server.sendJson(R"({"action":"getInfo"})", text, 100));

    // The new device is built before the old one is destroyed, so the server must accept a second
    // connection while the first device is still shutting down.
    device = std::make_unique<LoopbackDevice>(server.port());
    ASSERT_TRUE(server.waitForDevice(5000));
    ASSERT_TRUE(server.waitForJsonLink(5000));
    pk_messageStateReq req(4);
    tBlob reply;
    EXPECT_TRUE(server.request(req, kSerial, 5, reply));
}

TEST(TestServer, ScriptLinesDriveBothLinks) {
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    LoopbackDevice device(server.port());
    struct Case {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"# a note", true},
        {"", true},
        {"wait-device 5", true},
        {"wait-json 5", true},
        {R"(answer {"type":29,"version":4,"fields":{"kind":"json","payload":"{}"}})", true},
        {R"(request 5 {"type":1,"version":2,"fields":{"deviceNameFlag":0}})", true},
        {R"(json 5 {"action":"getFileList"})", true},
        {"sleep 1", true},
        {R"(answer {"type":99,"version":1})", false},
        {R"(request 5 {"type":1)", false},
        {R"(request soon {"type":1,"version":4})", false},
        {"request 5", false},
        {"shout hello", false},
    };
    // Comments, blank lines and well-formed commands succeed. An unknown message type, cut-off
    // JSON, a non-numeric timeout, a request with no envelope, and an unknown command all fail.
    for (const Case& c : cases) EXPECT_EQ(pk_runScriptLine(server, kSerial, c.line), c.ok) << c.line;
    // The recorded version 2 shows the device answered the scripted request in that request's
    // version.
    EXPECT_TRUE(anyRecordContains(server, R"("typeName":"StateRsp","version":2)"));
    EXPECT_TRUE(anyRecordContains(server, R"("echo":"getFileList")"));
}

TEST(TestServer, ARequestWithoutADeviceAnswerTimesOut) {
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    pk_messageStatisticsReq req(4);
    tBlob reply;
    // No device ever connects, so the request can only end through its 1-unit timeout, which is
    // recorded.
    EXPECT_FALSE(server.request(req, kSerial, 1, reply));
    EXPECT_TRUE(anyRecordContains(server, R"("dir":"timeout")"));
}

TEST(TestServer, EnvelopesCarryTypeVersionAndFields) {
    // Captures the log so the three rejected envelopes below can be counted.
    testsupport::LogCapture log;
    tJson env;
    ASSERT_TRUE(env.parse(R"({"type":11,"version":2,"fields":{"time":1767225600}})"));
    std::unique_ptr<pk_message> m = pk_messageFromEnvelope(env);
    ASSERT_TRUE(m);
    EXPECT_EQ(dynamic_cast<pk_messageTime&>(*m).getTime(), 1767225600);
    // Encoding adds typeName, which decoding does not need.
    EXPECT_EQ(pk_messageToEnvelope(*m).getJson(false),
              R"({"type":11,"typeName":"Time","version":2,"fields":{"time":1767225600}})");
    for (const char* bad : {R"({"version":2})", R"({"type":99,"version":1})", R"({"type":11,"version":1,"fields":{"time":"x"}})"}) {
        tJson b;
        ASSERT_TRUE(b.parse(bad));
        EXPECT_FALSE(pk_messageFromEnvelope(b)) << bad;
    }
    // Exactly one log line per rejected envelope; the valid round trip logs nothing.
    EXPECT_EQ(log.lines().size(), 3u);
}

} // namespace
