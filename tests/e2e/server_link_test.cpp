// The running program's links under hostile peers: a central server (the
// test server) that cuts a frame and reconnects, sends files under the
// program's own names, sends a configuration that would cut the sign off,
// and leaves fragmented messages unfinished; a customer system that uses
// what it may not.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "fake_customer_system.h"
#include "json/tJson.h"
#include "kt/sha1.h"
#include "kt/tFile.h"
#include "ovra_process.h"
#include "pk_testServer.h"
#include "protocol/pk_frame.h"
#include "protocol/pk_messages.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

namespace {

constexpr int kStartMs = 30000;
// The sign opens its links at its settings pass, every 30 s.
constexpr int kConnectMs = 90000;
constexpr int kStopMs = 30000;
// The larger flood of the customer system's link, as many requests as the
// sign under the address sanitizer cuts out in a few seconds on two cores.
constexpr int kCustomerFlood = 400000;

// Under the thread sanitizer the program's resident memory holds the
// sanitizer's shadow of every page it touched: the memory bounds are
// checked in the other builds only.
#ifdef OVRA_TSAN_BUILD
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

// The resident memory of a process in KiB; -1 when it cannot be read.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The highest resident memory of a process while work() runs.
long peakResidentKiB(pid_t pid, const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::atomic<long> peak{residentKiB(pid)};
    std::thread sampler([&] {
        while (!done) {
            const long now = residentKiB(pid);
            if (now > peak) peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    work();
    done = true;
    sampler.join();
    return peak;
}

// Empty when every object in the JSON text names each of its keys once;
// else the key named twice (or why the text does not read).
std::string keyNamedTwice(const cJSON* node) {
    std::set<std::string> names;
    for (const cJSON* child = node ? node->child : nullptr; child; child = child->next) {
        if (cJSON_IsObject(node) && child->string && !names.insert(child->string).second) return child->string;
        const std::string inner = keyNamedTwice(child);
        if (!inner.empty()) return inner;
    }
    return "";
}
std::string keyNamedTwice(const std::string& text) {
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root) return "<not JSON>";
    const std::string twice = keyNamedTwice(root);
    cJSON_Delete(root);
    return twice;
}

// The top-level objects of a stream of bare JSON objects, as they came.
std::vector<std::string> objectsOf(const std::string& stream) {
    std::vector<std::string> out;
    int depth = 0;
    bool inString = false, escaped = false;
    size_t start = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
        const char c = stream[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth++ == 0) start = i;
        } else if (c == '}' && depth > 0 && --depth == 0) {
            out.push_back(stream.substr(start, i - start + 1));
        }
    }
    return out;
}

class Links : public ::testing::Test {
protected:
    Links() : root_(dir_.dir("root")), work_(dir_.dir("work")) {
        dir_.dir("root/tmp");
        EXPECT_TRUE(server_.start(0));
        config_ = "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                  "  <basic bidMig=\"true\" pcdiEna=\"true\"/>\n"
                  "  <pcdi userEnabled=\"true\" server=\"127.0.0.1\" port=\"" +
                  std::to_string(customer_.port()) +
                  "\"/>\n"
                  "  <serverConnection server=\"127.0.0.1\" port=\"" +
                  std::to_string(server_.port()) + "\"/>\n</ovra>\n";
        dir_.file("work/cfg.xml", config_);
        dir_.file("work/statistics.stat", "kept statistics");
        dir_.file("work/centralSchedules.xml", "kept schedules");
        dir_.file("work/app_log_1.log", "kept log");
    }
    ~Links() override { server_.stop(); }

    // protocolLog: the transport's own lines go to the output ("-pl").
    void start(bool protocolLog = false) {
        std::vector<std::string> args{"-path" + work_};
        if (protocolLog) args.push_back("-pl");
        std::vector<std::string> environment{"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                                             "OVRA_WEB_PORTS=0"};
        // Under the address sanitizer freed memory would wait in its
        // quarantine: the program's resident memory is measured without one.
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":quarantine_size_mb=0");
        ovra_ = std::make_unique<e2e::OvraProcess>(args, environment, dir_.name("out.txt"));
        ASSERT_TRUE(ovra_->started());
        ASSERT_TRUE(ovra_->waitForOutput("main: app.inited", kStartMs)) << ovra_->output();
        ASSERT_TRUE(server_.waitForDevice(kConnectMs)) << ovra_->output();
    }
    void stop() {
        ovra_->signal(SIGTERM);
        EXPECT_NE(ovra_->waitForExit(kStopMs), -1) << ovra_->output();
    }

    // The state reply within timeout_s; false when none came.
    bool stateAnswered(int timeout_s) {
        pk_messageStateReq request(4);
        tBlob reply;
        if (!server_.request(request, pk_protocol::kAddressBroadcast, timeout_s, reply)) return false;
        std::unique_ptr<pk_message> state(pk_message::getMessage(&reply));
        return state && state->type() == pk_message::TYPE_STATE_RSP;
    }

    // A task (JSON text) on link 1 in a generic message; the device's answer.
    tJson task(const std::string& request) {
        pk_messageGenericReq message(4);
        message.set("json", request);
        tBlob reply;
        tJson answer;
        if (!server_.request(message, pk_protocol::kAddressBroadcast, 20, reply)) return answer;
        std::unique_ptr<pk_message> generic(pk_message::getMessage(&reply));
        if (generic && generic->type() == pk_message::TYPE_GENERIC_RSP)
            answer.parse(static_cast<pk_messageGenericRsp*>(generic.get())->getPayload());
        return answer;
    }
    // The name goes into the JSON text as it is: it may hold escapes.
    tJson sendFile(const std::string& name, const std::string& content) {
        tJson request;
        request.set("action", "handleTask");
        request.set("task", "addFile");
        request.set("stage", "sendFile");
        request.set("filename", "@name@");
        request.setBinary("content", content.data(), content.size());
        std::string text = request.getJson(false);
        text.replace(text.find("@name@"), 6, name);
        return task(text);
    }
    // The first fragment of a long message, cut after 100 of the 2048
    // payload bytes its header claims.
    static std::vector<uint8_t> cutFrame() {
        std::vector<uint8_t> big(5000, 0x5a);
        std::vector<uint8_t> frames;
        EXPECT_TRUE(pk_wire::appendMessage(frames, 0, pk_protocol::kAddressServer, pk_protocol::kAddressBroadcast,
                                           999, tBlob(big.data(), big.size()), 2048));
        frames.resize(pk_wire::kHeaderSize + 100);
        return frames;
    }
    std::string read(const std::string& name) const {
        tString text;
        return text.loadFromFile((work_ + "/" + name).c_str()) ? std::string(text) : std::string("<missing>");
    }

    testsupport::TempDir dir_;
    std::string root_, work_, config_;
    pk_testServer server_;
    FakeCustomerSystem customer_;
    std::unique_ptr<e2e::OvraProcess> ovra_;
};

TEST_F(Links, AFrameCutBeforeAReconnectionDoesNotStallTheNewConnection) {
    start();
    ASSERT_TRUE(stateAnswered(20)) << ovra_->output();
    // Only part of it arrives before the server goes.
    ASSERT_TRUE(server_.sendRaw(cutFrame(), 5000));
    server_.dropLinks();
    ASSERT_TRUE(server_.waitForDevice(kConnectMs)) << ovra_->output();
    // Answered at once on the new connection, well before any silence ends.
    EXPECT_TRUE(stateAnswered(2)) << ovra_->output();
    stop();
}

// The frame is cut right after the sign connected: its first bytes may be
// read before the sign has handled its own connection event.  A failure
// shows the transport's lines ("-pl").
TEST_F(Links, AFrameCutOnALiveConnectionIsDroppedAfterSilence) {
    start(true);
    ASSERT_TRUE(server_.sendRaw(cutFrame(), 5000));
    // The request behind the cut frame is read once the line is silent.
    EXPECT_TRUE(stateAnswered(testsupport::scaledMs(20000) / 1000)) << ovra_->output();
    EXPECT_NE(ovra_->output().find("frame dropped: cut short, then silence"), std::string::npos) << ovra_->output();
    stop();
}

TEST_F(Links, TheServerCannotReplaceTheProgramsOwnFilesNorCutTheSignOff) {
    start();
    for (const char* name : {"statistics.stat", "centralSchedules.xml", "app_log_1.log", "fileInfo.xml",
                             "events.xml", "boardId.rec", "ttsInfo.xml", "device.history"}) {
        const tJson answer = sendFile(name, "overwritten");
        EXPECT_TRUE(answer.has("result")) << name << " " << ovra_->output();
        EXPECT_FALSE(answer.getBool("result")) << name;
        EXPECT_NE(read(name).rfind("overwritten", 0), 0u) << name;
    }
    EXPECT_EQ(read("statistics.stat"), "kept statistics");
    // A name cut at a NUL would name another file.
    const tJson nul = sendFile("image.png\\u0000/x.png", "data");
    EXPECT_TRUE(nul.has("result")) << ovra_->output();
    EXPECT_FALSE(nul.getBool("result"));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/x.png").c_str()));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/image.png").c_str()));

    // A configuration that parses but holds no way back to the server.
    const tJson empty = sendFile("cfg.xml", "<ovra/>");
    EXPECT_TRUE(empty.has("result"));
    EXPECT_FALSE(empty.getBool("result"));
    EXPECT_TRUE(ovra_->waitForOutput("received config file refused, the sign would not reach its server", 10000));
    EXPECT_EQ(read("cfg.xml").find("<ovra/>"), std::string::npos);
    EXPECT_TRUE(stateAnswered(20)) << ovra_->output();
    EXPECT_EQ(ovra_->output().find("restart application"), std::string::npos);
    stop();
}

TEST_F(Links, MessagesLeftUnfinishedHoldBoundedMemoryAndGiveItBack) {
    start(true);
    ASSERT_TRUE(stateAnswered(20));
    const long before = residentKiB(ovra_->pid());
    ASSERT_GT(before, 0);
    // Six messages of 16 MiB, each sent but for its last fragment: held
    // whole, they would take 96 MiB.
    std::vector<uint8_t> body(pk_wire::kMaxMessageSize, 0x3c);
    for (uint32_t transaction = 100; transaction < 106; ++transaction) {
        std::vector<uint8_t> frames;
        ASSERT_TRUE(pk_wire::appendMessage(frames, 0, pk_protocol::kAddressServer, pk_protocol::kAddressBroadcast,
                                           transaction, tBlob(body.data(), body.size()), 2048));
        frames.resize(frames.size() - (pk_wire::kHeaderSize + 2048 + pk_wire::kCrcSize));
        ASSERT_TRUE(server_.sendRaw(frames, 60000));
    }
    // Everything sent has been read once a request behind it is answered.
    ASSERT_TRUE(stateAnswered(60)) << ovra_->output();
    const long held = residentKiB(ovra_->pid());
    const std::string output = ovra_->output();
    EXPECT_NE(output.find("dropped: too many messages in assembly"), std::string::npos);
    if (kResidentMemoryTells) {
        EXPECT_LT(held - before, 48L * 1024) << before << " KiB before, " << held << " KiB with six messages";
    }
    // A new connection drops them, and their memory goes back.
    server_.dropLinks();
    ASSERT_TRUE(server_.waitForDevice(kConnectMs)) << ovra_->output();
    ASSERT_TRUE(stateAnswered(20));
    ASSERT_TRUE(ovra_->waitForOutput("dropped: connection renewed", 10000)) << ovra_->output();
    const long after = residentKiB(ovra_->pid());
    if (kResidentMemoryTells) {
        EXPECT_LT(after - before, 16L * 1024) << before << " KiB before, " << after << " KiB after";
    }
    stop();
}

TEST_F(Links, TheCustomerSystemReadsItsRefusals) {
    start();
    ASSERT_TRUE(customer_.waitConnected(kConnectMs)) << ovra_->output();
    ASSERT_TRUE(customer_.push(R"({"action":"configureDevice","type":"request","id":"c1",)"
                               R"("mobile":{"sim":{"PIN":"1234"}},"audio":{"volume":40}})"));
    tJson configure;
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"c1")", &configure, 20000)) << ovra_->output();
    EXPECT_EQ(configure.getInt("errorCode"), 13);
    EXPECT_EQ(configure.getString("errorText"), "groups not allowed for the customer system: mobile");

    ASSERT_TRUE(customer_.push(R"({"action":"restartSystem","type":"request","id":"c2","mode":"reboot"})"));
    tJson restart;
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"c2")", &restart, 20000)) << ovra_->output();
    EXPECT_EQ(restart.getInt("errorCode"), 13);
    EXPECT_EQ(restart.getString("errorText"), "action 'restartSystem' is not allowed for the customer system");

    // Its own files are refused on this road too.
    for (const char* name : {"statistics.stat", "centralSchedules.xml", "app_log_1.log", "cfg.xml"}) {
        tJson send;
        send.set("action", "sendFile");
        send.set("type", "request");
        send.set("id", std::string("f_") + name);
        send.set("name", name);
        send.set("method", "base64");
        send.setBinary("content", "x", 1);
        ASSERT_TRUE(customer_.push(send.getJson(false)));
        tJson answer;
        ASSERT_TRUE(customer_.waitForMessage(std::string(R"("id":"f_)") + name + "\"", &answer, 20000));
        EXPECT_NE(answer.getInt("errorCode"), 0) << name;
    }
    EXPECT_EQ(read("statistics.stat"), "kept statistics");
    EXPECT_EQ(read("centralSchedules.xml"), "kept schedules");
    EXPECT_NE(read("cfg.xml").find("<serverConnection server=\"127.0.0.1\""), std::string::npos);
    EXPECT_NE(ovra_->output().find("prtS: action 'restartSystem' refused for the customer system"), std::string::npos);
    stop();
}

TEST_F(Links, AFloodOfBadFramesHoldsBoundedMemoryAndTheNextRequestIsAnsweredAtOnce) {
    start(true);
    ASSERT_TRUE(stateAnswered(20)) << ovra_->output();
    const long before = residentKiB(ovra_->pid());
    ASSERT_GT(before, 0);
    // 24 MiB of whole frames, each with a good header and a wrong CRC.
    std::vector<uint8_t> frame;
    pk_wire::FrameHeader header;
    header.msgType = 1;
    header.source = pk_protocol::kAddressServer;
    header.destination = pk_protocol::kAddressBroadcast;
    header.transaction = 7;
    header.totalLength = 2048;
    const std::vector<uint8_t> payload(2048, 0x11);
    pk_wire::appendFrame(frame, header, payload.data(), static_cast<uint16_t>(payload.size()));
    frame.back() ^= 0xff;
    std::vector<uint8_t> flood;
    flood.reserve(size_t(24) << 20);
    while (flood.size() + frame.size() <= (size_t(24) << 20)) flood.insert(flood.end(), frame.begin(), frame.end());

    bool answered = false;
    const long peak = peakResidentKiB(ovra_->pid(), [&] {
        ASSERT_TRUE(server_.sendRaw(flood, testsupport::scaledMs(60000))) << ovra_->output();
        // Only what the sockets hold is still to be read.
        answered = stateAnswered(5);
    });
    EXPECT_TRUE(answered) << ovra_->output();
    EXPECT_NE(ovra_->output().find("frame dropped: CRC mismatch"), std::string::npos);
    // Held whole, the flood alone would be 24 MiB.
    if (kResidentMemoryTells) {
        EXPECT_LT(peak - before, 8L * 1024) << before << " KiB before, " << peak << " KiB at the highest";
    }
    stop();
}

TEST_F(Links, AFloodOfTelegramsHoldsBoundedMemoryAndALaterRequestIsAnsweredWithinASecond) {
    start();
    ASSERT_TRUE(server_.waitForJsonLink(kConnectMs)) << ovra_->output();
    std::string answer;
    ASSERT_TRUE(server_.sendJson(R"({"action":"getDeviceInfo"})", answer, 20000)) << ovra_->output();
    const long before = residentKiB(ovra_->pid());
    ASSERT_GT(before, 0);
    // 400,000 telegrams, 10 MB, that the sign reads and answers with nothing.
    const std::string one = R"({"action":"flood","n":1})";
    std::string flood;
    flood.reserve(one.size() * 400000);
    for (int i = 0; i < 400000; ++i) flood += one;

    long waited_ms = -1;
    const long peak = peakResidentKiB(ovra_->pid(), [&] {
        ASSERT_TRUE(server_.sendJsonRaw(flood, testsupport::scaledMs(60000))) << ovra_->output();
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(server_.sendJsonRaw(R"({"action":"getDeviceInfo"})", 5000));
        if (server_.waitForJson("\"powerSupply\"", answer, testsupport::scaledMs(20000)))
            waited_ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
                    .count());
    });
    ASSERT_GE(waited_ms, 0) << ovra_->output();
    EXPECT_LT(waited_ms, testsupport::scaledMs(1000));
    // The flood did not fit: the sign said so in the log and to the server.
    EXPECT_TRUE(ovra_->waitForOutput("the queue was full", 5000));
    bool refused = false;
    for (const std::string& line : server_.records())
        refused = refused || line.find("telegrams dropped, the sign is busy") != std::string::npos;
    EXPECT_TRUE(refused);
    // Queued whole, the flood took several times its own size.
    if (kResidentMemoryTells) {
        EXPECT_LT(peak - before, 16L * 1024) << before << " KiB before, " << peak << " KiB at the highest";
    }
    stop();
}

// The customer system's link under floods of requests the sign does not
// know, back to back: the memory held stays bounded, a request sent after
// each flood is answered within a second, and the requests that did not fit
// are told in a bounded number of log lines, journal occurrences and
// notifications, not one each.
TEST_F(Links, AFloodOfCustomerRequestsHoldsBoundedMemoryAndALaterRequestIsAnsweredWithinASecond) {
    start();
    ASSERT_TRUE(customer_.waitConnected(kConnectMs)) << ovra_->output();
    ASSERT_TRUE(customer_.push(R"({"action":"getDeviceInfo","type":"request","id":"first"})"));
    ASSERT_TRUE(customer_.waitForText(R"("id":"first")", 0, 20000)) << ovra_->output();
    const long before = residentKiB(ovra_->pid());
    ASSERT_GT(before, 0);
    customer_.limitSendBuffer(64 * 1024);
    const auto began = std::chrono::steady_clock::now();
    const std::string one = R"({"action":"noSuchAction","type":"request","id":1})";
    for (const int telegrams : {10000, kCustomerFlood}) {
        SCOPED_TRACE(telegrams);
        std::string flood;
        flood.reserve(one.size() * static_cast<size_t>(telegrams));
        for (int i = 0; i < telegrams; ++i) flood += one;
        const std::string id = "after" + std::to_string(telegrams);
        const size_t from = customer_.receivedSize();
        long waited_ms = -1;
        const long peak = peakResidentKiB(ovra_->pid(), [&] {
            ASSERT_TRUE(customer_.push(flood)) << ovra_->output();
            const auto sent = std::chrono::steady_clock::now();
            ASSERT_TRUE(customer_.push(R"({"action":"getDeviceInfo","type":"request","id":")" + id + "\"}"));
            if (customer_.waitForText("\"id\":\"" + id + "\"", from, testsupport::scaledMs(20000)))
                waited_ms = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
                        .count());
        });
        ASSERT_GE(waited_ms, 0) << ovra_->output();
        std::printf("flood of %d requests: the next one answered after %ld ms, %ld KiB more at the highest\n",
                    telegrams, waited_ms, peak - before);
        EXPECT_LT(waited_ms, testsupport::scaledMs(1000)) << ovra_->output();
        // Read whole, the larger flood alone would be 19 MB.
        if (kResidentMemoryTells) {
            EXPECT_LT(peak - before, 16L * 1024) << before << " KiB before, " << peak << " KiB at the highest";
        }
    }
    const long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count() + 1;
    // At most one report a pass of the link's thread: 500 ms apart, or
    // 200 ms while a flood keeps it answering.
    const long bound = 5 * seconds + 2;

    ASSERT_TRUE(ovra_->waitForOutput("request(s) dropped", 5000));
    long lines = 0;
    std::istringstream output(ovra_->output());
    for (std::string line; std::getline(output, line);) lines += line.find("request(s) dropped") != std::string::npos;
    EXPECT_LE(lines, bound) << seconds << " s of floods";

    long notifications = 0;
    int64_t dropped = 0;
    for (const std::string& object : objectsOf(customer_.received())) {
        if (object.find(R"("action":"requestsDropped")") == std::string::npos) continue;
        tJson refusal;
        ASSERT_TRUE(refusal.parse(object));
        EXPECT_EQ(refusal.getString("type"), "notification");
        EXPECT_EQ(refusal.getInt("errorCode"), 15);
        ++notifications;
        dropped += refusal.getInt("dropped");
    }
    EXPECT_GE(notifications, 1);
    EXPECT_LE(notifications, lines);
    EXPECT_GT(dropped, 10000) << "most of the floods did not fit";
    EXPECT_LT(dropped, 10000 + kCustomerFlood);

    ASSERT_TRUE(customer_.push(R"({"action":"getEvents","type":"request","id":"journal"})"));
    tJson journal;
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"journal")", &journal, 20000)) << ovra_->output();
    int64_t occurrences = -1;
    for (int i = 0; i < journal.arraySize("events"); ++i) {
        tJson event;
        if (journal.arrayItem("events", i, event) && event.getString("msg") == "pcdi request dropped, queue full")
            occurrences = event.getInt("occ");
    }
    EXPECT_GE(occurrences, 1);
    EXPECT_LE(occurrences, bound);
    stop();
}

// One table over every action: the server's JSON telegrams on link 2 and
// in generic messages on link 1, the customer system's requests on its own
// link.  Each answer names each key once.
TEST_F(Links, EveryJsonAnswerNamesEachKeyOnce) {
    start();
    ASSERT_TRUE(server_.waitForJsonLink(kConnectMs)) << ovra_->output();
    ASSERT_TRUE(customer_.waitConnected(kConnectMs)) << ovra_->output();
    dir_.file("work/shown.png", "not really a picture");
    enum : unsigned { LINK2 = 1, LINK1 = 2, BOTH = LINK1 | LINK2 };
    struct Case {
        const char* telegram;  // without the customer's envelope
        unsigned server;       // the server's links that answer it
    };
    const Case cases[] = {
        {R"("action":"state","deviceNameFlag":0)", BOTH},
        {R"("action":"events","task":1)", BOTH},
        {R"("action":"time","time":1700000000)", 0},
        {R"("action":"getInfo")", BOTH},
        {R"("action":"statistics")", BOTH},
        {R"("action":"displayConfig")", BOTH},
        {R"("action":"schedules")", BOTH},
        {R"("action":"images")", BOTH},
        {R"("action":"setGloPos","lat":50000,"lon":8000)", 0},
        {R"("action":"retrieveFramebufferContent","mimeType":"image/gif")", BOTH},
        {R"("action":"restartSystem","mode":"none")", BOTH},
        {R"("action":"getMobileState","deviceInfo":true,"simInfo":true,"apnInfo":true)", BOTH},
        {R"("action":"configureDevice","audio":{"volume":40})", BOTH},
        {R"("action":"getNetworkState")", BOTH},
        {R"("action":"getDeviceInfo")", BOTH},
        {R"("action":"playTTS","text":"")", BOTH},
        {R"("action":"getFileList","checksum":true)", BOTH},
        {R"("action":"getEvents")", BOTH},
        {R"("action":"clearEvents")", BOTH},
        // Tasks travel in generic messages only.
        {R"("action":"handleTask","task":"addFile","stage":"checkCs","filename":"shown.png","cs":"00")", LINK1},
        {R"("action":"handleTask","task":"addFile","stage":"sendFile","filename":"sent.txt","content":"eA==")", LINK1},
        {R"("action":"handleTask","task":"showFile","filename":"shown.png","frm":0)", LINK1},
        // The customer system's own requests; the server knows none of them.
        {R"("action":"sendFile","name":"c.txt","method":"base64","content":"eA==")", 0},
        {R"("action":"sendImagePart","name":"p.png","refName":"shown.png","posX":1,"posY":1,"method":"base64","content":"eA==")", 0},
        {R"("action":"showImage","name":"shown.png")", 0},
        {R"("action":"imagePresent","name":"shown.png")", 0},
        {R"("action":"getFile","name":"shown.png")", 0},
        {R"("action":"removeImage","name":"gone.png")", 0},
        {R"("action":"setSystemTime","format":"utc")", 0},
        {R"("action":"parameterDescription")", 0},
        {R"("action":"parameter")", 0},
        {R"("action":"changeParameter","name":"sendNotificationStatus","value":60)", 0},
        {R"("action":"resetStatistic")", 0},
        {R"("action":"version")", 0},
        {R"("action":"noSuchAction")", 0},
    };
    std::vector<std::string> tags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.telegram);
        const std::string telegram = std::string("{") + c.telegram + "}";
        if (c.server & LINK2) {
            std::string answer;
            ASSERT_TRUE(server_.sendJson(telegram, answer, 20000)) << ovra_->output();
            EXPECT_EQ(keyNamedTwice(answer), "") << "link 2: " << answer;
        }
        if (c.server & LINK1) {
            pk_messageGenericReq message(4);
            message.set("json", telegram);
            tBlob reply;
            ASSERT_TRUE(server_.request(message, pk_protocol::kAddressBroadcast, 20, reply));
            std::unique_ptr<pk_message> generic(pk_message::getMessage(&reply));
            ASSERT_TRUE(generic && generic->type() == pk_message::TYPE_GENERIC_RSP);
            const std::string payload = static_cast<pk_messageGenericRsp*>(generic.get())->getPayload();
            EXPECT_EQ(keyNamedTwice(payload), "") << "link 1: " << payload;
        }
        // The customer system sends the same with its envelope, asking for
        // every optional member the envelope may carry.
        tags.push_back("\"id\":\"k" + std::to_string(tags.size()) + "\"");
        ASSERT_TRUE(customer_.push(std::string("{") + c.telegram + ",\"type\":\"request\"," + tags.back() +
                                   ",\"identify\":true,\"addProcessingTime\":true}"));
    }
    ASSERT_TRUE(customer_.waitForMessage(tags.back(), nullptr, 20000)) << ovra_->output();
    const std::vector<std::string> objects = objectsOf(customer_.received());
    for (size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(cases[i].telegram);
        int answers = 0;
        for (const std::string& object : objects)
            if (object.find(tags[i] + ",") != std::string::npos || object.find(tags[i] + "}") != std::string::npos) {
                ++answers;
                EXPECT_EQ(keyNamedTwice(object), "") << "customer link: " << object;
                tJson parsed;
                ASSERT_TRUE(parsed.parse(object));
                EXPECT_EQ(parsed.getString("type"), "response") << object;
            }
        EXPECT_EQ(answers, 1);
    }
    stop();
}

// The set-up FORMAT.md gives for the customer system's link, as it stands
// there with this customer system's address, connects the sign, and a
// request as the document describes it is answered.
TEST_F(Links, TheDocumentedCustomerLinkSetUpConnects) {
    std::ifstream file(OVRA_FORMAT_MD);
    std::stringstream text;
    text << file.rdbuf();
    const std::string doc = text.str();
    const std::string begin = "<!-- customer link setup: begin -->\n", end = "<!-- customer link setup: end -->";
    const size_t from = doc.find(begin), to = doc.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::string setup;
    std::istringstream lines(doc.substr(from + begin.size(), to - from - begin.size()));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    ", 0) == 0) setup += line.substr(4) + "\n";
    const auto replace = [&](const std::string& what, const std::string& with) {
        const size_t at = setup.find(what);
        ASSERT_NE(at, std::string::npos) << what << " in\n" << setup;
        setup.replace(at, what.size(), with);
    };
    replace("server=\"192.0.2.10\"", "server=\"127.0.0.1\"");
    replace("port=\"5000\"", "port=\"" + std::to_string(customer_.port()) + "\"");
    // The sign's own settings besides it: its time zone and its server.
    replace("<ovra>\n", "<ovra>\n  <device timezone=\"UTC\"/>\n  <serverConnection server=\"127.0.0.1\" port=\"" +
                            std::to_string(server_.port()) + "\"/>\n");
    dir_.file("work/cfg.xml", setup);
    start();
    ASSERT_TRUE(customer_.waitConnected(kConnectMs)) << setup << ovra_->output();
    ASSERT_TRUE(customer_.push(R"({"action":"version","type":"request","id":"v1"})"));
    tJson answer;
    ASSERT_TRUE(customer_.waitForMessage(R"("id":"v1")", &answer, 20000)) << ovra_->output();
    EXPECT_EQ(answer.getString("type"), "response");
    EXPECT_EQ(answer.getString("version"), "1.21");
    EXPECT_EQ(answer.getInt("errorCode"), 0);
    stop();
}

} // namespace
