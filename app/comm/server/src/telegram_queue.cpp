/*
 * A bounded FIFO of telegram strings, guarded by lock_ and limited by both item count and total
 * bytes. push evicts the oldest entries to make room and counts them for takeDropped.
 */
#include "server/telegram_queue.h"

size_t tTelegramQueue::push(std::string&& telegram) {
    tLockGuard guard(lock_, "push");
    size_t pushedOut = 0;
    // Evicts the oldest until both limits fit, stopping at empty, so a lone telegram larger than
    // maxBytes_ is still queued. For example, with maxCount_ 3 and 3 queued, one is evicted.
    while (!items_.empty() && (items_.size() >= maxCount_ || bytes_ + telegram.size() > maxBytes_)) {
        bytes_ -= items_.front().size();
        items_.pop_front();
        ++pushedOut;
    }
    bytes_ += telegram.size();
    items_.push_back(std::move(telegram));
    dropped_ += pushedOut;
    return pushedOut;
}

bool tTelegramQueue::take(std::string& telegram, size_t& waiting) {
    tLockGuard guard(lock_, "take");
    waiting = items_.size();
    if (items_.empty()) return false;
    telegram.swap(items_.front());
    items_.pop_front();
    bytes_ -= telegram.size();
    return true;
}

size_t tTelegramQueue::takeDropped() {
    tLockGuard guard(lock_, "dropped");
    const size_t n = dropped_;
    dropped_ = 0;
    return n;
}

size_t tTelegramQueue::size() const {
    tLockGuard guard(lock_, "size");
    return items_.size();
}
