/*
 * Runs one TCP connection per Session. A client thread resolves the host and connects. It then
 * polls the descriptor alongside an event descriptor that other threads write to wake it, and
 * reports what happens through the owner's callback. Each send, recv and poll brackets its use of
 * the descriptor with acquireFd/releaseFd. shutdownFd only shuts the connection down, so that
 * users see a hang-up or error. closeFd waits for the use count to reach zero before it closes.
 * fire and stopFrom coordinate through m and inCallback, so that once stopFrom returns on another
 * thread no callback is running and none starts.
 */
#include "socket_session.h"

#include "kt/log.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kt {
namespace sock {

namespace {
// Waits on descriptors are real time: the kernel does the waiting.
using Clock = std::chrono::steady_clock;

// Clamped at zero so that poll never gets a negative, infinite time-out. A deadline 1.5 ms away
// yields 1, and one already passed yields 0, which callers treat as expired.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}
} // namespace

// Non-blocking, so drain on an empty counter returns at once instead of stalling the polling
// thread. If creation fails, fd_ stays -1: ok() reports it, and wake and drain skip it.
Waker::Waker() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0) kt::logf("socket: no event descriptor (%s)", std::strerror(errno));
}

Waker::~Waker() {
    if (fd_ >= 0) ::close(fd_);
}

void Waker::wake() {
    // Adding to the counter keeps the descriptor readable until drain. Repeated wakes add up, and
    // a single read of an eventfd clears them all.
    uint64_t one = 1;
    if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

void Waker::drain() {
    uint64_t v;
    if (fd_ >= 0) (void)!::read(fd_, &v, sizeof v);
}

Session::~Session() {
    if (thread.joinable()) thread.detach();  // only reached by the thread's own last reference
    // Closes here only if closeFd has not already set fd_ to -1.
    if (fd_ >= 0) ::close(fd_);
}

void Session::installFd(int fd) {
    std::lock_guard<std::mutex> l(ioM_);
    fd_ = fd;
    // Resets shut_ so that acquireFd hands out the new descriptor. Both fields change under ioM_,
    // so acquirers see them together.
    shut_ = false;
}

void Session::applySendBufferSize() {
    const int bytes = sendBufferBytes.load();
    // A size of zero or less leaves the kernel default. With no descriptor yet, connectSession
    // applies the stored value after installFd.
    if (bytes <= 0) return;
    const int fd = acquireFd();
    if (fd < 0) return;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    releaseFd();
}

int Session::acquireFd() {
    std::lock_guard<std::mutex> l(ioM_);
    // After shutdownFd or closeFd no new user starts. Each successful call must be matched by one
    // releaseFd, because closeFd waits for ioUsers_ to return to zero.
    if (fd_ < 0 || shut_) return -1;
    ++ioUsers_;
    return fd_;
}

void Session::releaseFd() {
    std::lock_guard<std::mutex> l(ioM_);
    // Only the last user's release wakes a waiting closeFd.
    if (--ioUsers_ == 0) ioCv_.notify_all();
}

// shutdown keeps the descriptor number reserved while users still hold it, and makes their polls
// return with a hang-up or error.
void Session::shutdownFd() {
    std::lock_guard<std::mutex> l(ioM_);
    if (fd_ >= 0 && !shut_) {
        ::shutdown(fd_, SHUT_RDWR);
        shut_ = true;
    }
}

void Session::closeFd() {
    std::unique_lock<std::mutex> l(ioM_);
    // Already closed: a second call does nothing.
    if (fd_ < 0) return;
    if (!shut_) ::shutdown(fd_, SHUT_RDWR);
    shut_ = true;
    // Users were woken by the shutdown and leave within one poll.
    ioCv_.wait(l, [this] { return ioUsers_ == 0; });
    ::close(fd_);
    // From here on, acquireFd and the destructor both skip the descriptor.
    fd_ = -1;
}

// Sends without ever blocking in the kernel. With wait, it polls for POLLOUT until all bytes are
// out, the deadline passes or stop is set. Without wait, it returns after the first write that
// moves data, or on EAGAIN. Returns -1 for bad arguments, for no descriptor, or for a hard error
// before any byte left. Otherwise it returns the count, possibly 0 with EAGAIN, and err may still
// carry the reason.
int Session::send(const void* data, int length, int* err, int flags, bool wait, int timeoutMs) {
    int dummy;
    // err may be null; errors then land in a local, so the code below can always assign.
    int& e = err ? *err : dummy;
    e = 0;
    if (!data || length < 0) {
        e = EINVAL;
        return -1;
    }
    const int fd = acquireFd();
    if (fd < 0) {
        e = ENOTCONN;
        return -1;
    }
    // A negative time-out counts as 0. A full socket then ends at the first msLeft check with
    // EAGAIN, or with ETIMEDOUT if some bytes went out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    int result = 0;
    while (sent < length) {
        // MSG_DONTWAIT moves the waiting into poll, which has a deadline. MSG_NOSIGNAL turns a
        // closed peer into EPIPE instead of SIGPIPE.
        ssize_t n = ::send(fd, p + sent, static_cast<size_t>(length - sent), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            if (!wait) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait || stop.load()) {
                e = EAGAIN;
                break;
            }
            const int left = msLeft(deadline);
            if (left == 0) {
                // Example: 4 of 10 bytes are sent, then the buffer stays full past the deadline.
                // The call returns 4 with ETIMEDOUT. With nothing sent, it returns 0 with EAGAIN.
                e = sent > 0 ? ETIMEDOUT : EAGAIN;
                break;
            }
            pollfd pf{fd, POLLOUT, 0};
            // Readiness, a poll time-out and EINTR all loop back: the next send retries, and
            // msLeft shrinks the wait.
            if (::poll(&pf, 1, left) < 0 && errno != EINTR) {
                e = errno;
                result = -1;
                break;
            }
            continue;
        }
        // A send that writes 0 of a non-empty remainder is treated as a broken pipe.
        e = n < 0 ? errno : EPIPE;
        result = -1;
        break;
    }
    releaseFd();
    if (result < 0 && sent == 0) return -1;
    return sent;
}

// Returns 0 both when no data is waiting and when the peer has ended. The end and any error reach
// the owner as events from the polling thread instead. It returns -1 only when there is no
// descriptor.
int Session::recv(void* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    reads.fetch_add(1);
    // The polling thread may be sleeping in a poll that leaves out POLLIN. Clearing the pause and
    // waking it lets data be announced again. exchange lets only the reader that cleared the pause
    // send the wake.
    if (readPaused.exchange(false) && waker) waker->wake();
    const int fd = acquireFd();
    if (fd < 0) return -1;
    ssize_t n;
    do {
        n = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // The kernel reports an error once: keep it for the error event.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) readError.store(errno);
    releaseFd();
    return n < 0 ? 0 : static_cast<int>(n);
}

bool Session::writable(int waitMs) {
    const int fd = acquireFd();
    if (fd < 0) return false;
    pollfd pf{fd, POLLOUT, 0};
    int n;
    do {
        // Zero or negative waitMs makes this an immediate check.
        n = ::poll(&pf, 1, waitMs > 0 ? waitMs : 0);
    } while (n < 0 && errno == EINTR);
    // An error or hang-up counts as not writable, even when POLLOUT is also set.
    const bool w = n == 1 && (pf.revents & POLLOUT) && !(pf.revents & (POLLERR | POLLHUP));
    releaseFd();
    return w;
}

short Session::pollEvents() const {
    // POLLRDHUP stays requested, so a peer's shutdown is noticed even while a pause leaves POLLIN
    // out.
    return static_cast<short>(POLLRDHUP | (readPaused.load() ? 0 : POLLIN));
}

// Copies handle, callback and owner under m, then calls without the lock, so the callback may call
// back into the socket. Setting inCallback under the same lock is what lets stopFrom wait for the
// callback to finish.
void Session::fire(int event, int err) {
    tClientSocket* h;
    tClientSocket::Callback cb;
    void* o;
    {
        std::lock_guard<std::mutex> l(m);
        if (stop.load() || !handle || !callback) return;
        inCallback = true;
        h = handle;
        cb = callback;
        o = owner;
    }
    cb(o, h, event, err);
    std::lock_guard<std::mutex> l(m);
    inCallback = false;
    // Wakes every thread waiting for inCallback to drop.
    cv.notify_all();
}

// stop and a cleared handle, both set under m, make any fire that has not yet taken the lock
// return without calling. The wake and the shutdown end a poll or connect wait. On the session's
// own thread it must not wait, because the callback it would wait for is the one calling it.
void Session::stopFrom(bool onOwnThread) {
    std::unique_lock<std::mutex> l(m);
    stop.store(true);
    handle = nullptr;
    if (waker) waker->wake();
    shutdownFd();
    if (onOwnThread) return;
    cv.wait(l, [this] { return !inCallback; });
}

void tuneConnection(int fd, bool keepAlive) {
    int one = 1;
    // Messages are written whole; waiting for more to fill a segment only adds latency.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (keepAlive) {
        // A silent connection is probed after 30 s, then every 10 s. It is dropped after 3
        // unanswered probes, so a dead peer is noticed about 60 s after traffic stopped.
        int idle = 30, interval = 10, count = 3;
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    }
}

int socketError(int fd) {
    int e = 0;
    socklen_t len = sizeof e;
    // A failing getsockopt reports its own errno. Otherwise this is the pending error, 0 when
    // there is none.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) < 0) return errno;
    return e;
}

int resolve(const std::string& host, uint16_t port, bool passive, addrinfo** out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    const std::string service = std::to_string(port);
    // An empty host passes null. With passive, the result is then the wildcard address for
    // binding. AI_NUMERICSERV fits the decimal port string.
    const int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, out);
    if (rc == 0) return 0;
    int e = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
    kt::logf("socket: cannot resolve '%s' (%s)", host.c_str(), gai_strerror(rc));
    *out = nullptr;
    // EAI_SYSTEM with errno 0 still yields a non-zero code, so callers can always test for success
    // against 0.
    return e != 0 ? e : EHOSTUNREACH;
}

// Tries each resolved address in turn, using a non-blocking connect that is waited on together
// with the waker so that stopFrom can cancel it. On success, it hands the descriptor to the
// session and applies the send buffer size. Otherwise it returns the last address's error, or
// ECANCELED when stopped.
int connectSession(Session& s) {
    if (s.host.empty()) return EDESTADDRREQ;
    addrinfo* list = nullptr;
    if (int e = resolve(s.host, s.port, false, &list)) return e;
    // A single deadline spans every address.
    const auto deadline = Clock::now() + std::chrono::milliseconds(s.connectTimeoutMs);
    int result = ETIMEDOUT;
    for (addrinfo* ai = list; ai && !s.stop.load(); ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            result = errno;
            continue;
        }
        tuneConnection(fd, s.keepAlive);
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        int e = rc == 0 ? 0 : errno;
        // EINPROGRESS is the normal answer of a non-blocking connect. After EINTR the connect also
        // continues in the background. Both are finished by waiting for writability.
        while (e == EINPROGRESS || e == EINTR) {
            const int left = msLeft(deadline);
            if (left == 0) {
                e = ETIMEDOUT;
                break;
            }
            pollfd pf[2] = {{fd, POLLOUT, 0}, {s.waker->fd(), POLLIN, 0}};
            int n = ::poll(pf, 2, left);
            if (n < 0 && errno == EINTR) continue;
            if (s.stop.load()) {
                e = ECANCELED;
                break;
            }
            // Writability means the attempt ended, and SO_ERROR tells how: 0 ends the loop as
            // success. A wake without stop changes nothing and loops.
            if (n > 0 && pf[0].revents) e = socketError(fd);
            else if (n == 0) e = ETIMEDOUT;
            // Draining keeps the next poll from returning at once.
            if (pf[1].revents) s.waker->drain();
        }
        if (e == 0) {
            ::freeaddrinfo(list);
            s.installFd(fd);
            s.applySendBufferSize();
            return 0;
        }
        ::close(fd);
        result = e;
        if (e == ETIMEDOUT) break;  // the time-out covers all addresses
    }
    ::freeaddrinfo(list);
    return s.stop.load() ? ECANCELED : result;
}

// Thread body of a standalone client. It reports connecting, then connects. It publishes the
// outcome under m, so that a waiting Open sees outcomeKnown. It then polls until stop, a poll
// failure or the end of the connection. The shared_ptr argument keeps the session alive after the
// socket has dropped it.
void runClient(std::shared_ptr<Session> s) {
    pthread_setname_np(pthread_self(), "socket");
    s->fire(SOCKET_EV_CONNECTING, 0);
    const int e = connectSession(*s);
    {
        std::lock_guard<std::mutex> l(s->m);
        s->lastError.store(e);
        s->connected.store(e == 0);
        s->connecting.store(false);
        // Set before any event fires, so a blocking Open returns without waiting for the callback.
        s->outcomeKnown = true;
        s->cv.notify_all();
    }
    if (e != 0) {
        // A cancelled connect is reported to no one: the socket was closed on purpose.
        if (e != ECANCELED) s->fire(SOCKET_EV_ERROR, e);
    } else {
        s->fire(SOCKET_EV_CONNECTED, 0);
        auto fire = [&s](int event, int err) { s->fire(event, err); };
        while (!s->stop.load()) {
            const int fd = s->acquireFd();
            if (fd < 0) break;
            // The poll holds the descriptor with no time-out. A shutdown or a wake makes it
            // return. It is released before service acquires the descriptor again.
            pollfd pf[2] = {{fd, s->pollEvents(), 0}, {s->waker->fd(), POLLIN, 0}};
            int n = ::poll(pf, 2, -1);
            s->releaseFd();
            if (n < 0) {
                if (errno == EINTR) continue;
                s->fire(SOCKET_EV_ERROR, errno);
                break;
            }
            if (pf[1].revents) s->waker->drain();
            if (s->stop.load()) break;
            // service returns false once the connection has ended and its event has fired.
            if (pf[0].revents && !s->service(pf[0].revents, fire)) break;
        }
    }
    s->connected.store(false);
    // closeFd waits for any sender still holding the descriptor.
    s->closeFd();
    std::lock_guard<std::mutex> l(s->m);
    // Set last, so that a Close waiting on finished may join the thread.
    s->finished = true;
    s->cv.notify_all();
}

} // namespace sock
} // namespace kt
