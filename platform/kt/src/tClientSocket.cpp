#include "kt/tClientSocket.h"

#include "kt/log.h"
#include "socket_session.h"

#include <chrono>

using kt::sock::Session;

namespace {
// How long Close waits for a thread stuck outside our control (a name
// look-up) before leaving it to finish on its own.
constexpr int kThreadEndWaitMs = 2000;

void endSession(const std::shared_ptr<Session>& s) {
    if (!s) return;
    if (s->serverSide) {
        // The server's thread frees its clients; it only needs to know.
        s->closeRequested.store(true);
        s->stopFrom(true);
        return;
    }
    const bool own = s->threadId == std::this_thread::get_id();
    s->stopFrom(own);
    if (own) {
        // Called from the callback: the thread ends after it returns.
        s->thread.detach();
        return;
    }
    std::unique_lock<std::mutex> l(s->m);
    const bool ended = s->cv.wait_for(l, std::chrono::milliseconds(kThreadEndWaitMs), [&] { return s->finished; });
    l.unlock();
    if (ended) {
        s->thread.join();
    } else {
        kt::logf("socket %s:%u: thread still busy, left to end on its own", s->host.c_str(), s->port);
        s->thread.detach();
    }
}

void waitForCallback(const std::shared_ptr<Session>& s) {
    std::unique_lock<std::mutex> l(s->m);
    s->cv.wait(l, [&] { return !s->inCallback; });
}
} // namespace

tClientSocket::tClientSocket(void* owner) : owner_(owner) {}

tClientSocket::tClientSocket(void* owner, std::shared_ptr<Session> accepted)
    : owner_(owner), session_(std::move(accepted)) {}

tClientSocket::~tClientSocket() { Close(); }

void tClientSocket::RegisterCallbacks(Callback callback) {
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> l(m_);
        callback_ = callback;
        s = session_;
    }
    if (s && !s->serverSide) {
        std::lock_guard<std::mutex> l(s->m);
        s->callback = callback;
    }
}

void tClientSocket::SetAddress(const char* host) {
    std::lock_guard<std::mutex> l(m_);
    host_ = host ? host : "";
}

void tClientSocket::set_port(uint16_t port) {
    std::lock_guard<std::mutex> l(m_);
    port_ = port;
}

void tClientSocket::setNonBlocking(bool on) {
    std::lock_guard<std::mutex> l(m_);
    nonBlocking_ = on;
}

void tClientSocket::setSendBufferSize(int bytes) {
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> l(m_);
        sendBufferBytes_ = bytes;
        s = session_;
    }
    if (!s) return;
    // Either this finds the connection standing, or the connecting thread
    // finds the new size once it stands.
    s->sendBufferBytes.store(bytes);
    s->applySendBufferSize();
}

void tClientSocket::setConnectTimeout(int ms) {
    std::lock_guard<std::mutex> l(m_);
    connectTimeoutMs_ = ms > 0 ? ms : 1;
}

void tClientSocket::setSendTimeout(int ms) {
    std::lock_guard<std::mutex> l(m_);
    sendTimeoutMs_ = ms > 0 ? ms : 0;
}

std::shared_ptr<Session> tClientSocket::session() const {
    std::lock_guard<std::mutex> l(m_);
    return session_;
}

bool tClientSocket::startSession(bool keepAlive) {
    Close();
    auto s = std::make_shared<Session>(false);
    s->waker = std::make_shared<kt::sock::Waker>();
    if (!s->waker->ok()) return false;
    s->connecting.store(true);
    // Held until the session is published: a callback that calls Close or
    // asks for the state sees it complete.
    std::lock_guard<std::mutex> l(m_);
    s->host = host_;
    s->port = port_;
    s->connectTimeoutMs = connectTimeoutMs_;
    s->sendBufferBytes.store(sendBufferBytes_);
    s->keepAlive = keepAlive;
    s->handle = this;
    s->owner = owner_;
    s->callback = callback_;
    try {
        // The thread keeps the session alive even when the socket goes first.
        s->thread = std::thread(kt::sock::runClient, s);
    } catch (...) {
        kt::logf("socket %s:%u: no thread", s->host.c_str(), s->port);
        return false;
    }
    s->threadId = s->thread.get_id();
    session_ = s;
    return true;
}

bool tClientSocket::Open(bool async, bool keepAlive) {
    if (!startSession(keepAlive)) return false;
    if (async) return true;
    int timeoutMs;
    {
        std::lock_guard<std::mutex> l(m_);
        timeoutMs = connectTimeoutMs_;
    }
    // The connect gives up by itself after the time-out; the margin covers
    // the name look-up before it.
    auto s = session();
    std::unique_lock<std::mutex> l(s->m);
    s->cv.wait_for(l, std::chrono::milliseconds(timeoutMs + 1000), [&] { return s->outcomeKnown; });
    return s->connected.load();
}

bool tClientSocket::OpenBlocking(int timeoutSec) {
    if (!startSession(false)) return false;
    auto s = session();
    std::unique_lock<std::mutex> l(s->m);
    s->cv.wait_for(l, std::chrono::seconds(timeoutSec < 0 ? 0 : timeoutSec), [&] { return s->outcomeKnown; });
    return s->connected.load();
}

void tClientSocket::Close() {
    std::shared_ptr<Session> s, retired;
    {
        std::lock_guard<std::mutex> l(m_);
        s = session_;
        // A server's client stays bound to its connection; the server frees it.
        if (s && !s->serverSide) session_.reset();
        retired = retired_;
    }
    // A session closed from its own callback may still be in that callback.
    if (retired && retired->threadId != std::this_thread::get_id()) {
        waitForCallback(retired);
        std::lock_guard<std::mutex> l(m_);
        if (retired_ == retired) retired_.reset();
    }
    if (s && !s->serverSide && s->threadId == std::this_thread::get_id()) {
        std::lock_guard<std::mutex> l(m_);
        retired_ = s;
    }
    endSession(s);
}

int tClientSocket::SendBuf(const void* data, int length, int* err, int flags) {
    std::shared_ptr<Session> s;
    bool wait;
    int timeoutMs;
    {
        std::lock_guard<std::mutex> l(m_);
        s = session_;
        wait = !nonBlocking_ && !(flags & MSG_DONTWAIT);
        timeoutMs = sendTimeoutMs_;
    }
    if (!s) {
        if (err) *err = ENOTCONN;
        return -1;
    }
    return s->send(data, length, err, flags & ~MSG_DONTWAIT, wait, timeoutMs);
}

int tClientSocket::RecvBuf(void* buffer, int size) {
    auto s = session();
    return s ? s->recv(buffer, size) : -1;
}

bool tClientSocket::boConnected() const {
    auto s = session();
    return s && s->connected.load();
}

bool tClientSocket::isConnecting() const {
    auto s = session();
    return s && s->connecting.load();
}

int tClientSocket::lastError() const {
    auto s = session();
    return s ? s->lastError.load() : 0;
}

bool tClientSocket::writable(int waitMs) const {
    auto s = session();
    return s && s->writable(waitMs);
}
