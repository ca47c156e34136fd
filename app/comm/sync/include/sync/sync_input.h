#pragma once
// What a drain makes of the bytes its source sends: messages of compact
// JSON, each ended by a zero byte.  Content ("action" "sync") goes to the
// content handler, keep-alives ("action" "keepAlive") to the keep-alive
// handler; other objects are ignored.  A message that ends inside an
// object was cut on the way: the part is dropped with a log line and the
// next message is read from its first byte.
#include <cstddef>
#include <functional>

#include "json/tJson.h"
#include "jsonstream/tJsonStream.h"

class tSyncInput {
public:
    using ContentHandler = std::function<void(const tJson& message)>;
    using KeepAliveHandler = std::function<void()>;

    tSyncInput(tJsonStream::LogHook log, ContentHandler content, KeepAliveHandler keepAlive,
               size_t maxMessageBytes = tJsonStream::kDefaultMaxObjectBytes);

    // One read of the connection, as received.
    void receive(const char* data, size_t length);
    // A new connection: nothing of the last one is kept.
    void reset() { stream_.clear(); }

private:
    void dispatch(const tJson& message) const;

    tJsonStream::LogHook log_;
    ContentHandler content_;
    KeepAliveHandler keepAlive_;
    tJsonStream stream_;
};
