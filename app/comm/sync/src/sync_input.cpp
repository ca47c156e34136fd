/*
 * Splits the received bytes at zero bytes and feeds each part to stream_, which calls dispatch for
 * every complete object. When a zero byte comes while stream_ is inside an object, what it holds
 * is logged and dropped.
 */
#include "sync/sync_input.h"

#include <cstdio>
#include <cstring>
#include <utility>

tSyncInput::tSyncInput(tJsonStream::LogHook log, ContentHandler content, KeepAliveHandler keepAlive,
                       size_t maxMessageBytes)
    : log_(log), content_(std::move(content)), keepAlive_(std::move(keepAlive)), stream_(log, maxMessageBytes) {}

void tSyncInput::receive(const char* data, size_t length) {
    const tJsonStream::Handler handler = [this](tJson message) { dispatch(message); };
    const char* const end = data + length;
    while (data < end) {
        const char* zero = static_cast<const char*>(std::memchr(data, '\0', static_cast<size_t>(end - data)));
        // Bytes after the last zero byte stay in stream_ until the next receive, so one message
        // may span several reads.
        const char* partEnd = zero ? zero : end;
        if (partEnd > data) stream_.appendAndHandle(data, static_cast<size_t>(partEnd - data), handler);
        if (!zero) return;
        if (stream_.insideObject()) {
            if (log_) {
                char line[96];
                std::snprintf(line, sizeof line, "message ended inside an object, %zu bytes dropped",
                              stream_.streamSize());
                log_(line);
            }
            stream_.clear();
        }
        data = zero + 1;
    }
}

void tSyncInput::dispatch(const tJson& message) const {
    const tString action = message.getString("action");
    // Objects with any other action, or none, are ignored.
    if (action == "sync") {
        if (content_) content_(message);
    } else if (action == "keepAlive") {
        if (keepAlive_) keepAlive_();
    }
}
