/*
 * Runs a two-link test server: link 1 carries the binary protocol through a pk_protocol transport,
 * and link 2 carries JSON telegrams that are cut into whole objects. Socket callbacks arrive
 * through onSocket and set the current client of each link and its input buffer. The worker thread
 * in run polls the transport, which pulls link-1 bytes through receiveLink1 and writes through
 * sendLink1, and then flushes queued link-2 text. Callers on other threads queue work and block on
 * changed_ or on a per-request Waiter. All shared state sits under mutex_, and record takes that
 * mutex itself, so it is only called with the lock released.
 */
#include "pk_testServer.h"

#include <cerrno>
#include <chrono>
#include <sys/socket.h>

#include "json/tJson.h"
#include "pk_messageEnvelope.h"

namespace {
// Cap on link-2 bytes that have not yet formed a whole object: 16 MiB.
constexpr size_t kMaxJsonBuffer = size_t(16) << 20;

// Meeting point between request and onResponse; shared ownership lets it outlive request when
// request stops waiting before the transport answers.
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool timedOut = false;
    tBlob reply;
};

// Transport callback for a queued request. context is the heap shared_ptr made by request; it is
// copied and then deleted here, so the Waiter stays alive for this call.
void onResponse(uint32_t, tBlob* reply, void*, bool timedOut, void* context) {
    auto* holder = static_cast<std::shared_ptr<Waiter>*>(context);
    std::shared_ptr<Waiter> w = *holder;
    delete holder;
    std::lock_guard<std::mutex> g(w->m);
    w->timedOut = timedOut;
    // A null reply leaves reply as it was, empty.
    if (reply) w->reply = *reply;
    w->done = true;
    w->cv.notify_all();
}

// Cuts whole JSON objects off the front of text: brace depth outside
// strings, escapes honoured, bytes between objects dropped.
std::vector<std::string> cutObjects(std::string& text) {
    // Example: text x{"a":"}"}{"b gives one object, {"a":"}"}, because the brace inside the string
    // is skipped. The x is dropped, and {"b stays in text for the next read.
    std::vector<std::string> objects;
    size_t start = 0, consumed = 0;
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        // At depth 0, anything but an opening brace is consumed and dropped, including whitespace
        // between objects and a stray closing brace.
        if (depth == 0 && c != '{') {
            consumed = i + 1;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' && depth++ == 0) start = i;
        else if (c == '}' && --depth == 0) {
            objects.push_back(text.substr(start, i - start + 1));
            consumed = i + 1;
        }
    }
    // Only bytes up to the end of the last complete object or dropped gap are removed; an
    // unfinished object stays for later.
    text.erase(0, consumed);
    return objects;
}
} // namespace

pk_testServer::pk_testServer() = default;

pk_testServer::~pk_testServer() { stop(); }

bool pk_testServer::start(uint16_t port, const char* bindAddress) {
    if (running_) return false;
    // With port 0, take the port the system hands out when port + 100 is free too.
    for (int attempt = 0; attempt < 50 && !port_; ++attempt) {
        // With a nonzero port only one attempt is made. With port 0, up to 50 pairs are tried,
        // each new pair replacing the previous one. Example: if the system hands out 40000, link 2
        // is tried on 40100; if that fails, or the system port is above 65435 so that port + 100
        // would not fit in 16 bits, a new pair is tried.
        listen1_ = std::make_unique<tServerSocket>(&side1_);
        listen2_ = std::make_unique<tServerSocket>(&side2_);
        for (tServerSocket* s : {listen1_.get(), listen2_.get()}) {
            // Both listeners report to onSocket; each was constructed with side1_ or side2_, which
            // tells the link.
            s->RegisterCallbacks(&pk_testServer::onSocket);
            s->SetAddress(bindAddress);
            s->setMaxClients(2);
        }
        listen1_->set_port(port);
        // An open failure on link 1 ends the search at once, even with port 0.
        if (!listen1_->Open(false)) break;
        const uint16_t p = listen1_->port();
        if (p <= 65435) {
            listen2_->set_port(static_cast<uint16_t>(p + 100));
            if (listen2_->Open(false)) port_ = p;
        }
        if (!port_ && port != 0) break;
    }
    // On failure no sockets and no thread remain, and port_ stays 0.
    if (!port_) {
        listen1_.reset();
        listen2_.reset();
        return false;
    }
    // The transport is made only after both ports are bound and before the thread starts, since
    // run calls it.
    protocol_ = std::make_unique<pk_protocol>(pk_protocol::kAddressServer, &pk_testServer::onDeviceRequest, this,
                                              32, &pk_testServer::onLateReply, this, nullptr);
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void pk_testServer::stop() {
    if (!running_) return;
    {
        // stopping_ is set under mutex_ and notified, so run's timed wait ends at once rather than
        // after its 5 ms.
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Joined before anything is torn down, because the thread uses protocol_ and client2_ until it
    // exits.
    thread_.join();
    running_ = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Clients are forgotten before their server sockets are destroyed, so no pointer outlives
        // its owner.
        client1_ = client2_ = nullptr;
    }
    listen1_.reset();
    listen2_.reset();
    protocol_.reset();
    // Back to 0 so that a later start can bind again; start's loop runs only while port_ is 0.
    port_ = 0;
}

void pk_testServer::dropLinks() {
    tClientSocket* gone[2];
    {
        std::lock_guard<std::mutex> g(mutex_);
        gone[0] = client1_;
        gone[1] = client2_;
        // Pointers are cleared under the lock first, so disconnect events for these clients find
        // them no longer current and record nothing. Each connected link gets its one "disconnect"
        // record below.
        client1_ = client2_ = nullptr;
        // Buffered input of the dropped clients is discarded, so a reconnecting device starts
        // clean.
        received1_.clear();
        jsonIn_.clear();
        changed_.notify_all();
    }
    for (int link = 1; link <= 2; ++link) {
        if (!gone[link - 1]) continue;
        // Closing and recording happen after the lock is released, since record takes mutex_
        // itself.
        gone[link - 1]->Close();
        record(link, "disconnect", 0, nullptr, "dropped by the server");
    }
}

void pk_testServer::onSocket(void* owner, tClientSocket* client, int event, int) {
    // owner is the Side given to the listening socket, so the event is forwarded with its link
    // number. The error code is ignored.
    auto* side = static_cast<Side*>(owner);
    side->server->onClientEvent(side->link, client, event);
}

void pk_testServer::onClientEvent(int link, tClientSocket* client, int event) {
    // Reference to the link's client slot, read and written only under mutex_.
    tClientSocket*& current = link == 1 ? client1_ : client2_;
    switch (event) {
    case SOCKET_EV_CLIENT_CONNECTED: {
        tClientSocket* old;
        {
            std::lock_guard<std::mutex> g(mutex_);
            old = current;
            current = client;
            // A new client starts with an empty input buffer; bytes left by the old client would
            // otherwise be fed to the transport or cut as JSON.
            if (link == 1) received1_.clear();
            else jsonIn_.clear();
            changed_.notify_all();
        }
        if (old) old->Close();  // one device per link: the newest wins
        record(link, "connect", 0, nullptr, link == 1 ? "link 1" : "link 2");
        break;
    }
    case SOCKET_EV_DATA:
        if (link == 1) {
            uint8_t buf[4096];
            std::lock_guard<std::mutex> g(mutex_);
            // Reading stops once this client is no longer current, so data from a replaced client
            // is left unread. mutex_ is held throughout, so receiveLink1 never sees a
            // half-appended chunk.
            for (int n; current == client && (n = client->RecvBuf(buf, sizeof buf)) > 0;)
                received1_.insert(received1_.end(), buf, buf + n);
        } else {
            readJsonLink(client);
        }
        break;
    case SOCKET_EV_CLIENT_DISCONNECTED:
    case SOCKET_EV_CLIENT_ERROR: {
        bool wasCurrent;
        {
            std::lock_guard<std::mutex> g(mutex_);
            // Only the current client clears the slot; events from a client already replaced or
            // dropped change nothing and are not recorded.
            wasCurrent = current == client;
            if (wasCurrent) current = nullptr;
            changed_.notify_all();
        }
        if (wasCurrent) record(link, "disconnect", 0, nullptr, link == 1 ? "link 1" : "link 2");
        break;
    }
    default:
        break;
    }
}

void pk_testServer::readJsonLink(tClientSocket* client) {
    std::vector<std::string> objects;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Data from a client that is not the current link-2 client is not read.
        if (client != client2_) return;
        char buf[4096];
        for (int n; (n = client->RecvBuf(buf, sizeof buf)) > 0;) {
            // When the next chunk would pass kMaxJsonBuffer, everything gathered so far is thrown
            // away and gathering starts over with that chunk.
            if (jsonIn_.size() + size_t(n) > kMaxJsonBuffer) jsonIn_.clear();
            jsonIn_.append(buf, static_cast<size_t>(n));
        }
        objects = cutObjects(jsonIn_);
    }
    // Objects are recorded with the lock released, then queued for waitForJson and sendJson, and
    // waiters are woken.
    for (const std::string& o : objects) record(2, "in", 0, nullptr, o);
    if (objects.empty()) return;
    std::lock_guard<std::mutex> g(mutex_);
    jsonAnswers_.insert(jsonAnswers_.end(), objects.begin(), objects.end());
    changed_.notify_all();
}

void pk_testServer::sendJsonOut() {
    std::lock_guard<std::mutex> g(mutex_);
    if (!client2_ || jsonOut_.empty()) return;
    int err = 0;
    // Non-blocking: the part that was sent is removed, and the rest waits for the next turn of
    // run, about 5 ms later. An error or a blocked send leaves jsonOut_ as it is.
    int n = client2_->SendBuf(jsonOut_.data(), static_cast<int>(jsonOut_.size()), &err, MSG_DONTWAIT);
    if (n > 0) jsonOut_.erase(0, static_cast<size_t>(n));
}

void pk_testServer::run() {
    std::unique_lock<std::mutex> g(mutex_);
    while (!stopping_) {
        // The lock is dropped while polling because poll is given sendLink1 and receiveLink1,
        // which take mutex_.
        g.unlock();
        protocol_->poll(this, nullptr, &pk_testServer::sendLink1, &pk_testServer::receiveLink1);
        sendJsonOut();
        g.lock();
        // Wakes every 5 ms to poll again, or at once when stop sets stopping_.
        changed_.wait_for(g, std::chrono::milliseconds(5), [this] { return stopping_; });
    }
}

int pk_testServer::sendLink1(void* server, void*, const uint8_t* data, int length, int* error) {
    auto* self = static_cast<pk_testServer*>(server);
    std::lock_guard<std::mutex> g(self->mutex_);
    // Reports 0 bytes when no device is connected and also on a failed or blocked send; error
    // carries what SendBuf set.
    if (!self->client1_) return 0;
    int n = self->client1_->SendBuf(data, length, error, MSG_DONTWAIT);
    return n > 0 ? n : 0;
}

int pk_testServer::receiveLink1(void* server, void*, uint8_t* buffer, int maxLength, int*) {
    auto* self = static_cast<pk_testServer*>(server);
    std::lock_guard<std::mutex> g(self->mutex_);
    // Example: with 10 bytes waiting and maxLength 4, the call gives 4 bytes and leaves 6 for the
    // next call. An empty buffer gives 0.
    const size_t n = std::min(self->received1_.size(), static_cast<size_t>(maxLength));
    std::copy(self->received1_.begin(), self->received1_.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    self->received1_.erase(self->received1_.begin(), self->received1_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

bool pk_testServer::waitForDevice(int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    // Returns at once when a device is already connected; the predicate is checked again on each
    // notify from connect and disconnect events.
    return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return client1_ != nullptr; });
}

bool pk_testServer::waitForJsonLink(int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return client2_ != nullptr; });
}

bool pk_testServer::request(pk_message& message, uint32_t destination, int timeout_s, tBlob& reply) {
    if (!running_) return false;
    pk_serializer bytes;
    if (!message.serializeMsg(&bytes)) return false;
    record(1, "out", destination, &bytes, "");
    auto waiter = std::make_shared<Waiter>();
    // The holder is a heap copy handed to the transport as context, and onResponse deletes it.
    // When enqueue refuses the request, the holder is deleted here instead.
    auto* holder = new std::shared_ptr<Waiter>(waiter);
    if (!protocol_->enqueue_TS(bytes, destination, &onResponse, timeout_s, holder)) {
        delete holder;
        return false;
    }
    // If this wait gives up, request returns false without a record, while the Waiter lives on
    // through the holder until onResponse runs.
    std::unique_lock<std::mutex> g(waiter->m);
    // The transport answers within timeout_s; the margin only guards a stuck link.
    if (!waiter->cv.wait_for(g, std::chrono::seconds(timeout_s + 10), [&] { return waiter->done; })) return false;
    // timedOut comes from the transport's own timeout and is recorded as "timeout".
    if (waiter->timedOut) {
        record(1, "timeout", destination, nullptr, "");
        return false;
    }
    reply = waiter->reply;
    record(1, "in", destination, &reply, "");
    return true;
}

bool pk_testServer::sendRaw(const std::vector<uint8_t>& bytes, int timeout_ms) {
    // client1_ is passed by reference, so sendAll reads its current value under mutex_ each round;
    // a disconnect in mid-send ends it with false. The record gives only the byte count, and only
    // after every byte went out.
    if (!sendAll(client1_, bytes.data(), bytes.size(), timeout_ms)) return false;
    record(1, "out", 0, nullptr, "raw bytes: " + std::to_string(bytes.size()));
    return true;
}

bool pk_testServer::sendJsonRaw(const std::string& bytes, int timeout_ms) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Earlier answers are cleared, so waitForJson sees only objects queued from here on.
        jsonAnswers_.clear();
        // A small send buffer: what was sent has left for the device.
        if (client2_) client2_->setSendBufferSize(kRawSendBuffer);
    }
    if (!sendAll(client2_, bytes.data(), bytes.size(), timeout_ms)) return false;
    record(2, "out", 0, nullptr, "raw bytes: " + std::to_string(bytes.size()));
    return true;
}

bool pk_testServer::sendAll(tClientSocket* const& client, const void* data, size_t length, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < length) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!client) return false;
            int error = 0;
            // Sends pieces of at most 1 MiB without blocking. Example: 3 MiB takes at least three
            // sends.
            const size_t piece = std::min<size_t>(length - sent, 1 << 20);
            const int n = client->SendBuf(bytes + sent, static_cast<int>(piece), &error, MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            // A blocked send or a zero return falls through to the deadline check and a 2 ms
            // sleep, while any other error ends with false. The deadline is checked only after a
            // round that sent nothing.
            if (n < 0 && error != EAGAIN && error != EWOULDBLOCK) return false;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool pk_testServer::waitForJson(const std::string& text, std::string& answer, int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Objects are taken oldest first and removed whether or not they match, so non-matching
        // ones are lost to later calls. Matching is a plain substring search on the raw text; for
        // example, text "ok" matches {"result":"ok"}.
        while (!jsonAnswers_.empty()) {
            std::string next = std::move(jsonAnswers_.front());
            jsonAnswers_.erase(jsonAnswers_.begin());
            if (next.find(text) != std::string::npos) {
                answer = std::move(next);
                return true;
            }
        }
        // On timeout it returns false only if nothing came in meanwhile; objects that arrived at
        // the last moment are searched first.
        if (changed_.wait_until(g, deadline) == std::cv_status::timeout && jsonAnswers_.empty()) return false;
    }
}

bool pk_testServer::sendJson(const std::string& telegram, std::string& answer, int timeout_ms) {
    std::unique_lock<std::mutex> g(mutex_);
    if (!client2_) return false;
    // Older answers are cleared before queuing, so the answer is the first object that arrives
    // after this point, and its contents are not checked.
    jsonAnswers_.clear();
    // Only queued here; sendJsonOut in run writes it out on its next turns.
    jsonOut_ += telegram;
    // Released for record, which takes mutex_ itself.
    g.unlock();
    record(2, "out", 0, nullptr, telegram);
    g.lock();
    if (!changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return !jsonAnswers_.empty(); }))
        return false;
    answer = jsonAnswers_.front();
    jsonAnswers_.erase(jsonAnswers_.begin());
    return true;
}

void pk_testServer::setAnswer(std::unique_ptr<pk_message> answer) {
    std::lock_guard<std::mutex> g(mutex_);
    // Replaces any earlier answer; with null, the device's requests get an empty message back.
    answer_ = std::move(answer);
}

std::vector<std::string> pk_testServer::records() const {
    std::lock_guard<std::mutex> g(mutex_);
    // Returns a copy taken under the lock.
    return records_;
}

void pk_testServer::setRecordSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> g(mutex_);
    sink_ = std::move(sink);
}

void pk_testServer::record(int link, const char* direction, uint32_t address, const tBlob* message,
                           const std::string& text) {
    tJson line;
    line.set("link", link);
    line.set("dir", direction);
    // A zero address is left out; others are written as eight hex digits, so 0x1A becomes
    // "0000001A".
    if (address) line.set("address", tString::sprintfmt("%08X", address));
    if (message) {
        // A blob that pk_message cannot decode is recorded by its size only.
        std::unique_ptr<pk_message> m(pk_message::getMessage(message));
        if (m) line.set("message", pk_messageToEnvelope(*m));
        else line.set("undecodable", static_cast<int64_t>(message->size()));
    }
    if (!text.empty()) {
        tJson parsed;
        // Only link-2 "in" and "out" text is parsed and embedded as JSON; other text, and text
        // that does not parse, goes in as a plain string.
        if (link == 2 && (direction == std::string("in") || direction == std::string("out")) && parsed.parse(text))
            line.set("json", parsed);
        else line.set("text", text);
    }
    std::string s = line.getJson(false);
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> g(mutex_);
        records_.push_back(s);
        // The sink is copied under the lock and called after it is released, so a slow sink does
        // not hold mutex_.
        sink = sink_;
    }
    if (sink) sink(s);
}

void pk_testServer::onDeviceRequest(uint32_t source, tBlob* message, void* context) {
    auto* self = static_cast<pk_testServer*>(context);
    self->record(1, "in", source, message, "");
    // The incoming blob is reused as the reply: it is recorded first, then emptied, then filled
    // with the serialized answer_ if one is set and serializes.
    message->clear();
    std::lock_guard<std::mutex> g(self->mutex_);
    if (!self->answer_) return;
    pk_serializer reply;
    if (self->answer_->serializeMsg(&reply)) message->setBlob(reply.getBuf(), reply.size());
}

void pk_testServer::onLateReply(uint32_t source, tBlob* reply, void* context) {
    // Recorded with the direction "late".
    static_cast<pk_testServer*>(context)->record(1, "late", source, reply, "");
}
