/*
 * Drives one link: poll reads bytes through the receive callback, cuts them into frames, skips
 * frames for other addresses and joins fragments into messages. A reply goes to the request
 * waiting with its transaction, and any other message goes to onReceive_, whose answer is queued
 * as a reply. Then the requests added by enqueue_TS are queued, out_ is written through the send
 * callback and requests past their deadline are reported. requests_ is shared under lock_ with
 * enqueue_TS and pendingRequests_TS; out_ is touched only from poll, and the reader and
 * reassembler only from poll and resetReceive.
 */
#include "protocol/pk_protocol.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace {
// Default payload limit, read once by each pk_protocol as it is built; a later setMaxPayloadSize
// leaves existing instances as they are.
std::atomic<unsigned> g_maxPayload{2048};
// Bytes taken from the link in one pass at most, so that one pass stays short.
constexpr size_t kMaxReceivePerPass = size_t(1) << 20;
constexpr size_t kReceiveChunk = 4096;
} // namespace

// For example 10 becomes 64 and 100000 becomes 65535.
void pk_protocol::setMaxPayloadSize(unsigned bytes) { g_maxPayload = std::clamp(bytes, 64u, 65535u); }

unsigned pk_protocol::maxPayloadSize() { return g_maxPayload; }

pk_protocol::pk_protocol(uint32_t ownAddress_, tReceiveHandler onReceive, void* context, unsigned maxPending,
                         tLateReplyHandler onLateReply, void* lateReplyContext, tLineLogger log)
    : ownAddress(ownAddress_),
      onReceive_(onReceive),
      context_(context),
      maxPending_(maxPending ? maxPending : 1),
      onLateReply_(onLateReply),
      lateReplyContext_(lateReplyContext),
      log_(log),
      maxPayload_(g_maxPayload),
      reader_(maxPayload_, [this](const char* line) { logf("%s", line); }),
      reassembler_([this](const char* line) { logf("%s", line); }) {}

void pk_protocol::logf(const char* fmt, ...) {
    if (!log_) return;
    char line[512];
    va_list args;
    va_start(args, fmt);
    // Longer log lines are cut at 511 characters.
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    log_(line);
}

void pk_protocol::poll(void* server, void* context, tSendFn send, tReceiveFn receive) {
    // Replies are taken in before expireRequests runs, so a reply that has arrived wins over a
    // deadline that passes in the same poll.
    if (receive) receiveAll(server, context, receive);
    // Also after silence: a frame cut short is dropped then.
    takeFrames();
    reassembler_.expire();
    queueOwnRequests();
    if (send) flush(server, context, send);
    expireRequests();
}

void pk_protocol::resetReceive() {
    reader_.reset();
    reassembler_.reset();
}

void pk_protocol::receiveAll(void* server, void* context, tReceiveFn receive) {
    uint8_t chunk[kReceiveChunk];
    size_t taken = 0;
    while (taken < kMaxReceivePerPass) {
        int error = 0;
        int n = receive(server, context, chunk, static_cast<int>(sizeof chunk), &error);
        if (n <= 0) break;
        // A count above the buffer size from the callback is cut to the buffer.
        size_t got = std::min(static_cast<size_t>(n), sizeof chunk);
        // Each piece is parsed before the next is read: what waits here is
        // at most one frame, whatever the peer sends.
        reader_.feed(chunk, got);
        takeFrames();
        taken += got;
    }
}

void pk_protocol::takeFrames() {
    pk_wire::Frame frame;
    tBlob message;
    while (reader_.next(frame)) {
        const uint32_t own = ownAddress;
        if (frame.header.destination != own && frame.header.destination != kAddressBroadcast) {
            logf("frame for address %08X ignored (own address %08X)", frame.header.destination, own);
            continue;
        }
        if (reassembler_.add(frame, message)) handleMessage(frame.header, message);
    }
}

void pk_protocol::handleMessage(const pk_wire::FrameHeader& header, tBlob& message) {
    if (header.flags & pk_wire::FLAG_REPLY) {
        tResponseHandler onResponse = nullptr;
        void* ctx = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = std::find_if(requests_.begin(), requests_.end(), [&](const Request& r) {
                // Only the transaction of a request already sent is matched; the replying address
                // is not compared.
                return r.sent && r.transaction == header.transaction;
            });
            if (it != requests_.end()) {
                onResponse = it->onResponse;
                ctx = it->context;
                requests_.erase(it);
            }
        }
        // The handler is called after the lock is released, so it can call enqueue_TS without
        // blocking on lock_.
        if (onResponse) onResponse(header.source, &message, nullptr, false, ctx);
        else if (onLateReply_) onLateReply_(header.source, &message, lateReplyContext_);
        else logf("reply to unknown transaction %u from %08X dropped", header.transaction, header.source);
        return;
    }
    if (onReceive_) onReceive_(header.source, &message, context_);
    else message.clear();
    // onReceive_ leaves its answer in message; an empty message, which is also the case without a
    // handler, sends nothing back.
    if (message.empty()) return;
    if (!pk_wire::appendMessage(out_, pk_wire::FLAG_REPLY, ownAddress, header.source, header.transaction, message,
                                maxPayload_))
        logf("reply of %zu bytes to transaction %u not sent: too long", message.size(), header.transaction);
}

bool pk_protocol::enqueue_TS(const tBlob& message, uint32_t destination, tResponseHandler onResponse,
                             int timeout_s, void* context) {
    if (message.empty() || message.size() > pk_wire::kMaxMessageSize) {
        logf("request of %zu bytes refused", message.size());
        return false;
    }
    std::lock_guard<std::mutex> g(lock_);
    if (requests_.size() >= maxPending_) {
        logf("request refused: %u requests wait already", maxPending_);
        return false;
    }
    // The deadline starts counting at enqueue, not when the request is sent.
    Request r{nextTransaction_, destination, message, onResponse, context, tTimeout(tTimeout::SECONDS), false};
    r.deadline.setTimeout(timeout_s);
    requests_.push_back(std::move(r));
    // When the counter wraps to 0 it goes on at 1, so 0 is not handed out after a wrap.
    if (++nextTransaction_ == 0) nextTransaction_ = 1;
    return true;
}

unsigned pk_protocol::pendingRequests_TS() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<unsigned>(requests_.size());
}

void pk_protocol::queueOwnRequests() {
    std::lock_guard<std::mutex> g(lock_);
    for (Request& r : requests_) {
        if (r.sent) continue;
        pk_wire::appendMessage(out_, 0, ownAddress, r.destination, r.transaction, r.message, maxPayload_);
        // After queueing, the entry is kept only to match its reply and to time out, so its bytes
        // are freed.
        r.message.clear();
        r.sent = true;
    }
}

void pk_protocol::flush(void* server, void* context, tSendFn send) {
    while (outPos_ < out_.size()) {
        const size_t remaining = out_.size() - outPos_;
        const int length = static_cast<int>(std::min<size_t>(remaining, INT_MAX));
        int error = 0;
        int n = send(server, context, out_.data() + outPos_, length, &error);
        // A send that makes no progress ends the pass; the rest stays in out_ for the next poll.
        if (n <= 0) break;
        outPos_ += std::min(static_cast<size_t>(n), remaining);
    }
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    } else if (outPos_ > 65536) {
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outPos_));
        outPos_ = 0;
    }
}

void pk_protocol::expireRequests() {
    std::vector<Request> expired;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = requests_.begin(); it != requests_.end();) {
            if (it->deadline.timeoutOccured()) {
                expired.push_back(std::move(*it));
                it = requests_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Request& r : expired) {
        logf("request %u to %08X timed out", r.transaction, r.destination);
        tBlob empty;
        // A timeout reaches onResponse with an empty message and true as its fourth argument,
        // where replies pass false.
        if (r.onResponse) r.onResponse(r.destination, &empty, nullptr, true, r.context);
    }
}
