#pragma once
// What the client and server sockets share: one connected descriptor with
// the waits around it, the wake-up of the thread that polls it, and address
// resolution.  Internal to the base library.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include "kt/tClientSocket.h"

namespace kt {
namespace sock {

// Interrupts the poll of a socket thread.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void wake();
    void drain();
private:
    int fd_ = -1;
};

// One connection from connect (or accept) to close.  The descriptor is
// closed only once no sender or reader uses it, so a send on another thread
// never lands on a recycled descriptor number.
struct Session {
    explicit Session(bool serverSide) : serverSide(serverSide) {}
    ~Session();

    // Descriptor handling.
    void installFd(int fd);
    void applySendBufferSize();
    // Shuts the connection down at once and closes the descriptor when its
    // last user has let go.
    void closeFd();
    // Wakes blocked senders; the descriptor stays valid.
    void shutdownFd();
    int acquireFd();
    void releaseFd();

    int send(const void* data, int length, int* err, int flags, bool wait, int timeoutMs);
    int recv(void* buffer, int size);
    // Closing waits for a running wait (see acquireFd).
    bool writable(int waitMs);

    // Poll events to ask for: reading pauses while an owner ignores data.
    short pollEvents() const;
    // Handles what poll reported for this connection; false once it ended.
    // fire(event, err) reports data, disconnects and errors.
    template <typename Fire>
    bool service(short revents, Fire&& fire);

    // Standalone client: callback bookkeeping on its own thread.
    void fire(int event, int err);
    // Stops the session: no callback starts after this returns.
    void stopFrom(bool onOwnThread);

    const bool serverSide;
    std::shared_ptr<Waker> waker;

    std::atomic<bool> stop{false};
    std::atomic<bool> connecting{false};
    std::atomic<bool> connected{false};
    std::atomic<int> lastError{0};
    std::atomic<uint64_t> reads{0};
    std::atomic<bool> readPaused{false};
    std::atomic<bool> closeRequested{false};
    // An error the owner's read took from the socket before the thread saw it.
    std::atomic<int> readError{0};
    // May be set while connecting: applied once the connection stands.
    std::atomic<int> sendBufferBytes{0};

    // Connect parameters, fixed before the thread starts.
    std::string host;
    uint16_t port = 0;
    int connectTimeoutMs = 10000;
    bool keepAlive = false;

    std::mutex m;
    std::condition_variable cv;
    tClientSocket* handle = nullptr;   // cleared by Close: no more callbacks
    void* owner = nullptr;
    tClientSocket::Callback callback = nullptr;
    bool inCallback = false;
    bool finished = false;
    bool outcomeKnown = false;        // connected or failed, for waiting opens
    std::thread thread;
    std::thread::id threadId;          // kept after the thread is detached

private:
    std::mutex ioM_;
    std::condition_variable ioCv_;
    int fd_ = -1;
    int ioUsers_ = 0;
    bool shut_ = false;
};

// Socket options every connection gets.
void tuneConnection(int fd, bool keepAlive);
// The pending error of a socket (SO_ERROR).
int socketError(int fd);
// getaddrinfo for TCP; on failure an errno-like code and a log line.
int resolve(const std::string& host, uint16_t port, bool passive, addrinfo** out);
// Connects the session's descriptor; 0 or the errno of the failure.
int connectSession(Session& s);
// Runs a standalone client session on its thread.
void runClient(std::shared_ptr<Session> s);

template <typename Fire>
bool Session::service(short revents, Fire&& fire) {
    const int fd = acquireFd();
    if (fd < 0) return false;
    int endEvent = -1, endErr = 0;
    if (revents & POLLIN) {
        // Only a peer that has shut down or failed needs a look whether data
        // is still waiting in front of the end; plain data is announced at once.
        const bool ending = revents & (POLLRDHUP | POLLHUP | POLLERR);
        char b;
        ssize_t n = ending ? ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT) : 1;
        int e = errno;
        releaseFd();
        if (n > 0) {
            const uint64_t before = reads.load();
            fire(SOCKET_EV_DATA, 0);
            // Pause first, then look: a read racing with this either shows
            // in the count or finds the pause and wakes the thread.
            readPaused.store(true);
            if (reads.load() != before) readPaused.store(false);
            return true;
        }
        if (n < 0 && (e == EAGAIN || e == EWOULDBLOCK || e == EINTR)) return true;
        if (n == 0) e = readError.load();
        if (e == 0) {
            endEvent = SOCKET_EV_DISCONNECTED;
        } else {
            endEvent = SOCKET_EV_ERROR;
            endErr = e;
        }
    } else if (revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) {
        int e = socketError(fd);
        if (e == 0) e = readError.load();
        releaseFd();
        if (e != 0 || (revents & POLLERR)) {
            endEvent = SOCKET_EV_ERROR;
            endErr = e != 0 ? e : EPIPE;
        } else {
            endEvent = SOCKET_EV_DISCONNECTED;
        }
    } else {
        releaseFd();
        return true;
    }
    connected.store(false);
    lastError.store(endErr);
    if (serverSide) endEvent = endEvent == SOCKET_EV_ERROR ? SOCKET_EV_CLIENT_ERROR : SOCKET_EV_CLIENT_DISCONNECTED;
    fire(endEvent, endErr);
    return false;
}

} // namespace sock
} // namespace kt
