#pragma once
// The JSON link's telegrams between the socket thread that cuts them out and
// the connection thread that answers them, oldest first.  The queue is
// bounded by count and by bytes: a telegram that does not fit pushes the
// oldest ones out, so behind a flood the newest telegram (a server's next
// request) is always among those answered, within a bounded time.  The
// pushed-out ones are counted for the refusal the connection thread sends.
// Safe from any thread.
#include <cstddef>
#include <deque>
#include <string>

#include "kt/tCriticalSection.h"

class tTelegramQueue {
public:
    static constexpr size_t kDefaultMaxCount = 100;
    static constexpr size_t kDefaultMaxBytes = size_t(8) << 20;

    explicit tTelegramQueue(size_t maxCount = kDefaultMaxCount, size_t maxBytes = kDefaultMaxBytes)
        : maxCount_(maxCount ? maxCount : 1), maxBytes_(maxBytes) {}

    // Appends a telegram; returns how many older ones it pushed out.  A
    // telegram larger than the byte bound alone is kept when it is the only
    // one.
    size_t push(std::string&& telegram);
    // Takes the oldest telegram; false when none waits.  waiting: how many
    // waited, this one included.
    bool take(std::string& telegram, size_t& waiting);
    // The telegrams pushed out since the last call.
    size_t takeDropped();
    size_t size() const;

private:
    size_t maxCount_;
    size_t maxBytes_;
    mutable tCriticalSection lock_;
    std::deque<std::string> items_;  // guarded by lock_
    size_t bytes_ = 0;               // guarded by lock_
    size_t dropped_ = 0;             // guarded by lock_
};
