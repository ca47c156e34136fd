/*
 * Keeps two TCP client links to one server: link 1 carries the binary protocol run by protocol_,
 * link 2 carries JSON telegrams that cutter_ frames and telegrams_ queues. The worker thread's
 * loop polls the protocol, which reads link 1 through mosi and writes through miso, rechecks the
 * settings now and then to open, reopen or close both links and enforce their receive watchdogs,
 * and answers queued JSON telegrams within a time budget. Socket events reach clientCallback and
 * onLinkEvent, which journal connects and disconnects, arm watchdogs, reset framing on reconnect
 * and read link 2. rxLock_ guards the watchdogs, staleTimer_ and the cutter, which both the socket
 * callbacks and the worker thread touch.
 */
#include "server/pk_serverConnection.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "json/tJson.h"
#include "protocol/pk_protocol.h"
#include "server/pk_protocolSlave.h"

namespace {

const unsigned kPayloadLimit = 2048;
const int kPiece = 1024;
const int kPiecesPerEvent = 64;
// How long an answer may wait for room on link 2 before it is given up.
const int kSendWaitPasses = 3000;
const int kSendWait_ms = 10;

// strerror is not called for 0, so a missing errno is logged as text rather than as "Success".
const char* errnoText(int err) { return err ? strerror(err) : "invalid errno"; }

} // namespace

// Both links start from one settings snapshot, link 2 on the port shifted by kJsonPortOffset. The
// protocol is built before start(), because loop() uses it from its first pass.
pk_serverConnection::pk_serverConnection(pk_proxy* owner, uint32_t ownAddress, tstPkGeneralMethods* methods,
                                         bool protocolLog, size_t maxTelegram)
    : tThread(false, "pkSrvConn"), pk_generic(owner), methods_(methods), protocolLog_(protocolLog),
      cutter_(maxTelegram) {
    dfi_ovra_log("srv : start server connection ...");
    tServerConn settings;
    methods_->srvConn_get(&settings);
    link1_.tag = "srv ";
    link1_.host = settings.server;
    link1_.port = settings.port;
    link1_.enabled = settings.ena;
    link2_.tag = "srv2";
    link2_.host = settings.server;
    link2_.port = static_cast<uint16_t>(settings.port + kJsonPortOffset);
    link2_.enabled = settings.ena;
    link1_.socket = std::make_unique<tClientSocket>(this);
    link1_.socket->RegisterCallbacks(&pk_serverConnection::clientCallback);
    link2_.socket = std::make_unique<tClientSocket>(this);
    link2_.socket->RegisterCallbacks(&pk_serverConnection::clientCallback);
    // A static limit, set before the protocol object is created.
    pk_protocol::setMaxPayloadSize(kPayloadLimit);
    protocol_ = std::make_unique<pk_protocol>(ownAddress, methods_->protHandler, nullptr, 10, nullptr, nullptr,
                                              protocolLog_ ? &pk_serverConnection::protocolLogLine : nullptr);
    start();
    dfi_ovra_log("srv : start server connection ... o.k.");
}

// The thread stops first, so that loop() no longer touches the sockets or protocol_ while they are
// torn down.
pk_serverConnection::~pk_serverConnection() {
    dfi_ovra_log("srv : delete ...");
    stopAndWaitForExit(8000);
    // No callback runs once both are closed.
    link1_.socket->Close();
    link2_.socket->Close();
    link1_.socket.reset();
    protocol_.reset();
    link2_.socket.reset();
    dfi_ovra_log("srv : delete ... o.k.");
}

void pk_serverConnection::protocolLogLine(const char* line) { dfi_ovra_log("srv : prot log %s", line); }

bool pk_serverConnection::connected() const { return link1_.socket && link1_.socket->boConnected(); }

// Returns false when telegram is null or link 1 is down. The 32-bit context travels as a void*
// through uintptr_t, and the response handler casts it back; the sleep handlers recover seconds or
// millivolts this way.
bool pk_serverConnection::sendTelegram(tTelegramData* telegram) {
    if (!telegram || !connected()) return false;
    return protocol_->enqueue_TS(telegram->message, telegram->destination, telegram->responseHandler,
                                 telegram->responseTimeout_s, reinterpret_cast<void*>(uintptr_t(telegram->context)));
}

// Closing both links forces new connections. The next settings pass in loop() reopens them, since
// a closed socket that is not connecting falls through to Open in checkLink.
void pk_serverConnection::changeOwnAddress(uint32_t ownAddress) {
    protocol_->ownAddress = ownAddress;
    link1_.socket->Close();
    link2_.socket->Close();
}

int pk_serverConnection::loop() {
    // The parser is reset on this thread, before poll, after link 1 reported a new connection.
    // Until then mosi reads nothing, so no byte of the new connection meets old parser state.
    if (link1Renewed_.exchange(false)) protocol_->resetReceive();
    protocol_->poll(this, nullptr, &pk_serverConnection::miso, &pk_serverConnection::mosi);
    // Behind a burst on link 1 the next pass follows at once, so that the
    // burst is read as fast as it is parsed.
    if (link1Backlog_ || telegramsWaiting_) {
        if (stopRequested()) return 1;
    } else if (!stayIdle(kPass_ms)) {
        return 1;
    }
    // The timer is uninitialised on the first pass, so settings are applied at once, then every
    // kSettingsPeriod_s.
    if (!settingsTimer_.initialized() || settingsTimer_.timeoutOccured()) {
        settingsTimer_.setTimeout(kSettingsPeriod_s);
        applySettings();
    }
    // A true result means telegrams are still queued, and the next pass skips the idle wait. Every
    // path of loop() returns 1.
    telegramsWaiting_ = answerTelegrams();
    return 1;
}

// With the connection enabled, both links are checked against the current host and port. Link 2 is
// left untouched when port plus offset passes 65535. When disabled, only links still marked
// enabled are closed, so repeated passes do nothing.
void pk_serverConnection::applySettings() {
    tServerConn settings;
    methods_->srvConn_get(&settings);
    if (settings.ena) {
        checkLink(link1_, settings.server, settings.port);
        const unsigned jsonPort = unsigned(settings.port) + kJsonPortOffset;
        if (jsonPort <= 0xFFFF)
            checkLink(link2_, settings.server, static_cast<uint16_t>(jsonPort));
        else
            dfi_ovra_log("srv2: no json link, port %u is out of range", jsonPort);
        return;
    }
    for (tLink* link : {&link1_, &link2_}) {
        if (!link->enabled) continue;
        link->enabled = false;
        link->socket->Close();
    }
}

// Example: link 1 is connected on port 4000 and the settings now say 4001. The socket is closed,
// the new port stored and changed set. The watchdog branch is skipped, the socket is not
// connecting, so it reopens on 4001 in the same pass. A change seen while a connect is in progress
// waits for a later pass.
void pk_serverConnection::checkLink(tLink& link, const tString& host, uint16_t port) {
    tClientSocket& socket = *link.socket;
    bool changed = false;
    if ((host != link.host || port != link.port || !link.enabled) && !socket.isConnecting()) {
        if (&link == &link1_) dfi_ovra_log("srv : server settings changed, close socket");
        if (socket.boConnected()) socket.Close();
        link.host = host;
        link.port = port;
        link.enabled = true;
        changed = true;
    }
    // Only a healthy, unchanged connection is held to the watchdog, which is re-armed by received
    // bytes or by a connect.
    if (socket.boConnected() && socket.lastError() == 0 && !changed) {
        bool silent = false;
        {
            tLockGuard guard(rxLock_, "watchdog");
            silent = link.watchdog.timeoutOccured();
        }
        if (silent) {
            dfi_ovra_log("%s: timeout occured, did not receive state req for %u seconds", link.tag,
                         unsigned(kWatchdog_s));
            socket.Close();
        }
        return;
    }
    if (socket.isConnecting()) {
        dfi_ovra_log("%s: connection in progress", link.tag);
        return;
    }
    socket.set_port(link.port);
    socket.SetAddress(link.host.c_str());
    dfi_ovra_log("%s: try to connect to %s:%u", link.tag, link.host.c_str(), unsigned(link.port));
    socket.Open(true);
}

bool pk_serverConnection::answerTelegrams() {
    // Drops counted since the last pass get one refusal on link 2 before any queued telegram is
    // answered.
    if (const size_t dropped = telegrams_.takeDropped()) refuseDropped(dropped);
    const int64_t end = tTime::sysTime_ms() + kAnswerBudget_ms;
    std::string text;
    size_t waiting = 0;
    // Telegrams are answered until the queue is empty, the budget of kAnswerBudget_ms is used up
    // or a stop is requested. Only the last two return true while items remain.
    while (telegrams_.take(text, waiting)) {
        dfi_ovra_log("srv2: telgram(s) present (%u)", unsigned(waiting));
        answerTelegram(text);
        if (tTime::sysTime_ms() >= end || stopRequested()) return telegrams_.size() > 0;
    }
    return false;
}

void pk_serverConnection::refuseDropped(size_t dropped) {
    dfi_ovra_log("srv2: %u telegram(s) dropped, the queue was full", static_cast<unsigned>(dropped));
    tJson refusal;
    refusal.set("errorCode", kBusyCode);
    refusal.set("errorText", "telegrams dropped, the sign is busy");
    refusal.set("dropped", static_cast<int64_t>(dropped));
    if (!sendWhole(refusal.getJson(false))) dfi_ovra_log("srv2: sending json response failed");
}

void pk_serverConnection::answerTelegram(const std::string& text) {
    tJson request;
    // Input that is not a JSON object is dropped without an answer.
    if (!request.parse(text) || !request.isObject()) {
        dfi_ovra_log("srv2: json invalid");
        return;
    }
    tJson response;
    if (!methods_->handleJsonTelegram(&request, &response, TLG_SRC_CENTRAL_SERVER, this)) {
        dfi_ovra_log("srv2: handling json telegram failed");
        return;
    }
    // A handled telegram whose response has no items gets no answer at all.
    if (!pk_protocolSlave::responseHasItems(response)) {
        dfi_ovra_log("srv2: don't send response");
        return;
    }
    const tString answer = response.getJson(false);
    if (answer.empty()) {
        dfi_ovra_log("srv2: invalid response length");
        return;
    }
    if (sendWhole(answer))
        dfi_ovra_log("srv2: sending json response successful");
    else
        dfi_ovra_log("srv2: sending json response failed");
}

// Sends all of text on link 2 without blocking. Each call is capped at 2^30 bytes so the length
// fits an int. A would-block result counts as one wait of kSendWait_ms. The count spans the whole
// text, so at most 3000 such waits of 10 ms happen before it gives up. Any other send error, a
// lost connection or a false result from stayIdle ends it with false.
bool pk_serverConnection::sendWhole(const tString& text) {
    tClientSocket& socket = *link2_.socket;
    size_t sent = 0;
    for (int waits = 0; sent < text.size();) {
        if (!socket.boConnected()) return false;
        int err = 0;
        const size_t rest = text.size() - sent;
        const int chunk = rest > (1u << 30) ? (1 << 30) : static_cast<int>(rest);
        const int n = socket.SendBuf(text.data() + sent, chunk, &err, MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && err != EAGAIN && err != EWOULDBLOCK) return false;
        // The peer reads slowly: wait for room, not forever.
        if (++waits > kSendWaitPasses || !stayIdle(kSendWait_ms)) return false;
    }
    return true;
}

// A static callback: owner is the this given to both tClientSocket constructors, and the socket
// pointer tells which link raised the event.
void pk_serverConnection::clientCallback(void* owner, tClientSocket* socket, int event, int err) {
    auto* self = static_cast<pk_serverConnection*>(owner);
    if (!socket) return;
    if (socket == self->link1_.socket.get())
        self->onLinkEvent(self->link1_, event, err);
    else if (socket == self->link2_.socket.get())
        self->onLinkEvent(self->link2_, event, err);
}

void pk_serverConnection::onLinkEvent(tLink& link, int event, int err) {
    const bool first = &link == &link1_;
    switch (event) {
    case SOCKET_EV_CONNECTED:
        // A connect that completed with an error is closed at once, and no connect event is
        // journalled.
        if (link.socket->lastError() != 0) {
            link.socket->Close();
            return;
        }
        dfi_ovra_log("%s: connected to server", link.tag);
        methods_->events_addEvent_(first ? "connected to luvorn server" : "connected to luvorn server 2", 5, 2,
                                   nullptr, tString());
        // journalled makes sure a disconnect is journalled only after a journalled connect, and
        // only once (exchange clears it).
        link.journalled = true;
        // Link 2 is read in a loop and link 1 sends with MSG_DONTWAIT, so both sockets must not
        // block.
        link.socket->setNonBlocking(true);
        {
            tLockGuard guard(rxLock_, "connected");
            link.watchdog.setTimeout(kWatchdog_s);
        }
        break;
    case SOCKET_EV_CONNECTING:
        if (first) {
            dfi_ovra_log("srv : connecting to server");
            // Link 1 gets a protocol handler reset event. Link 2 only discards a partly cut
            // telegram.
            methods_->addDeviceEvent(PK_EVENT_RESET_PROTOCOL_HANDLER, tStringList());
            // Nothing of the previous connection belongs to this one.  Said
            // before the connection is made: the transport may read the new
            // connection's first bytes before this thread reports it made,
            // and a reset then would drop them.
            link1Renewed_ = true;
        } else {
            dfi_ovra_log("srv2: connecting to server 2");
            tLockGuard guard(rxLock_, "connecting");
            cutter_.reset();
        }
        break;
    case SOCKET_EV_DISCONNECTED:
        dfi_ovra_log("%s: disconnected from server (%s)", link.tag, errnoText(err));
        if (link.journalled.exchange(false))
            methods_->events_addEvent_(first ? "disconnected from luvorn server" : "disconnected from luvorn server 2",
                                       5, 2, nullptr, tString());
        break;
    case SOCKET_EV_ERROR:
        if (err == ENETUNREACH || err == ETIMEDOUT || err == ECONNREFUSED)
            dfi_ovra_log("%s: connection refused (maybe server is not running or firewall issue)", link.tag);
        else
            dfi_ovra_log("%s: connection error (%i - %s)", link.tag, err, errnoText(err));
        // After an error no disconnect event is journalled, because journalled is cleared here.
        link.socket->Close();
        link.journalled = false;
        break;
    case SOCKET_EV_DATA:
        if (first)
            readLink1();
        else
            readLink2();
        break;
    default: break;
    }
}

void pk_serverConnection::readLink1() {
    // The bytes stay in the socket until the transport reads them on this
    // connection's thread (mosi): a peer that sends faster than they are
    // parsed is held back by TCP, not by a growing buffer here.
    tLockGuard guard(rxLock_, "clientCallback");
    // Only the watchdog is touched: link 1 bytes are left for mosi.
    link1_.watchdog.setTimeout(kWatchdog_s);
}

void pk_serverConnection::readLink2() {
    tLockGuard guard(rxLock_, "clientCallback2");
    // What waited longer than that for its end belongs to no telegram.
    if (staleTimer_.timeoutOccured()) cutter_.reset();
    char piece[kPiece];
    int n;
    // A flood is read in turns: the socket calls again for the rest, and
    // the lock is free in between.
    for (int pieces = 0; pieces < kPiecesPerEvent && (n = link2_.socket->RecvBuf(piece, kPiece)) > 0; ++pieces) {
        cutter_.feed(
            piece, static_cast<size_t>(n),
            [this](std::string&& telegram) {
                // While the queue is full, one line per pass of the
                // connection thread tells how many were dropped.
                if (telegrams_.push(std::move(telegram)) == 0) dfi_ovra_log("srv2: added telegram to queue");
            },
            [](size_t bytes) { dfi_ovra_log("srv2: telegram dropped, larger than allowed (%zu bytes)", bytes); });
    }
    link2_.watchdog.setTimeout(kWatchdog_s);
    // Armed after the read, so the gap counted is the time since the last data event.
    staleTimer_.setTimeout(kStaleData_s);
}

// Writes the protocol's output to link 1 without blocking. When link 1 is down it returns 0 bytes
// instead of an error.
int pk_serverConnection::miso(void* server, void*, const uint8_t* data, int length, int* error) {
    auto* self = static_cast<pk_serverConnection*>(server);
    if (!self->connected()) return 0;
    return self->link1_.socket->SendBuf(data, length, error, MSG_DONTWAIT);
}

int pk_serverConnection::mosi(void* server, void*, uint8_t* buffer, int maxLength, int*) {
    auto* self = static_cast<pk_serverConnection*>(server);
    // While link1Renewed_ is set, nothing is read, so the first bytes of a new connection wait in
    // the socket for the parser reset in loop().
    if (self->link1Renewed_ || maxLength <= 0) return 0;
    const int n = self->link1_.socket->RecvBuf(buffer, maxLength);
    if (n <= 0) {
        self->link1Backlog_ = false;
        return 0;
    }
    // A full read: more may be waiting, the next pass comes at once.
    self->link1Backlog_ = n == maxLength;
    tLockGuard guard(self->rxLock_, "mosi");
    self->link1_.watchdog.setTimeout(kWatchdog_s);
    return n;
}
