/*
 * Terminates TLS for the web server: an acceptor thread takes clients off the public listener and
 * starts a small-stack thread for each, up to kMaxConnections, reaping finished ones before it
 * waits for a free slot. Each connection thread completes the handshake and reads the first
 * request head under deadlines. Only then does it open a loopback connection to the server, record
 * that connection's local port with the client's address in relays_ for peerOf, send the head and
 * relay bytes both ways. Every wait also polls the stop eventfd, so the destructor's single write
 * ends the acceptor and all connections; lock_ guards the list, active_, stopping_ and relays_.
 */
#include "web/tTlsFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>

#include "kt/log.h"

namespace {

// The text of the oldest error on this thread's OpenSSL error queue, for the log.
tString openSslError() {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return text;
}

// The port the socket is bound to, or 0 when it cannot be read: the kernel's choice after binding
// port 0, and the loopback source port of a backend connection.
int localPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? ntohs(a.sin_port) : 0;
}

// An answer goes out in pieces (head, body, TLS records): waiting for
// the ACK of one before sending the next would add the peer's delayed ACK
// to every request.
void sendAtOnce(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

tTlsFront::tTlsFront(const tString& certificateFile, int port, int backendPort, const tString& address)
    : backendPort_(backendPort) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    // A key behind a passphrase is refused instead of asking the terminal.
    if (ctx_) SSL_CTX_set_default_passwd_cb(ctx_, [](char*, int, int, void*) { return 0; });
    // Any failure leaves listener_ at -1, so running() is false and the destructor has no threads
    // to stop.
    if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate_chain_file(ctx_, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx_) != 1) {
        kt::logf("web server: certificate %s not usable (%s)", certificateFile.c_str(), openSslError().c_str());
        return;
    }
    // Renegotiation is refused, and the server's cipher order, not the client's, picks the suite.
    SSL_CTX_set_options(ctx_, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);

    // Nothing ever reads the eventfd, so once written it stays readable for every poll in every
    // thread.
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (!address.empty() && inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        kt::logf("web server: listen address %s is no IPv4 address", address.c_str());
        if (fd >= 0) close(fd);
        return;
    }
    if (stop_ < 0 || fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 128) != 0) {
        kt::logf("web server: cannot listen on %s port %d for https (%s)", address.empty() ? "any" : address.c_str(),
                 port, strerror(errno));
        if (fd >= 0) close(fd);
        return;
    }
    // listener_ is set last, so running() turns true only once the socket listens.
    port_ = localPort(fd);
    listener_ = fd;
    acceptor_ = std::thread(&tTlsFront::acceptLoop, this);
}

tTlsFront::~tTlsFront() {
    if (acceptor_.joinable()) {
        {
            std::lock_guard<std::mutex> g(lock_);
            stopping_ = true;
        }
        // notify_all wakes an acceptor waiting for a slot; the eventfd wakes it in poll and every
        // connection thread in its waits.
        slotFree_.notify_all();
        const uint64_t one = 1;
        if (write(stop_, &one, sizeof one) != sizeof one) kt::logf("web server: https front not woken");
        acceptor_.join();
        // The connections see the stop too; no lock is needed once the
        // acceptor has ended, as nothing adds to the list any more.
        for (tConnection& c : connections_) pthread_join(c.thread, nullptr);
    }
    if (listener_ >= 0) close(listener_);
    if (stop_ >= 0) close(stop_);
    SSL_CTX_free(ctx_);
}

bool tTlsFront::peerOf(int relayPort, tString* peer) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = relays_.find(relayPort);
    if (it == relays_.end()) return false;
    *peer = it->second;
    return true;
}

void tTlsFront::acceptLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> g(lock_);
            // Finished threads are joined and their entries removed; std::list keeps the other
            // entries at fixed addresses, which their threads hold.
            for (auto it = connections_.begin(); it != connections_.end();) {
                if (!it->done) {
                    ++it;
                    continue;
                }
                pthread_join(it->thread, nullptr);
                it = connections_.erase(it);
            }
            // At kMaxConnections nothing is accepted, so further clients wait in the listen
            // backlog of 128.
            slotFree_.wait(g, [this] { return stopping_ || active_ < kMaxConnections; });
            if (stopping_) return;
        }
        // Waits without a time-out; only the stop or a poll error ends the loop.
        if (!waitFor(listener_, POLLIN, -1)) return;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int client = accept4(listener_, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            // Out of descriptors: give the connections a moment to end.
            if (errno == EMFILE || errno == ENFILE) waitFor(-1, 0, 100);
            continue;
        }
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        // Adding the entry and starting its thread under the lock keeps the thread from reaching
        // its final locked step before active_ counts it.
        std::lock_guard<std::mutex> g(lock_);
        connections_.emplace_back();
        tConnection* c = &connections_.back();
        c->front = this;
        c->client = client;
        c->peer = text;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kStackBytes);
        if (pthread_create(&c->thread, &attributes, &tTlsFront::connectionThread, c) == 0) {
            ++active_;
        } else {
            connections_.pop_back();
            close(client);
        }
        pthread_attr_destroy(&attributes);
    }
}

void* tTlsFront::connectionThread(void* connection) {
    tConnection* c = static_cast<tConnection*>(connection);
    c->front->serve(c);
    return nullptr;
}

void tTlsFront::serve(tConnection* self) {
    const int client = self->client;
    const tString& peer = self->peer;
    // A client that is gone makes a write raise SIGPIPE, which would end
    // the program; blocked here it only makes the write fail.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    sendAtOnce(client);
    SSL* ssl = SSL_new(ctx_);
    bool shakenHands = false;
    if (ssl && SSL_set_fd(ssl, client) == 1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandshakeMs);
        for (;;) {
            ERR_clear_error();
            // The socket is non-blocking, so SSL_accept returns whenever it needs bytes or room;
            // waitForSsl waits for that within what is left of the handshake deadline.
            const int r = SSL_accept(ssl);
            if (r == 1) {
                shakenHands = true;
                break;
            }
            if (!waitForSsl(ssl, client, r, remainingMs(deadline))) break;
        }
    }
    std::string head;
    // The backend is reached only after a full head, so a silent client never occupies a server
    // thread.
    const bool asked = shakenHands && readRequestHead(ssl, client, &head);
    const int backend = asked ? connectBackend() : -1;
    if (backend >= 0) {
        const int relayPort = localPort(backend);
        {
            // Known before the server can see the request.
            std::lock_guard<std::mutex> g(lock_);
            relays_[relayPort] = peer;
        }
        // The head read while waiting goes first; relay carries everything after it.
        if (writeAll(backend, head.data(), head.size())) relay(ssl, client, backend);
        {
            std::lock_guard<std::mutex> g(lock_);
            // The port is forgotten before the backend socket closes, so a reused port is never
            // matched to this client.
            relays_.erase(relayPort);
        }
        close(backend);
        ERR_clear_error();
        // close_notify is sent only after a relay; a client that never sent a head is just closed.
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(client);
    ERR_clear_error();

    // Marking done and freeing the slot last, under the lock, lets the acceptor join this thread
    // and take another client.
    std::lock_guard<std::mutex> g(lock_);
    self->done = true;
    --active_;
    slotFree_.notify_one();
}

bool tTlsFront::readRequestHead(SSL* ssl, int client, std::string* head) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFirstRequestMs);
    char buffer[4096];
    while (head->size() < kMaxHeadBytes) {
        ERR_clear_error();
        // Each read is capped to what the head may still take, so it never exceeds kMaxHeadBytes.
        const int n = SSL_read(ssl, buffer, static_cast<int>(std::min(sizeof buffer, kMaxHeadBytes - head->size())));
        if (n > 0) {
            // The end of the head may straddle two reads.
            const size_t from = head->size() < 3 ? 0 : head->size() - 3;
            head->append(buffer, static_cast<size_t>(n));
            if (head->find("\r\n\r\n", from) != std::string::npos) return true;
        } else if (!waitForSsl(ssl, client, n, remainingMs(deadline))) {
            return false;
        }
    }
    // A head at the size limit counts as a request and goes on unfinished.
    return true;
}

void tTlsFront::relay(SSL* ssl, int client, int backend) {
    char buffer[16384];
    bool clientOpen = true;
    for (;;) {
        // Bytes OpenSSL has already decrypted do not make the socket readable, so they are drained
        // before poll, or the relay could stall with data in hand.
        bool fromClient = clientOpen && SSL_pending(ssl) > 0;
        bool fromBackend = false;
        if (!fromClient) {
            // After the client's close its fd is -1, which poll ignores, leaving the backend and
            // the stop.
            pollfd fds[3] = {{clientOpen ? client : -1, POLLIN, 0}, {backend, POLLIN, 0}, {stop_, POLLIN, 0}};
            const int n = poll(fds, 3, kIdleMs);
            if (n < 0 && errno == EINTR) continue;
            // kIdleMs without activity, a poll error, or the stop ends the relay.
            if (n <= 0 || fds[2].revents) return;
            fromClient = fds[0].revents != 0;
            fromBackend = fds[1].revents != 0;
        }
        if (fromClient) {
            ERR_clear_error();
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n > 0) {
                if (!writeAll(backend, buffer, static_cast<size_t>(n))) return;
            } else {
                const int error = SSL_get_error(ssl, n);
                if (error == SSL_ERROR_ZERO_RETURN) {
                    // The client sends no more; the answer may still come.
                    clientOpen = false;
                    // Half-closing the backend marks the request complete while the answer can
                    // still be read.
                    shutdown(backend, SHUT_WR);
                } else if (error == SSL_ERROR_WANT_WRITE) {
                    // A TLS read can need to write; this waits until the client socket takes
                    // bytes.
                    if (!waitFor(client, POLLOUT, kIdleMs)) return;
                } else if (error != SSL_ERROR_WANT_READ) {
                    return;
                }
            }
        }
        if (fromBackend) {
            const ssize_t n = read(backend, buffer, sizeof buffer);
            // The server closing its side ends the relay even if the client still sends.
            if (n == 0) return;
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return;
            }
            if (!sslWriteAll(ssl, client, buffer, static_cast<size_t>(n))) return;
        }
    }
}

bool tTlsFront::waitFor(int fd, short events, int timeoutMs) const {
    pollfd fds[2] = {{fd, events, 0}, {stop_, POLLIN, 0}};
    // The deadline is fixed once, so a poll interrupted by a signal resumes with the time left; a
    // negative timeout waits without limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const int n = poll(fds, 2, timeoutMs < 0 ? -1 : remainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        // Any event on fd, error and hang-up included, counts as ready; the following read or
        // write then reports the failure.
        return n > 0 && !fds[1].revents && fds[0].revents;
    }
}

bool tTlsFront::waitForSsl(SSL* ssl, int fd, int result, int timeoutMs) const {
    const int error = SSL_get_error(ssl, result);
    // Only WANT_READ and WANT_WRITE are waited for; a clean close or an error gives false, as does
    // a timeout already down to 0.
    if (error == SSL_ERROR_WANT_READ) return timeoutMs > 0 && waitFor(fd, POLLIN, timeoutMs);
    if (error == SSL_ERROR_WANT_WRITE) return timeoutMs > 0 && waitFor(fd, POLLOUT, timeoutMs);
    return false;
}

int tTlsFront::connectBackend() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(backendPort_));
    sendAtOnce(fd);
    // A non-blocking connect may report EINPROGRESS; its result is then read from SO_ERROR once
    // the socket is writable.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    int error = errno;
    if (error == EINPROGRESS && waitFor(fd, POLLOUT, kHandshakeMs)) {
        socklen_t len = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        if (error == 0) return fd;
    }
    kt::logf("web server: https front cannot reach the server (%s)", strerror(error));
    close(fd);
    return -1;
}

bool tTlsFront::writeAll(int fd, const char* data, size_t n) const {
    size_t sent = 0;
    while (sent < n) {
        // MSG_NOSIGNAL turns a write to a closed backend into an error instead of SIGPIPE.
        const ssize_t w = send(fd, data + sent, n - sent, MSG_NOSIGNAL);
        if (w > 0) {
            sent += static_cast<size_t>(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, kIdleMs)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool tTlsFront::sslWriteAll(SSL* ssl, int fd, const char* data, size_t n) const {
    size_t sent = 0;
    while (sent < n) {
        ERR_clear_error();
        // After a "want" the same bytes are offered again, as OpenSSL asks.
        const int w = SSL_write(ssl, data + sent, static_cast<int>(n - sent));
        // A partial write advances; otherwise the wait follows what SSL_get_error asks, up to
        // kIdleMs, and fails after it.
        if (w > 0)
            sent += static_cast<size_t>(w);
        else if (!waitForSsl(ssl, fd, w, kIdleMs))
            return false;
    }
    return true;
}
