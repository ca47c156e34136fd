/*
 * Runs one synchronisation link as a state machine on the sync thread. Each pass of loop takes one
 * step of stmSource or stmDrain: open the socket once the retry wait is over, watch it while open,
 * and close it and schedule the next retry when it ends. Socket events arrive in onSocketEvent on
 * the socket's thread. For a drain, readAll feeds the bytes to input_, whose handlers pass content
 * on and restart the silence timer. Both threads share retry_ and keepAlive_ under timerLock_.
 * pending_ carries content from sync() to the source's next pass under sendLock_.
 */
#include "sync/pk_sync.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "kt/log.h"
#include "kt/tClientSocket.h"
#include "kt/tServerSocket.h"
#include "port_holder.h"

namespace {
const char kKeepAliveMessage[] = "{\"action\":\"keepAlive\"}";
} // namespace

pk_sync::pk_sync(Role role, LogHook log, const tString& source, uint16_t port, ContentCallback onContent)
    : tThread(false, "sync"),
      role_(role),
      log_(log),
      source_(source),
      port_(port),
      onContent_(onContent),
      input_(
          log, [this](const tJson& message) {
              if (onContent_) onContent_(message);
          },
          [this] {
              std::lock_guard<std::mutex> l(timerLock_);
              keepAlive_.setTimeout(kSilenceLimit_s);
          }) {
    if (role_ == Role::Source) {
        log("init server (source operation)");
        server_ = std::make_unique<tServerSocket>(this);
        server_->set_port(port_);
        server_->setBroadcastTimeout(kSendTimeout_ms);
        server_->RegisterCallbacks(&pk_sync::onSocketEvent);
    } else {
        log("init client (drain operation)");
        client_ = std::make_unique<tClientSocket>(this);
        client_->SetAddress(source_.c_str());
        client_->set_port(port_);
        client_->RegisterCallbacks(&pk_sync::onSocketEvent);
    }
    // Arming the retry timer before the thread starts makes the first listen or connect wait
    // kRetry_s. With no timer set, retryDue would let the first pass open at once.
    scheduleRetry();
    start();
}

pk_sync::~pk_sync() {
    // The thread is stopped before the sockets are closed, so stmSource and stmDrain no longer
    // touch them.
    log(stopAndWaitForExit(10000) ? "thread successful stopped" : "stopping thread not successful");
    // No socket callback runs once these return.
    if (server_) server_->Close();
    if (client_) client_->Close();
}

void pk_sync::log(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    kt::vlogTo(log_, format, args);
    va_end(args);
}

void pk_sync::sync(tString message) {
    if (role_ != Role::Source) return;
    std::lock_guard<std::mutex> l(sendLock_);
    // Swapping avoids copying under the lock. The replaced, unsent message ends up in the
    // parameter and is freed on return.
    pending_.swap(message);
}

int pk_sync::loop() {
    if (role_ == Role::Source)
        stmSource();
    else
        stmDrain();
    stayIdle(30);
    return 1;
}

void pk_sync::scheduleRetry() {
    std::lock_guard<std::mutex> l(timerLock_);
    retry_.setTimeout(kRetry_s);
}

bool pk_sync::retryDue() {
    std::lock_guard<std::mutex> l(timerLock_);
    // No pending wait counts as due. After an expiry the timer is cleared, so later calls also
    // return true until scheduleRetry arms it again. opened_ keeps the state machines from asking
    // until then.
    if (!retry_.initialized()) return true;
    if (!retry_.timeoutOccured()) return false;
    retry_.clear();
    return true;
}

void pk_sync::stmSource() {
    if (server_->isListening()) {
        tString message;
        {
            std::lock_guard<std::mutex> l(sendLock_);
            // The content is taken out under the lock and sent after it, so sync() never waits for
            // a broadcast that may last up to kSendTimeout_ms.
            message.swap(pending_);
        }
        if (!message.empty()) sendToDrains(message, true);
        bool keepAliveDue = false;
        {
            std::lock_guard<std::mutex> l(timerLock_);
            // Content does not restart this timer, so keep-alives go out every 60 s from the start
            // of listening, whether or not content was sent.
            if (keepAlive_.timeoutOccured()) {
                keepAlive_.setTimeout(kKeepAliveEvery_s);
                keepAliveDue = true;
            }
        }
        if (keepAliveDue) sendToDrains(kKeepAliveMessage, false);
        return;
    }
    if (opened_) {
        // Listening failed or ended.
        server_->Close();
        opened_ = false;
        log("not listening, listen again in %d s", kRetry_s);
        scheduleRetry();
        return;
    }
    if (!retryDue()) return;
    log("not connected, try to listen on port %u", static_cast<unsigned>(port_));
    opened_ = true;
    {
        std::lock_guard<std::mutex> l(timerLock_);
        keepAlive_.setTimeout(kKeepAliveEvery_s);
    }
    server_->Open(true, true);
}

void pk_sync::sendToDrains(const tString& message, bool content) {
    const int clients = server_->clientCount();
    if (clients == 0) {
        // The size counts the closing zero byte, so a 17-character text is logged as 18 bytes.
        // Keep-alives with no drain connected are dropped without a log line.
        if (content) log("no client connected, %zu bytes dropped", message.size() + 1);
        return;
    }
    if (content) log("try to sync %zu bytes to %d clients", message.size() + 1, clients);
    busy_.store(true);
    // The zero byte after the text ends the message on the wire.  A drain
    // that cannot take all of it is closed rather than left with a part.
    const int reached = server_->broadcast(message.c_str(), static_cast<int>(message.size() + 1));
    busy_.store(false);
    if (reached < clients) log("%d of %d clients took the message, the others were closed", reached, clients);
}

void pk_sync::stmDrain() {
    if (client_->boConnected() || client_->isConnecting()) {
        bool silent = false;
        {
            std::lock_guard<std::mutex> l(timerLock_);
            // keepAlive_ also runs while connecting, so a connect that neither succeeds nor fails
            // is given up after kSilenceLimit_s.
            silent = keepAlive_.timeoutOccured();
        }
        if (!silent) return;
        log("keep alive timeout occured");
        client_->Close();
        opened_ = false;
        scheduleRetry();
        return;
    }
    if (opened_) {
        // The connection ended or could not be made.
        const int err = client_->lastError();
        client_->Close();
        opened_ = false;
        log("connection to %s:%u ended (err: %d), connect again in %d s", source_.c_str(),
            static_cast<unsigned>(port_), err, kRetry_s);
        scheduleRetry();
        return;
    }
    if (!retryDue()) return;
    log("not connected, try to connect to %s:%u", source_.c_str(), static_cast<unsigned>(port_));
    {
        // No callback of an earlier connection runs any more.
        std::lock_guard<std::mutex> l(readLock_);
        // Bytes left from a message cut off when the last connection ended must not be joined to
        // the first bytes of the new one.
        input_.reset();
    }
    {
        std::lock_guard<std::mutex> l(timerLock_);
        keepAlive_.setTimeout(kSilenceLimit_s);
    }
    opened_ = true;
    client_->Open(true, false);
}

void pk_sync::readAll(tClientSocket& socket) {
    busy_.store(true);
    {
        std::lock_guard<std::mutex> l(readLock_);
        // The lock is held across the whole read loop, so a reset in stmDrain cannot fall between
        // two pieces of one message. The loop stops when RecvBuf returns 0 or less.
        piece_.resize(kReadPieceBytes);
        for (;;) {
            const int n = socket.RecvBuf(piece_.data(), kReadPieceBytes);
            if (n < 1) break;
            // A piece may end anywhere in a message; input_ joins the pieces and splits them at
            // zero bytes, so a message larger than kReadPieceBytes arrives over several pieces.
            input_.receive(piece_.data(), static_cast<size_t>(n));
        }
    }
    {
        std::lock_guard<std::mutex> l(timerLock_);
        // Any data, not only a keep-alive, restarts the silence limit.
        keepAlive_.setTimeout(kSilenceLimit_s);
    }
    busy_.store(false);
}

void pk_sync::onSocketEvent(void* owner, tClientSocket* socket, int event, int err) {
    // owner is the pk_sync passed to the socket's constructor.
    pk_sync* self = static_cast<pk_sync*>(owner);
    switch (event) {
    case SOCKET_EV_CONNECTED: self->log("on connect"); break;
    case SOCKET_EV_CONNECTING: self->log("on connecting"); break;
    case SOCKET_EV_DISCONNECTED: self->log("on disconnect"); break;
    case SOCKET_EV_ERROR: self->log("on error (err: %d)", err); break;
    case SOCKET_EV_DATA:
        if (self->role_ == Role::Drain && socket) {
            self->readAll(*socket);
        } else if (socket) {
            // Drains send nothing: whatever a peer sends the source is read and dropped.
            char sink[512];
            while (socket->RecvBuf(sink, sizeof sink) > 0) {
            }
        }
        break;
    case SOCKET_EV_LISTENING: self->log("on listen"); break;
    case SOCKET_EV_ACCEPTED: self->log("on accept"); break;
    case SOCKET_EV_CLIENT_CONNECTED: self->log("on client connect"); break;
    case SOCKET_EV_CLIENT_DISCONNECTED: self->log("on client disconnect"); break;
    case SOCKET_EV_CLIENT_ERROR:
        self->log("on client error %d", err);
        if (socket) socket->Close();
        break;
    case SOCKET_EV_SERVER_ERROR:
        // The listen itself is retried by stmSource, which finds it opened but not listening; this
        // branch only adds who holds the port when the error is EADDRINUSE.
        self->log("on server error (errno: %d)", err);
        // Another program holds the port: it is left alone (it may be
        // anything), the operator is told which one it is, and listening is
        // tried again later.
        if (err == EADDRINUSE)
            self->log("address allready in use by %s: stop that program or choose another port in the display "
                      "synchronisation settings; listen again in %d s",
                      sync_port::holderOf(self->port_).c_str(), kRetry_s);
        break;
    default: break;
    }
}

tString pk_sync::getState() const {
    auto seconds = [](const tTimeout& t) { return tString::fromInt(t.remainingTime() > 0 ? t.remainingTime() : 0); };
    const tString activity = busy_.load() ? "synchronizing" : "idle";
    // The sockets are asked first: a client count may wait for a send.
    const bool up = role_ == Role::Source ? server_->isListening() : client_->boConnected();
    const int clients = role_ == Role::Source && up ? server_->clientCount() : 0;
    // timerLock_ is taken only after the socket calls, so it is not held while clientCount waits.
    // stmSource and the drain's keep-alive handler take that lock too.
    std::lock_guard<std::mutex> l(timerLock_);
    if (role_ == Role::Source) {
        if (up) return "Master (" + tString::fromInt(clients) + " clients) | " + activity;
        return "Master (reconnect in " + seconds(retry_) + "s)";
    }
    if (up) return "Slave | " + activity + " (timeout in " + seconds(keepAlive_) + "s)";
    return "Slave (reconnect in " + seconds(retry_) + "s)";
}

// Only a source has server_, so a drain always reports 0. When port 0 was given, this is the port
// the system picked.
uint16_t pk_sync::listeningPort() const { return server_ && server_->isListening() ? server_->port() : 0; }
