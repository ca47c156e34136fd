// The link over loopback sockets on the test clock: what a source puts on
// the wire, a source's content arriving at a drain, keep-alives, the
// drain's silence limit and retry, a port held by another program, and
// the state texts of the web status.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "kt/clock.h"
#include "kt/tClientSocket.h"
#include "kt/tServerSocket.h"
#include "sync/pk_sync.h"
#include "testsupport/time_scale.h"

namespace {

// The log and content hooks are plain function pointers with no context argument, so what they
// collect lives in globals.
std::mutex g_mutex;
std::vector<std::string> g_log;       // guarded by g_mutex
std::vector<std::string> g_received;  // guarded by g_mutex

void logLine(const char* line) {
    std::lock_guard<std::mutex> l(g_mutex);
    g_log.push_back(line);
}
void onContent(const tJson& message) {
    std::lock_guard<std::mutex> l(g_mutex);
    g_received.push_back(message.getJson());
}

// Real time: sockets and the thread's idle periods do not follow the test clock.
bool waitFor(const std::function<bool()>& done) { return testsupport::waitUntil(done, 10000); }

std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Matches any part of a line, so tests can check a line by its tail.
bool logged(const std::string& text) {
    std::lock_guard<std::mutex> l(g_mutex);
    for (const std::string& line : g_log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::vector<std::string> received() {
    std::lock_guard<std::mutex> l(g_mutex);
    return g_received;
}

// A peer of the test: collects every byte it receives and counts connections.
struct Peer {
    // Counts a connection on either side: CONNECTED when the peer is a client, CLIENT_CONNECTED
    // when it is a server.
    static void onEvent(void* owner, tClientSocket* socket, int event, int) {
        Peer* self = static_cast<Peer*>(owner);
        std::lock_guard<std::mutex> l(self->m);
        if (event == SOCKET_EV_CONNECTED || event == SOCKET_EV_CLIENT_CONNECTED) ++self->connections;
        if (event == SOCKET_EV_DATA && socket) {
            char buffer[4096];
            int n;
            while ((n = socket->RecvBuf(buffer, sizeof buffer)) > 0) self->bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    std::string text() {
        std::lock_guard<std::mutex> l(m);
        return bytes;
    }
    int connectionCount() {
        std::lock_guard<std::mutex> l(m);
        return connections;
    }
    std::mutex m;
    std::string bytes;
    int connections = 0;
};

class SyncLink : public ::testing::Test {
protected:
    SyncLink() {
        // The globals outlive each test, so each test starts with them emptied.
        std::lock_guard<std::mutex> l(g_mutex);
        g_log.clear();
        g_received.clear();
    }
    // Moves the manual clock that the pk_sync timers follow; sockets and idle periods still need
    // real time, hence waitFor.
    void pass(int seconds) { clock_->advanceMs(int64_t(seconds) * 1000); }

    // A source listening on a port of the system's choice.
    std::unique_ptr<pk_sync> listeningSource() {
        // Port 0 lets the system pick one, and passing kRetry_s lets the first listen happen.
        auto source = std::make_unique<pk_sync>(pk_sync::Role::Source, &logLine, "", 0, nullptr);
        pass(pk_sync::kRetry_s);
        EXPECT_TRUE(waitFor([&] { return source->listeningPort() != 0; }));
        return source;
    }

    kt::ScopedManualClock clock_;
};

TEST_F(SyncLink, ContentOfTheSourceArrivesAtTheDrainAsSent) {
    auto source = listeningSource();
    pk_sync drain(pk_sync::Role::Drain, &logLine, "127.0.0.1", source->listeningPort(), &onContent);
    // The drain's first connect also waits kRetry_s.
    pass(pk_sync::kRetry_s);
    ASSERT_TRUE(waitFor([&] { return source->getState() == "Master (1 clients) | idle"; })) << source->getState();

    tJson message;
    message.set("action", "sync");
    message.set("type", "request");
    // 300000 bytes exceed kReadPieceBytes, so the drain receives the message over several reads
    // and must join them.
    const std::vector<uint8_t> fb(300000, 0x5A);  // more than one read piece
    message.setBinary("fb2", fb.data(), fb.size());
    source->sync(message.getJson());
    ASSERT_TRUE(waitFor([&] { return received().size() == 1; }));
    EXPECT_EQ(message.getJson(), received()[0]);
    // Receiving data restarted the drain's silence limit, hence the full 120 s.
    EXPECT_EQ("Slave | idle (timeout in 120s)", drain.getState());
}

TEST_F(SyncLink, EachMessageIsCompactJsonWithAZeroByteAndKeepAlivesFollowEveryMinute) {
    auto source = listeningSource();
    Peer peer;
    tClientSocket socket(&peer);
    socket.RegisterCallbacks(&Peer::onEvent);
    socket.SetAddress("127.0.0.1");
    socket.set_port(source->listeningPort());
    // A plain client socket connects as the drain, so the exact bytes the source sends can be
    // compared.
    ASSERT_TRUE(socket.Open(false));
    ASSERT_TRUE(waitFor([&] { return source->getState() == "Master (1 clients) | idle"; }));

    source->sync("{\"action\":\"sync\",\"type\":\"request\",\"fb0\":\"AAEC\"}");
    const std::string content = std::string("{\"action\":\"sync\",\"type\":\"request\",\"fb0\":\"AAEC\"}") + '\0';
    ASSERT_TRUE(waitFor([&] { return peer.text() == content; })) << peer.text();

    // Content does not restart the keep-alive timer, which started when listening opened. After 59
    // s nothing more has arrived, and one more second brings exactly one keep-alive. The real-time
    // sleep lets the sync thread run several passes first.
    pass(pk_sync::kKeepAliveEvery_s - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(content, peer.text());
    pass(1);
    const std::string keepAlive = std::string("{\"action\":\"keepAlive\"}") + '\0';
    ASSERT_TRUE(waitFor([&] { return peer.text() == content + keepAlive; })) << peer.text();
    pass(pk_sync::kKeepAliveEvery_s);
    ASSERT_TRUE(waitFor([&] { return peer.text() == content + keepAlive + keepAlive; })) << peer.text();
    socket.Close();
}

TEST_F(SyncLink, ContentWithoutAConnectedDrainIsDropped) {
    auto source = listeningSource();
    source->sync("{\"action\":\"sync\"}");
    EXPECT_TRUE(waitFor([&] { return logged("no client connected, 18 bytes dropped"); }));
}

TEST_F(SyncLink, SilentSourceIsLeftAfterTwoMinutesAndConnectedAgainAfterTheRetryWait) {
    Peer peer;
    tServerSocket server(&peer);
    server.RegisterCallbacks(&Peer::onEvent);
    ASSERT_TRUE(server.Open());
    pk_sync drain(pk_sync::Role::Drain, &logLine, "127.0.0.1", server.port(), &onContent);
    // The constructor armed the retry timer, so nothing is tried for the first 25 s.
    EXPECT_EQ("Slave (reconnect in 25s)", drain.getState());
    pass(pk_sync::kRetry_s);
    ASSERT_TRUE(waitFor([&] { return peer.connectionCount() == 1 && server.clientCount() == 1; }));
    ASSERT_TRUE(waitFor([&] { return drain.getState() == "Slave | idle (timeout in 120s)"; })) << drain.getState();

    // A keep-alive restarts the two minutes.
    pass(100);
    const std::string keepAlive = std::string("{\"action\":\"keepAlive\"}") + '\0';
    EXPECT_EQ(1, server.broadcast(keepAlive.data(), static_cast<int>(keepAlive.size())));
    ASSERT_TRUE(waitFor([&] { return drain.getState() == "Slave | idle (timeout in 120s)"; })) << drain.getState();
    // 119 s after the keep-alive there is still no timeout; the next second ends the connection.
    pass(pk_sync::kSilenceLimit_s - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(logged("keep alive timeout occured"));

    pass(1);
    ASSERT_TRUE(waitFor([&] { return logged("keep alive timeout occured"); }));
    ASSERT_TRUE(waitFor([&] { return drain.getState() == "Slave (reconnect in 25s)"; })) << drain.getState();
    ASSERT_TRUE(waitFor([&] { return server.clientCount() == 0; }));
    // After the retry wait the drain connects again, and the peer counts a second connection.
    pass(pk_sync::kRetry_s);
    EXPECT_TRUE(waitFor([&] { return peer.connectionCount() == 2 && server.clientCount() == 1; }));
}

TEST_F(SyncLink, DrainWithoutASourceTriesAgainAfterTheRetryWait) {
    // A port nobody listens on: one the system gave out and took back.
    uint16_t port = 0;
    {
        // The probe closes at the end of this block, so the port it was given is free again.
        tServerSocket probe(nullptr);
        ASSERT_TRUE(probe.Open());
        port = probe.port();
    }
    pk_sync drain(pk_sync::Role::Drain, &logLine, "127.0.0.1", port, &onContent);
    pass(pk_sync::kRetry_s);
    // The failed connect is logged with the socket's error and the next try 25 s later.
    ASSERT_TRUE(waitFor([&] { return logged("ended (err: 111), connect again in 25 s"); }));
    EXPECT_TRUE(waitFor([&] { return drain.getState() == "Slave (reconnect in 25s)"; })) << drain.getState();
}

TEST_F(SyncLink, PortHeldByAnotherProgramIsLeftToItAndListeningTriedAgain) {
    Peer holder;
    tServerSocket other(&holder);
    ASSERT_TRUE(other.Open());
    // The source tries to listen on the port that other already holds.
    pk_sync source(pk_sync::Role::Source, &logLine, "", other.port(), nullptr);
    EXPECT_EQ("Master (reconnect in 25s)", source.getState());
    pass(pk_sync::kRetry_s);
    // The log names the holder (this test program) and what the operator can do.
    const std::string self = readText("/proc/self/comm");
    ASSERT_TRUE(waitFor([&] {
        return logged("address allready in use by " + self.substr(0, self.find('\n')) + " (pid " +
                      std::to_string(getpid()) +
                      "): stop that program or choose another port in the display synchronisation settings; "
                      "listen again in 25 s");
    }));
    ASSERT_TRUE(waitFor([&] { return logged("not listening, listen again in 25 s"); }));
    EXPECT_TRUE(waitFor([&] { return source.getState() == "Master (reconnect in 25s)"; })) << source.getState();
    EXPECT_TRUE(other.isListening());
}

TEST_F(SyncLink, DrainIgnoresContentHandedToIt) {
    // The manual clock is never moved, so the retry wait never ends and port 1 is never tried;
    // sync() returns at once for a drain.
    pk_sync drain(pk_sync::Role::Drain, &logLine, "127.0.0.1", 1, &onContent);
    drain.sync("{\"action\":\"sync\"}");
    // A drain has no server socket, so its listening port is 0.
    EXPECT_EQ(0u, drain.listeningPort());
    EXPECT_EQ("Slave (reconnect in 25s)", drain.getState());
}

} // namespace
