/*
 * Exercises the client and server socket classes over real loopback TCP connections. The test
 * thread drives the sockets while their callbacks arrive on other threads. Each Client or Server
 * pairs a socket with a Recorder registered as its owner, so every event, its error code and any
 * received bytes land in mutex-guarded members that tests wait on through a condition variable.
 * RawListener and hand-made raw sockets act as peers that refuse, stall, never read or reset,
 * which drives the error, timeout and flow-control paths. Sockets are configured (callback,
 * address, port, timeouts) before Open, and tests wait for the matching event before asserting on
 * state that another thread sets.
 */
#include "kt/tClientSocket.h"
#include "kt/tServerSocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Everything a socket told its owner, in order, plus the bytes read.
struct Recorder {
    // Guards events, errors and data; the wait predicates run with it held, and callers outside
    // the callback must take it before touching the members directly.
    std::mutex m;
    std::condition_variable cv;
    // Parallel to errors: errors[i] is the code that came with events[i], in arrival order.
    std::vector<int> events;
    std::vector<int> errors;
    std::string data;
    // When false, the callback records SOCKET_EV_DATA without draining the socket, so a test can
    // see how unread data is announced.
    bool readOnData = true;

    void add(int event, int err) {
        std::lock_guard<std::mutex> l(m);
        events.push_back(event);
        errors.push_back(err);
        cv.notify_all();
    }
    // Also true for an event recorded before the call, because the predicate counts the whole
    // history; false only after the timeout runs out.
    bool waitFor(int event, std::chrono::milliseconds t = 5000ms) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, t, [&] { return count(event) > 0; });
    }
    // Compares the total byte count, so data split over any number of reads satisfies it.
    bool waitForData(size_t bytes, std::chrono::milliseconds t = 5000ms) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, t, [&] { return data.size() >= bytes; });
    }
    // Takes no lock, so the caller must already hold m; the wait predicates and countOf both do.
    int count(int event) const {
        int n = 0;
        for (int e : events) n += e == event;
        return n;
    }
    // Returns the code of the earliest matching event, or -1 when that event never came.
    int errorOf(int event) {
        std::lock_guard<std::mutex> l(m);
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == event) return errors[i];
        return -1;
    }
    int countOf(int event) {
        std::lock_guard<std::mutex> l(m);
        return count(event);
    }
    // Loops until RecvBuf returns 0 or less, appending each chunk under the lock and waking
    // waiters per chunk. The thread_local buffer keeps 64 KiB off the stack and apart between
    // callback threads.
    void read(tClientSocket* s) {
        static thread_local char buf[65536];
        int n;
        while ((n = s->RecvBuf(buf, sizeof buf)) > 0) {
            std::lock_guard<std::mutex> l(m);
            data.append(buf, static_cast<size_t>(n));
            cv.notify_all();
        }
    }
    // Reads before add, so by the time a waiter sees SOCKET_EV_DATA the bytes that caused it are
    // already in data.
    static void callback(void* owner, tClientSocket* s, int event, int err) {
        auto* r = static_cast<Recorder*>(owner);
        if (event == SOCKET_EV_DATA && r->readOnData) r->read(s);
        r->add(event, err);
    }
};

// The count includes the descriptor opendir holds and the directory's own entries, so only the
// difference between two calls is meaningful.
int openDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// A colon in the address selects IPv6. The function binds a throwaway socket to that family's
// loopback on port 0 and reports whether the bind worked, so tests can skip on hosts without ::1.
bool loopbackAvailable(const char* address) {
    int family = std::strchr(address, ':') ? AF_INET6 : AF_INET;
    int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0) return false;
    bool ok;
    if (family == AF_INET6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ::close(fd);
    return ok;
}

// A plain listening socket on the IPv4 loopback, for peers that misbehave.
struct RawListener {
    int fd = -1;
    uint16_t port = 0;
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. A backlog
    // of 0 is used by tests that need a queue that fills at once.
    explicit RawListener(int backlog = 4) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, backlog);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~RawListener() { ::close(fd); }
    // Blocks until a peer is queued; returns the new descriptor, or -1 on failure.
    int acceptOne() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

// A client socket with a recorder, connected to 127.0.0.1:port.
struct Client {
    Recorder rec;
    // &rec becomes the owner pointer passed back as the first callback argument. Because rec is
    // declared first, it is built before sock and destroyed after it.
    tClientSocket sock{&rec};
    explicit Client(uint16_t port, const char* host = "127.0.0.1") {
        sock.RegisterCallbacks(&Recorder::callback);
        sock.SetAddress(host);
        sock.set_port(port);
        sock.setConnectTimeout(2000);
    }
};

struct Server {
    Recorder rec;
    // The server reports its events into rec through the same Recorder callback as a client.
    tServerSocket sock{&rec};
    explicit Server(const char* host = "") {
        sock.RegisterCallbacks(&Recorder::callback);
        sock.SetAddress(host);
        // Port 0 asks for any free port; tests read the chosen one back with sock.port() after
        // Open.
        sock.set_port(0);
    }
    // Polls clientCount every 10 ms, up to 500 times (about five seconds). It needs an exact
    // match, so it also serves to wait for the count to drop.
    bool waitForClients(int n) {
        for (int i = 0; i < 500; ++i) {
            if (sock.clientCount() == n) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// Where the server listens and where the client connects; an empty server
// address is the dual-stack wildcard, which takes both families.
struct Route {
    const char* server;
    const char* client;
};
// Each entry becomes one instance of the parameterised test: the wildcard server is tried with an
// IPv4 client, an IPv6 client and a name that resolves to either.
std::vector<Route> routes() {
    return {{"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}, {"", "127.0.0.1"}, {"", "::1"}, {"", "localhost"}};
}
} // namespace

class SocketFamily : public ::testing::TestWithParam<Route> {};

TEST_P(SocketFamily, ClientAndServerExchangeBytesAndReportEachStep) {
    const char* address = GetParam().client;
    // Only client addresses with a colon need ::1; the wildcard server with an IPv4 or name client
    // still runs without it.
    if (std::strchr(address, ':') && !loopbackAvailable(address)) GTEST_SKIP() << "no IPv6 loopback";
    Server server(GetParam().server);
    ASSERT_TRUE(server.sock.Open());
    ASSERT_TRUE(server.sock.isListening());
    ASSERT_NE(server.sock.port(), 0);
    // Open has returned, but the listening event may be delivered on another thread, so the test
    // waits for it rather than counting events.
    EXPECT_TRUE(server.rec.waitFor(SOCKET_EV_LISTENING));

    Client client(server.sock.port(), address);
    ASSERT_TRUE(client.sock.Open(false));
    EXPECT_TRUE(client.sock.boConnected());
    EXPECT_EQ(client.sock.lastError(), 0);
    ASSERT_TRUE(client.rec.waitFor(SOCKET_EV_CONNECTED));
    {
        std::lock_guard<std::mutex> l(client.rec.m);
        EXPECT_EQ(client.rec.events.front(), SOCKET_EV_CONNECTING);
    }
    ASSERT_TRUE(server.rec.waitFor(SOCKET_EV_CLIENT_CONNECTED));
    EXPECT_EQ(server.rec.countOf(SOCKET_EV_ACCEPTED), 1);
    ASSERT_TRUE(server.waitForClients(1));

    const std::string hello = "hello server";
    EXPECT_EQ(client.sock.SendBuf(hello.data(), static_cast<int>(hello.size())), static_cast<int>(hello.size()));
    ASSERT_TRUE(server.rec.waitForData(hello.size()));
    EXPECT_EQ(server.rec.data, hello);

    const std::string answer = "hello client";
    // The pointer from getClient_unsave is only used between lock and unlock. With one client,
    // index 1 must be null.
    server.sock.lock();
    tClientSocket* peer = server.sock.getClient_unsave(0);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(server.sock.getClient_unsave(1), nullptr);
    EXPECT_EQ(peer->SendBuf(answer.data(), static_cast<int>(answer.size())), static_cast<int>(answer.size()));
    server.sock.unlock();
    ASSERT_TRUE(client.rec.waitForData(answer.size()));
    EXPECT_EQ(client.rec.data, answer);

    // Close updates the client's own state at once; the server notices on its own thread, hence
    // the waits that follow.
    client.sock.Close();
    EXPECT_FALSE(client.sock.boConnected());
    EXPECT_TRUE(server.rec.waitFor(SOCKET_EV_CLIENT_DISCONNECTED));
    EXPECT_TRUE(server.waitForClients(0));
}

INSTANTIATE_TEST_SUITE_P(Loopback, SocketFamily, ::testing::ValuesIn(routes()));

TEST(tClientSocket, RefusedConnectionIsAnErrorEvent) {
    uint16_t port;
    {
        // The listener closes at the end of this block, leaving a port that was free a moment ago
        // and now has no listener.
        RawListener l;  // a port that was free a moment ago and has no listener now
        port = l.port;
    }
    Client c(port);
    // With false, Open waits for the connect to finish, so its result is the outcome; the error
    // still also arrives as an event.
    EXPECT_FALSE(c.sock.Open(false));
    ASSERT_TRUE(c.rec.waitFor(SOCKET_EV_ERROR));
    EXPECT_EQ(c.rec.errorOf(SOCKET_EV_ERROR), ECONNREFUSED);
    EXPECT_EQ(c.sock.lastError(), ECONNREFUSED);
    EXPECT_FALSE(c.sock.boConnected());
    EXPECT_FALSE(c.sock.isConnecting());
    int err = 0;
    // Sending on an unconnected socket returns a negative count and reports ENOTCONN through the
    // optional error pointer.
    EXPECT_LT(c.sock.SendBuf("x", 1, &err), 0);
    EXPECT_EQ(err, ENOTCONN);
}

TEST(tClientSocket, UnknownHostOrNoAddressIsAnErrorEvent) {
    // A name look-up may have to wait for a resolver that does not answer.
    Client unknown(80, "no-such-host.invalid");
    EXPECT_FALSE(unknown.sock.Open(false));
    // Allows a minute because a name look-up may wait on an unresponsive resolver.
    EXPECT_TRUE(unknown.rec.waitFor(SOCKET_EV_ERROR, 60000ms));
    EXPECT_NE(unknown.sock.lastError(), 0);

    Client none(80, "");
    EXPECT_FALSE(none.sock.Open(false));
    EXPECT_TRUE(none.rec.waitFor(SOCKET_EV_ERROR));
    // An empty address fails with EDESTADDRREQ without any look-up.
    EXPECT_EQ(none.sock.lastError(), EDESTADDRREQ);
}

TEST(tClientSocket, PeerThatNeverAnswersTimesOutWithinTheConnectTimeOut) {
    // A listener whose queue is full drops further handshakes unanswered.
    RawListener l(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(l.port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    // Gives the filler handshakes time to occupy the queue before the client tries.
    std::this_thread::sleep_for(50ms);
    Client c(l.port);
    c.sock.setConnectTimeout(300);
    const auto start = Clock::now();
    EXPECT_FALSE(c.sock.Open(false));
    // A 300 connect timeout must end Open well inside two seconds, much earlier than the 2000
    // default set by Client.
    EXPECT_LT(Clock::now() - start, 2000ms);
    ASSERT_TRUE(c.rec.waitFor(SOCKET_EV_ERROR));
    EXPECT_EQ(c.rec.errorOf(SOCKET_EV_ERROR), ETIMEDOUT);
    for (int fd : fillers) ::close(fd);
}

TEST(tClientSocket, CloseWhileConnectingReturnsPromptlyWithoutEvents) {
    RawListener l(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(l.port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(50ms);
    {
        Client c(l.port);
        c.sock.setConnectTimeout(30000);
        // Without an argument, Open returns as soon as the connect is under way, leaving
        // isConnecting true.
        ASSERT_TRUE(c.sock.Open());
        EXPECT_TRUE(c.sock.isConnecting());
        std::this_thread::sleep_for(50ms);
        const auto start = Clock::now();
        // Close must abandon a connect that could otherwise wait 30000 within one second, and
        // report no error event for it.
        c.sock.Close();
        EXPECT_LT(Clock::now() - start, 1000ms);
        EXPECT_EQ(c.rec.countOf(SOCKET_EV_ERROR), 0);
        // Destruction while connecting is the same path.
        ASSERT_TRUE(c.sock.Open());
    }
    for (int fd : fillers) ::close(fd);
}

TEST(tClientSocket, PeerCloseAndPeerResetGiveDisconnectAndError) {
    struct Case {
        bool reset;
        int event;
        int err;
    };
    // An orderly close must give DISCONNECTED with code 0; a reset must give ERROR with
    // ECONNRESET. Both must keep the "bye" already sent.
    for (const Case& k : {Case{false, SOCKET_EV_DISCONNECTED, 0}, Case{true, SOCKET_EV_ERROR, ECONNRESET}}) {
        SCOPED_TRACE(k.reset ? "reset" : "close");
        RawListener l;
        Client c(l.port);
        ASSERT_TRUE(c.sock.Open(false));
        int peer = l.acceptOne();
        ASSERT_GE(peer, 0);
        ASSERT_EQ(::send(peer, "bye", 3, 0), 3);
        if (k.reset) {
            // A reset discards unread bytes, so the test waits until "bye" has been read before
            // resetting.
            ASSERT_TRUE(c.rec.waitForData(3));  // a reset throws away what was not read
            // Linger on with a zero timeout makes close abort the connection with a reset instead
            // of a normal shutdown.
            linger lg{1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
        ::close(peer);
        ASSERT_TRUE(c.rec.waitFor(k.event));
        EXPECT_EQ(c.rec.errorOf(k.event), k.err);
        EXPECT_EQ(c.rec.data, "bye");
        EXPECT_FALSE(c.sock.boConnected());
    }
}

TEST(tClientSocket, WouldBlockIsZeroWithErrno11AndBlockingSendEndsAtItsTimeOut) {
    RawListener l;
    // Set on the listener before accept, so the accepted peer starts with the small receive
    // window. Together with the client's 16384 send buffer, this limits how much can be in flight.
    int small = 4096;
    ::setsockopt(l.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    Client c(l.port);
    c.sock.setSendBufferSize(16384);
    ASSERT_TRUE(c.sock.Open(false));
    int peer = l.acceptOne();  // never reads
    ASSERT_GE(peer, 0);
    std::vector<char> chunk(65536, 'x');
    // Calls SendBuf up to 10000 times and returns the last result, stopping at the first call that
    // returns 0 or less.
    auto fill = [&](int flags, int& err) {
        int n = 1;
        for (int i = 0; i < 10000 && n > 0; ++i) n = c.sock.SendBuf(chunk.data(), static_cast<int>(chunk.size()), &err, flags);
        return n;
    };
    int err = 0;
    // A full buffer under MSG_DONTWAIT yields 0 with err set to 11, not a negative count.
    EXPECT_EQ(fill(MSG_DONTWAIT, err), 0);
    EXPECT_EQ(err, 11);
    EXPECT_FALSE(c.sock.writable());

    // The 32 MiB blocking send cannot complete against a peer that never reads. It must return
    // after the send timeout with a partial count of 0 or more.
    c.sock.setSendTimeout(200);
    std::vector<char> big(32 * 1024 * 1024, 'x');
    const auto start = Clock::now();
    int n = c.sock.SendBuf(big.data(), static_cast<int>(big.size()), &err);
    EXPECT_LT(Clock::now() - start, 2000ms);
    EXPECT_LT(n, static_cast<int>(big.size()));
    EXPECT_GE(n, 0);

    // After setNonBlocking, flags 0 must behave like MSG_DONTWAIT did above.
    c.sock.setNonBlocking(true);
    EXPECT_EQ(fill(0, err), 0);
    EXPECT_EQ(err, 11);
    ::close(peer);
}

// A wait for room ends when the peer reads, not at the end of the wait.
TEST(tClientSocket, AWaitForRoomEndsWhenThePeerReads) {
    RawListener l;
    int small = 4096;
    ::setsockopt(l.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    Client c(l.port);
    c.sock.setSendBufferSize(4096);
    c.sock.setNonBlocking(true);
    ASSERT_TRUE(c.sock.Open(false));
    int peer = l.acceptOne();
    ASSERT_GE(peer, 0);
    std::vector<char> chunk(4096, 'x');
    int err = 0;
    for (int i = 0; i < 10000 && c.sock.SendBuf(chunk.data(), static_cast<int>(chunk.size()), &err) > 0; ++i) {
    }
    ASSERT_EQ(err, 11);
    auto start = Clock::now();
    // writable(100) waits up to that time for room; the 90 ms floor allows for timer granularity.
    EXPECT_FALSE(c.sock.writable(100));
    EXPECT_GE(Clock::now() - start, 90ms);

    // The reader sleeps first so that writable below is already waiting, then drains the peer
    // without blocking until nothing is left.
    std::thread reader([&] {
        std::this_thread::sleep_for(100ms);
        std::vector<char> sink(1 << 20);
        while (::recv(peer, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
        }
    });
    start = Clock::now();
    // Must return true once the reader frees room, long before the 10000 limit.
    EXPECT_TRUE(c.sock.writable(10000));
    EXPECT_LT(Clock::now() - start, 5000ms);
    reader.join();
    ::close(peer);
}

TEST(tClientSocket, UnreadDataIsNotBufferedAndNotAnnouncedAgain) {
    RawListener l;
    Client c(l.port);
    c.rec.readOnData = false;
    ASSERT_TRUE(c.sock.Open(false));
    int peer = l.acceptOne();
    ASSERT_GE(peer, 0);
    // MSG_NOSIGNAL keeps a send to a closed connection from raising SIGPIPE in the test process.
    int flags = MSG_DONTWAIT | MSG_NOSIGNAL;
    std::vector<char> chunk(65536, 'y');
    size_t pushed = 0;
    // The peer is held back by TCP flow control once the kernel buffers are full.
    for (int stalls = 0; stalls < 20 && pushed < 256u * 1024 * 1024;) {
        ssize_t n = ::send(peer, chunk.data(), chunk.size(), flags);
        if (n > 0) {
            pushed += static_cast<size_t>(n);
            stalls = 0;
        } else {
            ++stalls;
            std::this_thread::sleep_for(5ms);
        }
    }
    // A client that does not read must stall the peer through TCP flow control; staying under 64
    // MiB shows the socket does not pull data into a buffer of its own.
    EXPECT_LT(pushed, 64u * 1024 * 1024);
    ASSERT_TRUE(c.rec.waitFor(SOCKET_EV_DATA));
    std::this_thread::sleep_for(100ms);
    // More bytes arrive while the first batch stays unread, yet only one DATA event may be raised.
    EXPECT_EQ(c.rec.countOf(SOCKET_EV_DATA), 1);

    // Reading resumes the announcements and everything arrives.
    c.rec.readOnData = true;
    // Draining by hand re-arms the announcements; later data is read by the callback, since
    // readOnData is true again.
    c.rec.read(&c.sock);
    ::close(peer);
    ASSERT_TRUE(c.rec.waitFor(SOCKET_EV_DISCONNECTED));
    // The callback reads before recording DISCONNECTED, so everything pushed is in data by then.
    EXPECT_EQ(c.rec.data.size(), pushed);
}

TEST(tClientSocket, ThousandConnectCloseCyclesLeaveNoDescriptors) {
    Server server("127.0.0.1");
    ASSERT_TRUE(server.sock.Open());
    // The baseline is taken after the server's own descriptors exist; the one Client object is
    // reused for every cycle.
    const int before = openDescriptors();
    Client c(server.sock.port());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(c.sock.Open(false)) << "cycle " << i;
        c.sock.Close();
    }
    // The server lets go of each connection on its own thread a moment later.
    int now = openDescriptors();
    // Polls up to about five seconds for the server thread to release the last connections.
    for (int i = 0; i < 500 && now != before; ++i) {
        std::this_thread::sleep_for(10ms);
        now = openDescriptors();
    }
    EXPECT_EQ(now, before);
    EXPECT_EQ(server.sock.clientCount(), 0);
}

namespace {
// Closes its own socket from inside the callback on a chosen event.
struct SelfCloser {
    // Atomic because the callback thread clears it after deleting the socket while the test thread
    // reads it.
    std::atomic<tClientSocket*> sock{nullptr};
    // -1 matches no event, which turns the callback into a no-op.
    std::atomic<int> closeOn{SOCKET_EV_CONNECTED};
    bool deleteInstead = false;
    // Stays -1 until the callback has acted, then holds the event it acted on.
    std::atomic<int> closedIn{-1};
    static void callback(void* owner, tClientSocket* s, int event, int) {
        auto* me = static_cast<SelfCloser*>(owner);
        if (event != me->closeOn) return;
        if (me->deleteInstead) {
            // Destroys the socket from inside its own callback; clearing sock afterwards tells the
            // test not to touch the object again.
            delete s;
            me->sock = nullptr;
        } else {
            s->Close();
        }
        me->closedIn = event;
    }
};
} // namespace

TEST(tClientSocket, CloseOrDeleteFromInsideTheCallbackIsSafe) {
    for (int event : {SOCKET_EV_CONNECTING, SOCKET_EV_CONNECTED, SOCKET_EV_DATA}) {
        for (bool del : {false, true}) {
            SCOPED_TRACE(event);
            Server server("127.0.0.1");
            ASSERT_TRUE(server.sock.Open());
            SelfCloser sc;
            sc.closeOn = event;
            sc.deleteInstead = del;
            auto* s = new tClientSocket(&sc);
            sc.sock = s;
            s->RegisterCallbacks(&SelfCloser::callback);
            s->SetAddress("127.0.0.1");
            s->set_port(server.sock.port());
            ASSERT_TRUE(s->Open());
            // The DATA case needs the server to send something. broadcast returns the number of
            // clients reached, which is 1 here.
            if (event == SOCKET_EV_DATA) {
                ASSERT_TRUE(server.rec.waitFor(SOCKET_EV_CLIENT_CONNECTED));
                EXPECT_EQ(server.sock.broadcast("ping", 4), 1);
            }
            // Polls up to about 2.5 s for the callback to act.
            for (int i = 0; i < 500 && sc.closedIn.load() < 0; ++i) std::this_thread::sleep_for(5ms);
            EXPECT_EQ(sc.closedIn.load(), event);
            // A socket closed while still connecting may never have been seen by the server, so no
            // disconnect is awaited.
            if (event != SOCKET_EV_CONNECTING) {
                EXPECT_TRUE(server.rec.waitFor(SOCKET_EV_CLIENT_DISCONNECTED));
            }
            // Only the Close cases leave a socket. closeOn is set to -1 so the reopen runs without
            // the callback interfering.
            if (tClientSocket* left = sc.sock.load()) {
                EXPECT_FALSE(left->boConnected());
                // The socket can be opened again after closing itself.
                sc.closeOn = -1;
                EXPECT_TRUE(left->Open(false));
                delete left;
            }
        }
    }
}

TEST(tServerSocket, BroadcastReachesEveryClientAndDropsOneThatDoesNotRead) {
    Server server("127.0.0.1");
    // Bounds how long one client that does not read can hold up a broadcast.
    server.sock.setBroadcastTimeout(3000);
    ASSERT_TRUE(server.sock.Open());
    Client a(server.sock.port()), b(server.sock.port());
    ASSERT_TRUE(a.sock.Open(false));
    ASSERT_TRUE(b.sock.Open(false));
    ASSERT_TRUE(server.waitForClients(2));
    EXPECT_EQ(server.sock.broadcast("record", 6), 2);
    ASSERT_TRUE(a.rec.waitForData(6));
    ASSERT_TRUE(b.rec.waitForData(6));
    EXPECT_EQ(a.rec.data, "record");

    // A peer that stops reading is closed instead of being left with half a record.
    int stalled = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.sock.port());
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_TRUE(server.waitForClients(3));
    std::vector<char> big(8 * 1024 * 1024, 'z');
    const auto start = Clock::now();
    // 8 MiB cannot fit into the stalled peer's buffers. The broadcast must give up on that client
    // after the timeout and close it rather than leave half a record, so only two clients count.
    EXPECT_EQ(server.sock.broadcast(big.data(), static_cast<int>(big.size())), 2);
    EXPECT_LT(Clock::now() - start, 10000ms);
    EXPECT_TRUE(server.waitForClients(2));
    // a must receive the first record plus the whole large one.
    EXPECT_TRUE(a.rec.waitForData(6 + big.size(), 10000ms));
    ::close(stalled);
}

TEST(tServerSocket, ClientsBeyondTheLimitAreTurnedAway) {
    Server server("127.0.0.1");
    server.sock.setMaxClients(1);
    ASSERT_TRUE(server.sock.Open());
    Client a(server.sock.port()), b(server.sock.port());
    ASSERT_TRUE(a.sock.Open(false));
    ASSERT_TRUE(server.waitForClients(1));
    // b's connect succeeds at TCP level, then the server turns it away, which b sees as
    // DISCONNECTED while the count stays at 1.
    ASSERT_TRUE(b.sock.Open());
    EXPECT_TRUE(b.rec.waitFor(SOCKET_EV_DISCONNECTED));
    EXPECT_EQ(server.sock.clientCount(), 1);
}

TEST(tServerSocket, PortInUseIsAServerError) {
    RawListener taken;
    Server server("127.0.0.1");
    // Reuses a port that a raw socket is already listening on, so the server's bind fails with
    // EADDRINUSE.
    server.sock.set_port(taken.port);
    EXPECT_FALSE(server.sock.Open());
    EXPECT_TRUE(server.rec.waitFor(SOCKET_EV_SERVER_ERROR));
    EXPECT_EQ(server.rec.errorOf(SOCKET_EV_SERVER_ERROR), EADDRINUSE);
    EXPECT_FALSE(server.sock.isListening());
    server.sock.Close();
}

TEST(tServerSocket, ClosingAClientFromItsEventAndDestroyingTheServerWithClientsIsSafe) {
    struct Owner {
        std::atomic<int> errors{0};
        static void callback(void* o, tClientSocket* s, int event, int) {
            auto* me = static_cast<Owner*>(o);
            // Closes the server-side socket of a client on its first data, from inside that
            // socket's own event.
            if (event == SOCKET_EV_DATA) s->Close();
            if (event == SOCKET_EV_CLIENT_ERROR) ++me->errors;
        }
    } owner;
    auto* server = new tServerSocket(&owner);
    server->RegisterCallbacks(&Owner::callback);
    server->SetAddress("::1");
    // Falls back to IPv4 when the host has no ::1.
    if (!loopbackAvailable("::1")) server->SetAddress("127.0.0.1");
    ASSERT_TRUE(server->Open());
    Client a(server->port(), loopbackAvailable("::1") ? "::1" : "127.0.0.1");
    Client b(server->port(), loopbackAvailable("::1") ? "::1" : "127.0.0.1");
    ASSERT_TRUE(a.sock.Open(false));
    ASSERT_TRUE(b.sock.Open(false));
    EXPECT_EQ(a.sock.SendBuf("go", 2), 2);
    EXPECT_TRUE(a.rec.waitFor(SOCKET_EV_DISCONNECTED));
    // Deleting the server with b still connected must close b's connection, which b reports as
    // DISCONNECTED.
    delete server;  // b still connected
    EXPECT_TRUE(b.rec.waitFor(SOCKET_EV_DISCONNECTED));
}

TEST(tClientSocket, DestroyingAConnectedSocketWhileDataArrivesIsSafe) {
    Server server("127.0.0.1");
    ASSERT_TRUE(server.sock.Open());
    std::atomic<bool> stop{false};
    // Broadcasts 4 KiB about every millisecond to whichever clients are connected at the time.
    std::thread feeder([&] {
        const std::string chunk(4096, 'f');
        while (!stop) {
            server.sock.broadcast(chunk.data(), static_cast<int>(chunk.size()));
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int i = 0; i < 20; ++i) {
        auto c = std::make_unique<Client>(server.sock.port());
        ASSERT_TRUE(c->sock.Open(false));
        ASSERT_TRUE(c->rec.waitForData(1));
        // Destroys the client while data may still be arriving; sock is torn down before rec.
        c.reset();
    }
    stop = true;
    feeder.join();
    // The server must notice all 20 closed connections.
    EXPECT_TRUE(server.waitForClients(0));
}
