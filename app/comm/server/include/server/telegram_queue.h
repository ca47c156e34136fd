#pragma once
// The JSON link's telegrams between the socket thread that cuts them out and
// the connection thread that answers them: at most 100 telegrams and 8 MiB
// together, the newest kept (see tBoundedQueue).
#include <cstddef>
#include <string>

#include "jsonstream/tBoundedQueue.h"

class tTelegramQueue : public tBoundedQueue<std::string> {
public:
    static constexpr size_t kDefaultMaxCount = 100;
    static constexpr size_t kDefaultMaxBytes = size_t(8) << 20;

    explicit tTelegramQueue(size_t maxCount = kDefaultMaxCount, size_t maxBytes = kDefaultMaxBytes)
        : tBoundedQueue(maxCount, maxBytes) {}

    // Appends a telegram; returns how many older ones it pushed out.
    size_t push(std::string&& telegram) {
        const size_t bytes = telegram.size();
        return tBoundedQueue::push(std::move(telegram), bytes);
    }
};
