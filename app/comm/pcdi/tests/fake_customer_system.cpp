/*
 * Plays the far end of the link on a loopback TCP socket. The constructor binds an ephemeral port
 * and starts run() on its own thread, and that thread alone accepts, reads and closes the
 * connection. The test thread writes with push() and inspects the recorded bytes. clientFd_ is the
 * shared handle: it is -1 while no connection is open, and run() exchanges it to -1 before
 * closing. received_ is guarded by m_, and each arrival, accept and finished drop notifies cv_,
 * which every waiting method sleeps on. One connection is served at a time.
 */
#include "fake_customer_system.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "jsonstream/tJsonStream.h"

FakeCustomerSystem::FakeCustomerSystem(int receiveBuffer) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Inherited by the accepted connection.
    if (receiveBuffer > 0) ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Zero-initialised, so sin_port is 0 and bind lets the kernel pick a free port, which
    // getsockname then reads back into port_.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, after listenFd_ and port_ are set, because run() uses listenFd_ straight away.
    thread_ = std::thread([this] { run(); });
}

FakeCustomerSystem::~FakeCustomerSystem() {
    // run() polls with 20 ms timeouts, so it sees stop_ soon and join returns; the sockets are
    // closed only once that thread has ended.
    stop_.store(true);
    thread_.join();
    const int fd = clientFd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    ::close(listenFd_);
}

void FakeCustomerSystem::run() {
    char buffer[65536];
    while (!stop_.load()) {
        // A drop goes first. The flag is cleared under m_ before notifying, so drop(), which
        // checks it under the same lock, cannot miss the wake-up.
        if (dropRequested_.load()) {
            const int old = clientFd_.exchange(-1);
            if (old >= 0) ::close(old);
            std::lock_guard<std::mutex> l(m_);
            dropRequested_.store(false);
            cv_.notify_all();
            continue;
        }
        const int fd = clientFd_.load();
        if (fd < 0) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) {
                const int accepted = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted >= 0) {
                    clientFd_.store(accepted);
                    connections_.fetch_add(1);
                    cv_.notify_all();
                }
            }
            continue;
        }
        // While reading is off, the sign's bytes pile up in the kernel buffer; with a small
        // SO_RCVBUF its sends soon block.
        if (!reading_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        // MSG_DONTWAIT keeps the loop from blocking if readiness was spurious; a negative result
        // is ignored and the loop polls again.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard<std::mutex> l(m_);
            received_.append(buffer, static_cast<size_t>(n));
            cv_.notify_all();
        } else if (n == 0) {
            // n == 0 means the sign closed its end. The descriptor is closed only if clientFd_
            // still holds this same number; afterwards the next loop accepts again.
            int expected = fd;
            if (clientFd_.compare_exchange_strong(expected, -1)) ::close(fd);
        }
    }
}

bool FakeCustomerSystem::waitConnected(int ms) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return clientFd_.load() >= 0; });
}

bool FakeCustomerSystem::push(const std::string& bytes, size_t piece) {
    const int fd = clientFd_.load();
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // piece 0 sends the rest in one call. For 10 bytes with piece 4 the writes are 4, 4, then
        // 2. A short send only advances done, so the remainder goes in the next round.
        const size_t n = piece ? std::min(piece, bytes.size() - done) : bytes.size() - done;
        const ssize_t sent = ::send(fd, bytes.data() + done, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
        // Separate segments, so the sign reads the pieces one by one.
        if (piece) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void FakeCustomerSystem::limitSendBuffer(int bytes) {
    const int fd = clientFd_.load();
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

// The fake's own thread closes the socket: closed here while that thread
// reads it, the number could go to a new socket under the reader's feet.
void FakeCustomerSystem::drop() {
    // Waits up to 10 s for run() to clear the flag, and returns after that time even if it did
    // not.
    std::unique_lock<std::mutex> l(m_);
    dropRequested_.store(true);
    cv_.wait_for(l, std::chrono::seconds(10), [this] { return !dropRequested_.load(); });
}

std::string FakeCustomerSystem::received() {
    std::lock_guard<std::mutex> l(m_);
    return received_;
}

size_t FakeCustomerSystem::receivedSize() {
    std::lock_guard<std::mutex> l(m_);
    return received_.size();
}

bool FakeCustomerSystem::waitForText(const std::string& text, size_t from, int ms) {
    std::unique_lock<std::mutex> l(m_);
    // Each look starts where the text could begin that the last one missed.
    return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] {
        if (received_.size() <= from) return false;
        if (received_.find(text, from) != std::string::npos) return true;
        // For example, with 100 bytes received and a 5-byte text, the next look starts at 95.
        from = std::max(from, received_.size() - std::min(received_.size(), text.size()));
        return false;
    });
}

std::vector<tJson> FakeCustomerSystem::messages() {
    std::string copy;
    {
        std::lock_guard<std::mutex> l(m_);
        copy = received_;
    }
    std::vector<tJson> out;
    tJsonStream stream;
    // The whole record is parsed afresh from its start on every call, using a copy so m_ is not
    // held while parsing.
    stream.appendAndHandle(copy.data(), copy.size(), [&](tJson o) { out.push_back(std::move(o)); });
    return out;
}

bool FakeCustomerSystem::waitForMessage(const std::string& part, tJson* out, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Matches on the compact serialised text, so part must match that form. It checks once more
    // before testing the deadline, and otherwise wakes on each notify or every 50 ms.
    for (;;) {
        for (const tJson& m : messages())
            if (m.getJson(false).find(part) != std::string::npos) {
                if (out) *out = m;
                return true;
            }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::unique_lock<std::mutex> l(m_);
        cv_.wait_for(l, std::chrono::milliseconds(50));
    }
}
