/*
 * Runs a TCP listening server on its own thread. Open() copies the settings into a new
 * ServerState, starts run() on a thread, and waits on the state's condition variable until
 * listening has succeeded or failed. run() polls a waker descriptor, the listening socket and
 * every client session. It passes ready events to each session, removes ended clients, accepts new
 * ones up to maxClients, and reports through the registered callback by way of fire(). Close()
 * sets stop, wakes the loop and joins the thread, or detaches it when called on that thread. The
 * client list sits under one critical section, shared with the owning tServerSocket for
 * broadcast(), clientCount() and lock()/unlock().
 */
#include "kt/tServerSocket.h"

#include "kt/log.h"
#include "socket_session.h"

#include <cstring>
#include <netinet/in.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace kt {
namespace sock {

// Held by shared_ptr both by tServerSocket and by the thread's lambda, so it outlives a Close()
// that only detaches.
struct ServerState {
    std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    std::shared_ptr<tCriticalSection> clientLock;
    std::vector<std::unique_ptr<tClientSocket>> clients;  // under clientLock

    std::string host;
    uint16_t port = 0;
    bool dualStack = true;
    bool reuseAddress = true;
    int maxClients = 16;

    std::atomic<bool> stop{false};
    std::atomic<bool> listening{false};
    std::atomic<uint16_t> boundPort{0};

    // m guards callback, owner, inCallback and outcomeKnown, and pairs with cv for both Open() and
    // Close() waits.
    std::mutex m;
    std::condition_variable cv;
    void* owner = nullptr;
    tClientSocket::Callback callback = nullptr;
    // Lets Close() wait until a running callback has returned.
    bool inCallback = false;
    bool outcomeKnown = false;
    std::thread thread;
    std::thread::id threadId;

    void fire(int event, int err, tClientSocket* client, Session* session);
    int listen();
    void run();
    void accept(int listenFd);
    void remove(tClientSocket* client, const std::shared_ptr<Session>& session);
    int listenFd = -1;
};

// The callback is copied under m but called without holding it, so it may call RegisterCallbacks
// or Close. Once stop is set under m and Close() has waited for inCallback to clear, no new
// callback can start.
void ServerState::fire(int event, int err, tClientSocket* client, Session* session) {
    tClientSocket::Callback cb;
    void* o;
    {
        std::lock_guard<std::mutex> l(m);
        if (stop.load() || !callback || (session && session->closeRequested.load())) return;
        inCallback = true;
        cb = callback;
        o = owner;
    }
    cb(o, client, event, err);
    std::lock_guard<std::mutex> l(m);
    inCallback = false;
    cv.notify_all();
}

namespace {
// Returns 0 on success or the errno of the failing step; fdOut is written only on success. The
// backlog is 16.
int bindAndListen(int family, const sockaddr* addr, socklen_t len, bool dualStack, bool reuse, int& fdOut) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int one = 1, zero = 0;
    if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // With dualStack, IPV6_V6ONLY is turned off so IPv4 clients arrive on the same socket as
    // mapped addresses.
    if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, dualStack ? &zero : &one, sizeof one);
    if (::bind(fd, addr, len) < 0 || ::listen(fd, 16) < 0) {
        int e = errno;
        ::close(fd);
        return e;
    }
    fdOut = fd;
    return 0;
}
} // namespace

int ServerState::listen() {
    int fd = -1;
    int e;
    if (host.empty()) {
        sockaddr_in6 a6{};
        a6.sin6_family = AF_INET6;
        a6.sin6_addr = in6addr_any;
        a6.sin6_port = htons(port);
        e = bindAndListen(AF_INET6, reinterpret_cast<sockaddr*>(&a6), sizeof a6, dualStack, reuseAddress, fd);
        // Falls back to IPv4 when IPv6 is unsupported, or when an IPv6-only bind failed.
        if (e == EAFNOSUPPORT || (e != 0 && !dualStack)) {
            // No IPv6 on this machine, or an IPv4-only server was asked for.
            sockaddr_in a4{};
            a4.sin_family = AF_INET;
            a4.sin_addr.s_addr = htonl(INADDR_ANY);
            a4.sin_port = htons(port);
            e = bindAndListen(AF_INET, reinterpret_cast<sockaddr*>(&a4), sizeof a4, false, reuseAddress, fd);
        }
    } else {
        addrinfo* list = nullptr;
        // Resolved addresses are tried in order, and the first that binds wins. When none does,
        // the last error is returned. With an empty list, the error from resolve stands.
        e = resolve(host, port, true, &list);
        for (addrinfo* ai = list; ai; ai = ai->ai_next) {
            e = bindAndListen(ai->ai_family, ai->ai_addr, ai->ai_addrlen, dualStack, reuseAddress, fd);
            if (e == 0) break;
        }
        if (list) ::freeaddrinfo(list);
    }
    if (e == 0) {
        // With port 0 the kernel picks the port, and getsockname reads back the real one for
        // port().
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
        boundPort.store(ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                                       : reinterpret_cast<sockaddr_in*>(&ss)->sin_port));
        listenFd = fd;
    }
    return e;
}

// Accepts until the queue is empty, since the listening socket is non-blocking and EAGAIN ends the
// loop.
void ServerState::accept(int lfd) {
    for (;;) {
        int fd = ::accept4(lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS) {
                kt::logf("socket server %u: cannot accept (%s)", boundPort.load(), std::strerror(errno));
                // The connection stays queued; retrying at once would only spin.
                ::usleep(100000);
            }
            return;
        }
        size_t count;
        {
            tLockGuard g(*clientLock, "accept");
            count = clients.size();
        }
        // The count is read under the lock, which is then released before the new client is added.
        if (static_cast<int>(count) >= maxClients) {
            kt::logf("socket server %u: %d clients already, connection refused", boundPort.load(), maxClients);
            ::close(fd);
            continue;
        }
        // Keep-alive drops a client that vanished without a word; broadcasts
        // would otherwise feed it until its buffers fill.
        tuneConnection(fd, true);
        auto session = std::make_shared<Session>(true);
        session->waker = waker;
        session->installFd(fd);
        session->connected.store(true);
        session->owner = owner;
        std::unique_ptr<tClientSocket> client(new tClientSocket(owner, session));
        tClientSocket* c = client.get();
        // ACCEPTED fires before the client joins the list, so broadcast() and clientCount() do not
        // see it yet. CLIENT_CONNECTED fires after it has joined.
        fire(SOCKET_EV_ACCEPTED, 0, c, session.get());
        {
            tLockGuard g(*clientLock, "accept");
            clients.push_back(std::move(client));
        }
        fire(SOCKET_EV_CLIENT_CONNECTED, 0, c, session.get());
    }
}

// The client is moved out under the lock but destroyed after the lock is released. The session's
// descriptor is closed last, through the shared_ptr the caller still holds.
void ServerState::remove(tClientSocket* client, const std::shared_ptr<Session>& session) {
    std::unique_ptr<tClientSocket> gone;
    {
        tLockGuard g(*clientLock, "remove");
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if (it->get() == client) {
                gone = std::move(*it);
                clients.erase(it);
                break;
            }
        }
    }
    gone.reset();
    session->closeFd();
}

void ServerState::run() {
    pthread_setname_np(pthread_self(), "socket server");
    const int e = listen();
    {
        // The outcome is published under m, so the predicate in Open() cannot miss the notify.
        std::lock_guard<std::mutex> l(m);
        listening.store(e == 0);
        outcomeKnown = true;
        cv.notify_all();
    }
    if (e != 0) {
        kt::logf("socket server %u: cannot listen (%s)", port, std::strerror(e));
        fire(SOCKET_EV_SERVER_ERROR, e, nullptr, nullptr);
        return;
    }
    fire(SOCKET_EV_LISTENING, 0, nullptr, nullptr);

    struct Entry {
        tClientSocket* client;
        std::shared_ptr<Session> session;
    };
    std::vector<Entry> entries;
    std::vector<pollfd> fds;
    while (!stop.load()) {
        entries.clear();
        {
            tLockGuard g(*clientLock, "poll");
            // The list is copied under the lock so that poll runs without holding it. The
            // shared_ptr copies keep each session valid even if its client is removed meanwhile.
            for (auto& c : clients) entries.push_back({c.get(), c->session()});
        }
        // fds[0] is the waker and fds[1] the listener; client i sits at fds[i + 2], matching
        // watched[i].
        fds.assign(2, pollfd{});
        fds[0] = {waker->fd(), POLLIN, 0};
        fds[1] = {listenFd, POLLIN, 0};
        std::vector<Entry> ended;
        std::vector<Entry> watched;
        for (auto& en : entries) {
            const int fd = en.session->acquireFd();
            // Each successful acquireFd is paired with releaseFd on every path below, including
            // the poll failure.
            if (fd < 0 || en.session->closeRequested.load()) {
                if (fd >= 0) en.session->releaseFd();
                ended.push_back(en);
                continue;
            }
            fds.push_back({fd, en.session->pollEvents(), 0});
            watched.push_back(en);
        }
        // When some clients have ended, poll is skipped so they are removed at once. The new
        // entries' revents are all 0, so no session is serviced on that pass.
        if (ended.empty()) {
            // Waits without limit; the waker is the only way for another thread to interrupt it.
            int n = ::poll(fds.data(), fds.size(), -1);
            if (n < 0 && errno != EINTR) {
                kt::logf("socket server %u: poll failed (%s)", boundPort.load(), std::strerror(errno));
                for (size_t i = 0; i < watched.size(); ++i) watched[i].session->releaseFd();
                break;
            }
        }
        for (size_t i = 0; i < watched.size(); ++i) watched[i].session->releaseFd();
        // The waker is drained before stop is checked, so one wake is not seen twice.
        if (fds[0].revents) waker->drain();
        if (stop.load()) break;
        for (size_t i = 0; i < watched.size(); ++i) {
            const short rev = fds[i + 2].revents;
            if (!rev) continue;
            Entry& en = watched[i];
            Session* s = en.session.get();
            tClientSocket* c = en.client;
            auto fireClient = [this, c, s](int event, int err) { fire(event, err, c, s); };
            if (!s->service(rev, fireClient)) ended.push_back(en);
        }
        for (auto& en : ended) remove(en.client, en.session);
        // Accepting after removals lets freed slots count against maxClients.
        if (fds[1].revents & POLLIN) accept(listenFd);
    }

    // On shutdown the whole list is swapped out under the lock. Each client is destroyed before
    // its session's descriptor is closed.
    std::vector<std::unique_ptr<tClientSocket>> all;
    {
        tLockGuard g(*clientLock, "close");
        all.swap(clients);
    }
    for (auto& c : all) {
        auto s = c->session();
        c.reset();
        if (s) s->closeFd();
    }
    listening.store(false);
    ::close(listenFd);
    listenFd = -1;
}

} // namespace sock
} // namespace kt

using kt::sock::ServerState;

// The client lock is created once per tServerSocket and reused by every Open().
tServerSocket::tServerSocket(void* owner)
    : owner_(owner), clientLock_(std::make_shared<tCriticalSection>("server clients")) {}

tServerSocket::~tServerSocket() { Close(); }

// Updates the running state too. m_ and st->m are taken one after the other, never nested.
void tServerSocket::RegisterCallbacks(Callback callback) {
    std::shared_ptr<ServerState> st;
    {
        std::lock_guard<std::mutex> l(m_);
        callback_ = callback;
        st = state_;
    }
    if (st) {
        std::lock_guard<std::mutex> l(st->m);
        st->callback = callback;
    }
}

void tServerSocket::SetAddress(const char* host) {
    std::lock_guard<std::mutex> l(m_);
    host_ = host ? host : "";
}

void tServerSocket::set_port(uint16_t port) {
    std::lock_guard<std::mutex> l(m_);
    port_ = port;
}

uint16_t tServerSocket::port() const {
    auto st = state();
    // The bound port while listening, otherwise the configured one.
    if (st && st->listening.load()) return st->boundPort.load();
    std::lock_guard<std::mutex> l(m_);
    return port_;
}

void tServerSocket::setMaxClients(int n) {
    std::lock_guard<std::mutex> l(m_);
    maxClients_ = n > 0 ? n : 1;
}

void tServerSocket::setBroadcastTimeout(int ms) {
    std::lock_guard<std::mutex> l(m_);
    // Negative values become 0. The value is read fresh by each broadcast().
    broadcastTimeoutMs_ = ms > 0 ? ms : 0;
}

std::shared_ptr<ServerState> tServerSocket::state() const {
    std::lock_guard<std::mutex> l(m_);
    return state_;
}

// Settings are copied at this point, so later SetAddress, set_port or setMaxClients calls apply
// only at the next Open(). Returns false when the waker could not be set up.
bool tServerSocket::Open(bool dualStack, bool reuseAddress) {
    Close();
    auto st = std::make_shared<ServerState>();
    if (!st->waker->ok()) return false;
    {
        std::lock_guard<std::mutex> l(m_);
        st->clientLock = clientLock_;
        st->host = host_;
        st->port = port_;
        st->dualStack = dualStack;
        st->reuseAddress = reuseAddress;
        st->maxClients = maxClients_;
        st->owner = owner_;
        st->callback = callback_;
        try {
            st->thread = std::thread([st] { st->run(); });
        } catch (...) {
            kt::logf("socket server %u: no thread", port_);
            return false;
        }
        st->threadId = st->thread.get_id();
        state_ = st;
    }
    std::unique_lock<std::mutex> l(st->m);
    // Blocks until run() has tried to listen, then reports the result.
    st->cv.wait(l, [&] { return st->outcomeKnown; });
    return st->listening.load();
}

void tServerSocket::Close() {
    std::shared_ptr<ServerState> st;
    {
        std::lock_guard<std::mutex> l(m_);
        st = std::move(state_);
    }
    if (!st) return;
    // A thread cannot join itself. When Close() runs inside a callback, the thread is detached and
    // keeps the state alive through its own shared_ptr until run() returns.
    const bool own = st->threadId == std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> l(st->m);
        st->stop.store(true);
        st->waker->wake();
        // Only other threads wait for the callback to finish; on the server thread, that callback
        // is the caller.
        if (!own) st->cv.wait(l, [&] { return !st->inCallback; });
    }
    if (own) st->thread.detach();
    else st->thread.join();
}

bool tServerSocket::isListening() const {
    auto st = state();
    return st && st->listening.load();
}

void tServerSocket::lock() { clientLock_->enter("owner"); }

void tServerSocket::unlock() { clientLock_->leave(); }

int tServerSocket::clientCount() const {
    auto st = state();
    if (!st) return 0;
    tLockGuard g(*clientLock_, "count");
    return static_cast<int>(st->clients.size());
}

// Reads clients without taking clientLock_, so the index and pointer hold only while the caller
// keeps the list locked through lock() and unlock().
tClientSocket* tServerSocket::getClient_unsave(int i) {
    auto st = state();
    if (!st || i < 0 || static_cast<size_t>(i) >= st->clients.size()) return nullptr;
    return st->clients[static_cast<size_t>(i)].get();
}

// Counts the clients that took all length bytes. Any client with a short or failed send is closed.
// clientLock_ is held across every send, so accepting and removing wait until the broadcast ends.
int tServerSocket::broadcast(const void* data, int length) {
    auto st = state();
    if (!st || !data || length <= 0) return 0;
    int timeoutMs;
    {
        std::lock_guard<std::mutex> l(m_);
        timeoutMs = broadcastTimeoutMs_;
    }
    int reached = 0;
    tLockGuard g(*clientLock_, "broadcast");
    for (auto& c : st->clients) {
        auto s = c->session();
        if (!s || s->closeRequested.load()) continue;
        int err = 0;
        const int n = s->send(data, length, &err, 0, true, timeoutMs);
        if (n == length) {
            ++reached;
            continue;
        }
        kt::logf("socket server %u: client took %d of %d bytes (%s), closed", st->boundPort.load(), n < 0 ? 0 : n,
                 length, std::strerror(err));
        c->Close();
    }
    return reached;
}
