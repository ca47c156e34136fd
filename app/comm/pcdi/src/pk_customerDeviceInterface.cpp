/*
 * Runs the customer-system link as a TCP client thread. loop() refreshes settings from the table,
 * drives the connection state machine through stm() and changeState(), sends keep-alive and state
 * telegrams, answers queued requests and serves fallbacks. CallbackHandler receives bytes, cuts
 * them into JSON objects and queues them through addJsonRequest. loop() then answers each one
 * through tPcdiRequests and sendData_j. Both sides share atomics for errors, close and discard
 * requests, settingsLock_ for settings_, and closeLock_ for the close reason. Send failures only
 * record a close request, which stm() applies on a later pass while the link is idle.
 */
#include "pcdi/pk_customerDeviceInterface.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

#include "core/system_state.h"
#include "kt/tBlob.h"
#include "kt/tClientSocket.h"

// The Link callbacks give the request handler access to this object's countdown, no-connection
// fallback timer, keep-alive and incoming-file log; each captures this.
pk_customerDeviceInterface::pk_customerDeviceInterface(const tString& workDir, const tPcdiCalls& calls,
                                                       const tstPkGeneralMethods* table)
    : tThread(false, "PCDI"),
      workDir_(workDir),
      calls_(calls),
      table_(table),
      socket_(std::make_unique<tClientSocket>(this)),
      incoming_(workDir),
      requests_(table, calls,
                tPcdiRequests::Link{
                    [this] { return countdownRunning(); },
                    [this] { resetNoConnectionFallbackTimeout(); },
                    [this](const tJson& answer) {
                        if (keepAlive_) keepAlive_->answer(answer);
                    },
                    [this](const tString&, const tBlob& content) {
                        if (logToFile()) incoming_.keepFile(content);
                    },
                }) {
    // Keep-alive exists only when the global setting was on at construction; turning it on later
    // does not create it.
    if (table_ && table_->get_globalBool && table_->get_globalBool(CFG_BOOL_PCDI_USE_KEEP_ALIVE))
        keepAlive_ = std::make_unique<tKeepAlive>(calls_.log);
    // Expired from the start: a sign that never connects falls back at its
    // first pass.
    noConnectionFallback_.setTimeout(0);
    socket_->RegisterCallbacks(&pk_customerDeviceInterface::CallbackHandler);
    if (table_ && table_->pcdi_getCfg) table_->pcdi_getCfg(&settings_);
    if (settings_.showDefaultImageOnStartup) {
        std::lock_guard<std::mutex> l(countdownLock_);
        // The startup countdown to the default image is armed under countdownLock_, using the
        // settings just loaded.
        setFallbackCountDown(true, kStartupCountdown_s, settings_);
    }
    // Entering ST_INIT arms the init timer, and the first connect attempt follows when stm() sees
    // it expire.
    changeState(ST_INIT);
}

pk_customerDeviceInterface::~pk_customerDeviceInterface() {
    // The thread is stopped first, so loop() no longer sends or changes state while the socket
    // closes.
    stopAndWaitForExit(3500);
    // No socket callback runs once Close returns.
    socket_->Close();
    if (keepAlive_) keepAlive_->changeState(tKeepAlive::KA_OFF);
    if (queue_.size() > 0) log("clear json requests");
    // Requests still queued are dropped without answers.
    queue_.clear();
}

const char* pk_customerDeviceInterface::stateName(int state) {
    static const char* const kNames[] = {"init", "connecting", "idle", "no destination", "close", "paused", "error"};
    // Names are indexed by state value; anything outside 0..ST_ERROR prints "invalid".
    return state >= 0 && state <= ST_ERROR ? kNames[state] : "invalid";
}

void pk_customerDeviceInterface::log(const char* format, ...) const {
    if (!calls_.log || !format) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    // Lines longer than the buffer are cut by vsnprintf.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls_.log(tString(line));
}

bool pk_customerDeviceInterface::logToFile() const {
    // The lock keeps this read from overlapping loop() replacing settings_.
    std::lock_guard<std::mutex> l(settingsLock_);
    return settings_.logToFile;
}

tPcdiParam pk_customerDeviceInterface::settingsCopy() const {
    std::lock_guard<std::mutex> l(settingsLock_);
    return settings_;
}

size_t pk_customerDeviceInterface::queued() const { return queue_.size(); }

int pk_customerDeviceInterface::loop() {
    if (table_ && table_->pcdi_getCfg) {
        // A controller on its way down answers nothing: the settings stay.
        tPcdiParam fresh = settings_;
        // pcdi_getCfg fills a copy outside the lock, so readers are not held while the table
        // answers; the result is swapped in under the lock.
        table_->pcdi_getCfg(&fresh);
        std::lock_guard<std::mutex> l(settingsLock_);
        settings_ = fresh;
    }
    const bool running = stm();
    // addJsonRequest sets keepAliveNow_ for each queued image part. The exchange consumes it once
    // per pass, even while paused.
    const bool partQueued = keepAliveNow_.exchange(false);
    if (running) {
        const bool stateSent = handleStateTelegram();
        // handleKeepAlive is told whether an image part arrived or a state telegram went out since
        // the last pass.
        handleKeepAlive(partQueued || stateSent);
    }
    // Requests are taken in every state, but answers only go out while idle, because sendData_j
    // refuses otherwise.
    const bool requestsWaiting = answerRequests();
    // The errno is consumed on every pass, so an error seen while paused does not close the link
    // later.
    const int err = socketErrno_.exchange(0);
    if (running) {
        if (err && state_.load() != ST_CLOSE) {
            const tString reason = tString::sprintfmt("socket notified error (errno %d)", err);
            changeState(ST_CLOSE, reason.c_str());
        }
        serveFallbacks();
    }
    // Behind a burst of requests the next pass follows at once.
    if (!requestsWaiting) stayIdle(500);
    return 1;
}

bool pk_customerDeviceInterface::stm() {
    // Pause is checked first: a pause request closes through ST_PAUSED, and lifting it restarts
    // from ST_INIT.
    const bool pauseRequested = pauseRequest_.load();
    const int current = state_.load();
    if (pauseRequested && current != ST_PAUSED) changeState(ST_PAUSED, "pause activated");
    else if (!pauseRequested && current == ST_PAUSED) changeState(ST_INIT, "pause deactivated");
    // A close request is consumed in any state but acted on only while idle; in every other state
    // it is dropped.
    if (closeRequested_.load()) {
        tString reason;
        {
            std::lock_guard<std::mutex> l(closeLock_);
            reason = closeReason_;
            closeRequested_.store(false);
        }
        if (state_.load() == ST_IDLE) changeState(ST_CLOSE, reason.c_str());
    }
    // While paused, the socket error flag is left set rather than consumed.
    if (state_.load() != ST_PAUSED && socketError_.exchange(false)) changeState(ST_CLOSE, "socket error");

    tString server;
    uint16_t port = 0;
    {
        // The destination is copied under the lock and compared with server_ and port_, the values
        // captured when connecting.
        std::lock_guard<std::mutex> l(settingsLock_);
        server = settings_.server;
        port = settings_.port;
    }
    switch (state_.load()) {
    case ST_INIT:
        if (stateTimer_.timeoutOccured()) changeState(ST_CONNECTING);
        break;
    case ST_CONNECTING:
        // Connecting succeeds only once the socket is both connected and writable; otherwise the
        // timer armed with kConnecting_s ends the attempt with a close.
        if (socket_->boConnected() && socket_->writable()) changeState(ST_IDLE, "socket open");
        else if (stateTimer_.timeoutOccured()) changeState(ST_CLOSE, "connecting timed out");
        break;
    case ST_IDLE:
        // Any change of server or port in the settings forces a reconnect through ST_CLOSE.
        if (server != server_ || port != port_) changeState(ST_CLOSE, "destination changed");
        else if (!socket_->boConnected()) changeState(ST_CLOSE, "not connected");
        // Once a minute a status line is logged: a remaining fallback time of 20 reads "in 20 s",
        // one of -30 reads "since 30 s", and KA -1 means there is no keep-alive.
        if (tim_minuteChanged(lastMinute_)) {
            const int64_t left = noConnectionFallback_.remainingTime();
            const tString fb = left >= 0 ? tString::sprintfmt("in %lld s", static_cast<long long>(left))
                                         : tString::sprintfmt("since %lld s", static_cast<long long>(-left));
            const int ka = keepAlive_ ? static_cast<int>(keepAlive_->secondsLeft()) : -1;
            log("connected, fb %s (ib: %u, KA %d)", fb.c_str(), static_cast<unsigned>(streamSize()), ka);
        }
        break;
    case ST_NO_DESTINATION:
        if (server != server_ || port != port_) changeState(ST_INIT, "destination changed");
        break;
    // A close is followed by ST_INIT on the next pass, so each reconnect waits for the init timer.
    case ST_CLOSE: changeState(ST_INIT); break;
    // Returning false tells loop() to skip telegrams, socket-error handling and fallbacks.
    case ST_PAUSED: stayIdle(1000); return false;
    case ST_ERROR: changeState(ST_CLOSE, "error occured"); break;
    default: changeState(ST_CLOSE, "invalid state"); break;
    }
    return true;
}

void pk_customerDeviceInterface::changeState(int state, const char* reason, bool runFallback) {
    const int old = state_.load();
    // An out-of-range state is replaced by ST_INIT before it is logged and stored.
    if (state < 0 || state > ST_ERROR) state = ST_INIT;
    if (reason)
        log("state: '%s' -> '%s' (%s)", stateName(old), stateName(state), reason);
    else
        log("state: '%s' -> '%s'", stateName(old), stateName(state));
    bool announceState = false;
    switch (state) {
    case ST_INIT: stateTimer_.setTimeout(kInit_s); break;
    case ST_CONNECTING: {
        // Stale socket errors and close requests from the previous link are cleared before a new
        // attempt.
        socketError_.store(false);
        closeRequested_.store(false);
        stateTimer_.setTimeout(kConnecting_s);
        {
            std::lock_guard<std::mutex> l(settingsLock_);
            server_ = settings_.server;
            port_ = settings_.port;
        }
        // Without a port or server no socket is opened, and ST_NO_DESTINATION waits in stm() for
        // the settings to change.
        if (port_ == 0 || server_.empty()) {
            log("state: '%s' -> '%s'", stateName(state), stateName(ST_NO_DESTINATION));
            state = ST_NO_DESTINATION;
            break;
        }
        socket_->set_port(port_);
        socket_->SetAddress(server_.c_str());
        log("try to connect to %s:%u", server_.c_str(), static_cast<unsigned>(port_));
        socket_->setSendBufferSize(kSendBuffer);
        socket_->setNonBlocking(true);
        socket_->Open(true, false);
        // The open result is only logged; stm() judges the connection by boConnected and writable.
        log("open result: %u", socket_->boConnected() ? 1u : 0u);
        break;
    }
    case ST_IDLE:
        log("connected");
        // Reaching idle ends any delayed fallback and restarts the no-connection fallback timer.
        if (delayedFallback_.initialized()) {
            delayedFallback_.clear();
            log("deactivate delayed fallback timeout");
        }
        resetNoConnectionFallbackTimeout();
        // With keep-alive, announcing the state is left to it. Without keep-alive, the state is
        // sent right after the new state is stored, but only while the global keep-alive setting
        // is off.
        if (keepAlive_)
            keepAlive_->changeState(tKeepAlive::KA_START);
        else
            announceState = !(table_ && table_->get_globalBool && table_->get_globalBool(CFG_BOOL_PCDI_USE_KEEP_ALIVE));
        break;
    case ST_CLOSE:
    case ST_PAUSED:
        // Closing and pausing both drop the socket, stop keep-alive and discard partly received
        // data.
        socket_->Close();
        if (keepAlive_) keepAlive_->changeState(tKeepAlive::KA_OFF);
        discardStream();
        break;
    default: break;
    }
    state_.store(state);
    // Both need the new state: a send needs the link up, and the fall-back
    // may close again.
    if (announceState) sendStatusNotification();
    // runFallback lets a caller close without running the fallback.
    if (state == ST_CLOSE && runFallback) fallback();
}

void pk_customerDeviceInterface::CallbackHandler(void* owner, tClientSocket* socket, int event, int err) {
    // owner is cast back to this class; a null owner ends the call.
    auto* self = static_cast<pk_customerDeviceInterface*>(owner);
    if (!self) return;
    switch (event) {
    case SOCKET_EV_CONNECTED:
        // offlineTime_ stays zero until the first disconnect or error, which selects the
        // first-connection message.
        if (self->offlineTime_)
            self->log("connected to server (was offline for %lld seconds)",
                      static_cast<long long>(tTime::nowUncritical() - self->offlineTime_));
        else
            self->log("connected to server (first connection since application start)");
        self->onlineTime_ = tTime::nowUncritical();
        // A new connection starts with an empty stream and no pending discard, and it clears the
        // once-only error bits.
        self->stream_.clear();
        self->streamBytes_.store(0);
        self->discardStream_.store(false);
        self->errorsNotified_ = 0;
        self->socketError_.store(false);
        break;
    case SOCKET_EV_DISCONNECTED:
        self->stream_.clear();
        self->streamBytes_.store(0);
        self->offlineTime_ = tTime::nowUncritical();
        break;
    case SOCKET_EV_ERROR: {
        const tString text =
            self->onlineTime_
                ? tString::sprintfmt("socket error occured, connection lasted %lld seconds, close ",
                                     static_cast<long long>(tTime::nowUncritical() - self->onlineTime_))
                : tString("socket error occured, never been connected, close ");
        // ENETUNREACH, ENOTCONN and ETIMEDOUT are each logged once per connection, tracked through
        // errorsNotified_ bits; any other errno has bit 0 and is logged every time. Example: ten
        // timeouts while offline give one line.
        uint32_t bit = 0;
        if (err == ENETUNREACH) bit = 1;
        else if (err == ENOTCONN) bit = 2;
        else if (err == ETIMEDOUT) bit = 4;
        if (!bit || !(self->errorsNotified_ & bit)) {
            const char* what = err > 0 ? std::strerror(err) : "invalid errno";
            self->log("%s(%i - %s)", text.c_str(), err, what);
            self->errorsNotified_ |= bit;
        }
        // socketErrno_ is read by loop() and socketError_ by stm(); either one leads to ST_CLOSE.
        self->socketErrno_.store(err);
        self->socketError_.store(true);
        // offlineTime_ is only restarted when an open link breaks.
        if (self->state_.load() == ST_IDLE) self->offlineTime_ = tTime::nowUncritical();
        break;
    }
    case SOCKET_EV_DATA:
        if (socket) self->receive(*socket);
        break;
    default: break;
    }
}

void pk_customerDeviceInterface::receive(tClientSocket& socket) {
    // A discard requested elsewhere is carried out here, before new bytes are added, so stream_ is
    // only cleared on the receiving side.
    if (discardStream_.exchange(false)) stream_.clear();
    // Each piece is cut into objects, and they are queued, before the next
    // is read: a customer system that sends faster than the sign takes its
    // requests is held back by TCP, not by a buffer here.  A flood is read
    // in turns; the socket calls again for the rest.
    for (int pieces = 0; pieces < kPiecesPerEvent; ++pieces) {
        const int n = socket.RecvBuf(readBuffer_.data(), kReadPiece);
        // A result of 0 or less ends the turn, meaning no more data or an error.
        if (n < 1) break;
        // Pieces are kept by their length: a zero byte inside a request
        // must not cut it.
        const size_t length = static_cast<size_t>(n);
        if (logToFile()) incoming_.appendReceived(readBuffer_.data(), length);
        const int result = stream_.appendAndHandle(readBuffer_.data(), length, [this](tJson object) {
            // Each complete object is queued together with the byte length it had in the stream.
            addJsonRequest(std::move(object), stream_.objectBytes());
        });
        // On -2 the stream buffer overflowed and was reset.
        if (result == -2) log("receive buffer overflow, reset");
    }
    // streamBytes_ lets other threads read the buffered amount without touching stream_.
    streamBytes_.store(stream_.streamSize());
}

// Only "sendImage" and "sendImagePart" can replace a waiting entry. "sendFile" and all other
// actions are always appended.
void pk_customerDeviceInterface::addJsonRequest(tJson request, size_t bytes) {
    const tString action = request.getString("action");
    const bool part = action == "sendImagePart";
    // Each incoming image part asks loop() to handle keep-alive on its next pass.
    if (part) keepAliveNow_.store(true);
    // A newer whole image, or image part for the same place, takes the
    // place of the one still waiting.
    const bool replaceable = part || action == "sendImage";
    tString name, refName;
    int64_t posX = -1, posY = -1;
    bool systemImage = false, clearOverlay = false;
    if (replaceable) {
        name = request.getString("name");
        refName = request.getString("refName");
        request.getInt("posX", posX);
        request.getInt("posY", posY);
        systemImage = request.getBool("systemImage");
        clearOverlay = request.getBool("clearOverlay");
    }
    // A whole image matches on action, name and systemImage. A part matches on action, name,
    // refName, posX, posY and clearOverlay.
    const auto replaces = [&](const tJson& queued) {
        if (queued.getString("action") != action || queued.getString("name") != name) return false;
        if (!part) return queued.getBool("systemImage") == systemImage;
        int64_t x = -1, y = -1;
        queued.getInt("posX", x);
        queued.getInt("posY", y);
        return queued.getBool("clearOverlay") == clearOverlay && queued.getString("refName") == refName &&
               x == posX && y == posY;
    };
    bool replaced = false;
    // push returns how many entries were pushed out, and replaced tells whether a waiting entry
    // was overwritten.
    const size_t pushedOut = replaceable ? queue_.push(std::move(request), bytes, replaces, &replaced)
                                         : queue_.push(std::move(request), bytes);
    if (replaced)
        log("new content for existing request '%s', replace", action.c_str());
    else if (pushedOut == 0)
        // While the queue is full, the next pass tells how many were
        // dropped, in one line.
        log("enqueued req (%s)", action.c_str());
    // Traffic is reported for every received object, replaced or not.
    if (table_ && table_->notifyTraffic) table_->notifyTraffic(TRAFFIC_RX);
    if (replaced && table_ && table_->events_addEvent_)
        table_->events_addEvent_("replaced pending pcdi request with new data", 1, 1, nullptr, tString());
}

bool pk_customerDeviceInterface::answerRequests() {
    // Dropped requests are refused before any new ones are answered.
    if (const size_t dropped = queue_.takeDropped()) refuseDropped(dropped);
    // Answering stops after kAnswerBudget_ms or on a stop request; true then means requests are
    // left waiting.
    const int64_t end = tTime::sysTime_ms() + kAnswerBudget_ms;
    tJson request;
    size_t waiting = 0;
    while (queue_.take(request, waiting)) {
        handleRequest(request);
        if (tTime::sysTime_ms() >= end || stopRequested()) return queue_.size() > 0;
    }
    return false;
}

void pk_customerDeviceInterface::handleRequest(const tJson& request) {
    tPcdiParam settings;
    {
        std::lock_guard<std::mutex> l(settingsLock_);
        // Each request is answered with the settings current at that moment.
        settings = settings_;
    }
    tJson response;
    int code = 0;
    // When handle() returns false (a response, an unknown type or no envelope), nothing is sent.
    if (!requests_.handle(request, settings, response, code)) return;
    const tString action = request.getString("action");
    if (sendData_j(response))
        log("rsp to '%s' (code: %d)", action.c_str(), code);
    else
        log("send rsp to '%s' failed", action.c_str());
}

void pk_customerDeviceInterface::requestClose(const tString& reason) {
    std::lock_guard<std::mutex> l(closeLock_);
    // The first failure names the cause.
    if (closeRequested_.load()) return;
    closeReason_ = reason;
    closeRequested_.store(true);
}

bool pk_customerDeviceInterface::sendData_j(const tJson& message) {
    const tString text = message.getJson(false);
    // Sends are refused unless the link is idle with no close pending, so no answer goes out over
    // a link that is being dropped.
    if (state_.load() != ST_IDLE || closeRequested_.load()) return false;
    if (text.empty()) {
        log("send data is empty");
        return false;
    }
    if (!socket_) return false;
    // The socket lock is held for the whole message, so answers do not interleave; Unlock releases
    // it on every return.
    socket_->lock();
    struct Unlock {
        tClientSocket& s;
        ~Unlock() { s.unlock(); }
    } unlock{*socket_};
    if (!socket_->boConnected()) {
        log("sending data to server failed (not connected)");
        return false;
    }
    // Each test waits up to 250 ms and ends as soon as the customer system
    // has taken enough of what was sent before: answers sent back to back
    // wait for the peer's acknowledgement, not for a fixed step.
    bool writable = socket_->writable();
    // The wait is bounded at kWritableWait_s seconds, taken in kWritableStep_ms steps.
    for (int waited = 0; !writable && waited < kWritableWait_s * 1000; waited += kWritableStep_ms)
        writable = socket_->writable(kWritableStep_ms);
    if (!writable) {
        log("sending data to server failed (socket not writable for more than %d seconds)", kWritableWait_s);
        return false;
    }
    size_t done = 0;
    int attempts = 0, zeroes = 0;
    while (done < text.size()) {
        // Sends go in pieces of at most kSendPiece bytes with MSG_DONTWAIT. A partial send moves
        // done forward and resets the zero counter.
        const int piece = static_cast<int>(std::min<size_t>(kSendPiece, text.size() - done));
        int err = 0;
        const int sent = socket_->SendBuf(text.data() + done, piece, &err, MSG_DONTWAIT);
        ++attempts;
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            zeroes = 0;
            continue;
        }
        if (sent < 0) {
            // A negative result only records a close request; the socket itself is closed later by
            // stm(), not under this lock.
            requestClose(tString::sprintfmt("sending data to server failed (send returned %d, errno: %d)", sent, err));
            return false;
        }
        // Nothing taken: a full send buffer is waited for, any other cause
        // retried at once, but neither for ever.
        if (++zeroes >= kZeroSendLimit) {
            requestClose(tString::sprintfmt("sending data to server failed %d times, close socket (errno %d)",
                                            kZeroSendLimit - 1, err));
            return false;
        }
        if (err == EAGAIN) {
            log("send would block");
            tTime::sleep(100);
        }
    }
    // The minimum is one send per piece: a text two and a half pieces long needs three sends, so
    // four or more attempts are logged.
    if (attempts > static_cast<int>((text.size() + kSendPiece - 1) / kSendPiece))
        log("sending data to server successful (took %u attempts)", static_cast<unsigned>(attempts));
    // Traffic is reported only after the whole text went out.
    if (table_ && table_->notifyTraffic) table_->notifyTraffic(TRAFFIC_TX);
    return true;
}
