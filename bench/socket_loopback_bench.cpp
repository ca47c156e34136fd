// Loopback TCP through tClientSocket/tServerSocket against a plain blocking
// socket loop in the same run.  "ratio" is our time over the plain loop's
// (best batch of each); the target is at most 1.2 for 64 KiB messages.
//   SocketThroughputVsPlain: a batch of messages one way, until the far end
//     has read every byte.
//   SocketRoundTripVsPlain: one message to an echoing peer and back, a batch
//     of round trips in a row.  Ours answers inside the client's callback,
//     where the system handles replies, so both sides cross the same number
//     of threads per trip.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kt/tClientSocket.h"
#include "kt/tServerSocket.h"

namespace {
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// A connected pair of plain blocking sockets on the IPv4 loopback.
struct PlainPair {
    int client = -1, server = -1;
    PlainPair() {
        int l = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 1) != 0 ||
            ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no loopback listener");
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("no connect");
        server = ::accept(l, nullptr, nullptr);
        ::close(l);
        // The same segment handling as the library's connections.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~PlainPair() {
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
        ::close(client);
        ::close(server);
    }
};

// Bytes that arrived at the far end, with a wait for a total.
struct Arrivals {
    std::atomic<uint64_t> bytes{0};
    std::mutex m;
    std::condition_variable cv;
    void add(uint64_t n) {
        bytes += n;
        std::lock_guard<std::mutex> l(m);
        cv.notify_all();
    }
    void waitFor(uint64_t total) {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return bytes.load() >= total; });
    }
};

// The library's pair: a server whose callback reads (and, echoing, sends
// back) and a client whose callback counts what comes back and, while trips
// are left, sends the next message once the last one is back whole.
struct KtPair {
    Arrivals atServer, atClient;
    bool echo = false;
    std::vector<char> message;
    std::atomic<int> tripsLeft{0};
    uint64_t pending = 0;  // client thread only
    tServerSocket server{this};
    tClientSocket client{this};
    std::vector<char> serverBuf = std::vector<char>(1 << 17), clientBuf = std::vector<char>(1 << 17);

    explicit KtPair(bool echoBack) : echo(echoBack) {
        server.RegisterCallbacks(&KtPair::onServer);
        server.SetAddress("127.0.0.1");
        server.set_port(0);
        if (!server.Open()) throw std::runtime_error("no server");
        client.RegisterCallbacks(&KtPair::onClient);
        client.SetAddress("127.0.0.1");
        client.set_port(server.port());
        if (!client.Open(false)) throw std::runtime_error("no client");
        while (server.clientCount() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~KtPair() {
        client.Close();
        server.Close();
    }
    static void onServer(void* o, tClientSocket* s, int event, int) {
        auto* me = static_cast<KtPair*>(o);
        if (event != SOCKET_EV_DATA) return;
        int n;
        while ((n = s->RecvBuf(me->serverBuf.data(), static_cast<int>(me->serverBuf.size()))) > 0) {
            if (me->echo) s->SendBuf(me->serverBuf.data(), n);
            me->atServer.add(static_cast<uint64_t>(n));
        }
    }
    static void onClient(void* o, tClientSocket* s, int event, int) {
        auto* me = static_cast<KtPair*>(o);
        if (event != SOCKET_EV_DATA) return;
        int n;
        while ((n = s->RecvBuf(me->clientBuf.data(), static_cast<int>(me->clientBuf.size()))) > 0) {
            me->pending += static_cast<uint64_t>(n);
            if (me->pending < me->message.size()) continue;
            me->pending -= me->message.size();
            if (me->tripsLeft.fetch_sub(1) > 1) s->SendBuf(me->message.data(), static_cast<int>(me->message.size()));
            else me->atClient.add(1);
        }
    }
};

void report(benchmark::State& state, double bestPlain, double bestOurs, double bytesPerBatch) {
    state.counters["plain_MBps"] = bestPlain > 0 ? bytesPerBatch / bestPlain / 1e6 : 0;
    state.counters["ours_MBps"] = bestOurs > 0 ? bytesPerBatch / bestOurs / 1e6 : 0;
    state.counters["ratio"] = bestPlain > 0 ? bestOurs / bestPlain : 0;
}

void SocketThroughputVsPlain(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int batch = static_cast<int>((64u << 20) / size);
    std::vector<char> msg(size, 'm');

    PlainPair plain;
    Arrivals plainArrivals;
    std::thread reader([&] {
        std::vector<char> buf(1 << 17);
        ssize_t n;
        while ((n = ::recv(plain.server, buf.data(), buf.size(), 0)) > 0) plainArrivals.add(static_cast<uint64_t>(n));
    });
    KtPair ours(false);

    double bestPlain = 1e9, bestOurs = 1e9;
    for (auto _ : state) {
        uint64_t target = plainArrivals.bytes.load() + uint64_t(batch) * size;
        auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) sendAll(plain.client, msg.data(), size);
        plainArrivals.waitFor(target);
        bestPlain = std::min(bestPlain, seconds(Clock::now() - t0));

        target = ours.atServer.bytes.load() + uint64_t(batch) * size;
        t0 = Clock::now();
        for (int i = 0; i < batch; ++i) ours.client.SendBuf(msg.data(), static_cast<int>(size));
        ours.atServer.waitFor(target);
        bestOurs = std::min(bestOurs, seconds(Clock::now() - t0));
    }
    ::shutdown(plain.client, SHUT_WR);
    reader.join();
    report(state, bestPlain, bestOurs, double(batch) * double(size));
}
BENCHMARK(SocketThroughputVsPlain)->Arg(65536)->Iterations(5)->Unit(benchmark::kMillisecond);

void SocketRoundTripVsPlain(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int batch = 200;
    std::vector<char> msg(size, 'r'), back(size);

    PlainPair plain;
    std::thread echo([&] {
        std::vector<char> buf(1 << 17);
        ssize_t n;
        while ((n = ::recv(plain.server, buf.data(), buf.size(), 0)) > 0)
            if (!sendAll(plain.server, buf.data(), static_cast<size_t>(n))) break;
    });
    KtPair ours(true);
    ours.message = msg;

    double bestPlain = 1e9, bestOurs = 1e9;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            sendAll(plain.client, msg.data(), size);
            size_t got = 0;
            while (got < size) {
                ssize_t n = ::recv(plain.client, back.data() + got, size - got, 0);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
        }
        bestPlain = std::min(bestPlain, seconds(Clock::now() - t0));

        const uint64_t done = ours.atClient.bytes.load() + 1;
        ours.tripsLeft = batch;
        t0 = Clock::now();
        ours.client.SendBuf(msg.data(), static_cast<int>(size));
        ours.atClient.waitFor(done);
        bestOurs = std::min(bestOurs, seconds(Clock::now() - t0));
    }
    ::shutdown(plain.client, SHUT_WR);
    echo.join();
    report(state, bestPlain, bestOurs, double(batch) * double(size));
    state.counters["plain_us_per_trip"] = bestPlain / batch * 1e6;
    state.counters["ours_us_per_trip"] = bestOurs / batch * 1e6;
}
BENCHMARK(SocketRoundTripVsPlain)->Arg(64)->Arg(65536)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
