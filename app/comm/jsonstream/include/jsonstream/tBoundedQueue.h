#pragma once
// What a JSON link's reader has cut out of its stream, waiting for the
// thread that answers it, oldest first.  The queue is bounded by count and
// by bytes: an item that does not fit pushes the oldest ones out, so behind
// a flood the newest item (a peer's next request) is always among those
// answered, within a bounded time.  The pushed-out ones are counted for the
// refusal the answering thread sends.  Safe from any thread.
#include <cstddef>
#include <deque>
#include <utility>

#include "kt/tCriticalSection.h"

template <class T>
class tBoundedQueue {
public:
    tBoundedQueue(size_t maxCount, size_t maxBytes) : maxCount_(maxCount ? maxCount : 1), maxBytes_(maxBytes) {}

    // Appends an item of the given size; or, when replaces(waiting) holds
    // for a waiting item, puts it in the place of the first such one
    // (*replaced tells which happened).  Returns how many older items it
    // pushed out.  An item larger than the byte bound is kept when it is
    // the only one.
    template <class Replaces>
    size_t push(T&& item, size_t bytes, const Replaces& replaces, bool* replaced = nullptr) {
        tLockGuard guard(lock_, "push");
        size_t at = 0;
        while (at < items_.size() && !replaces(static_cast<const T&>(items_[at].item))) ++at;
        if (replaced) *replaced = at < items_.size();
        return place(std::move(item), bytes, at);
    }
    // Appends without looking at what waits (every push of a flood).
    size_t push(T&& item, size_t bytes) {
        tLockGuard guard(lock_, "push");
        return place(std::move(item), bytes, items_.size());
    }

    // Takes the oldest item; false when none waits.  waiting: how many
    // waited, this one included.
    bool take(T& item, size_t& waiting) {
        tLockGuard guard(lock_, "take");
        waiting = items_.size();
        if (items_.empty()) return false;
        item = std::move(items_.front().item);
        bytes_ -= items_.front().bytes;
        items_.pop_front();
        return true;
    }
    // The items pushed out since the last call.
    size_t takeDropped() {
        tLockGuard guard(lock_, "dropped");
        return std::exchange(dropped_, 0);
    }
    size_t size() const {
        tLockGuard guard(lock_, "size");
        return items_.size();
    }
    // Forgets every waiting item (not counted as dropped).
    void clear() {
        tLockGuard guard(lock_, "clear");
        items_.clear();
        bytes_ = 0;
    }

private:
    struct Entry {
        T item;
        size_t bytes;
    };
    // Puts the item in the place of the one at at, or appends it when at is
    // the end; returns how many older items it pushed out.  lock_ held.
    size_t place(T&& item, size_t bytes, size_t at) {
        if (at < items_.size()) {
            bytes_ -= items_[at].bytes;
            items_[at] = Entry{std::move(item), bytes};
        } else {
            items_.push_back(Entry{std::move(item), bytes});
        }
        bytes_ += bytes;
        const size_t pushedOut = trim(at);
        dropped_ += pushedOut;
        return pushedOut;
    }
    // Pushes out the oldest items but the one at keep until the bounds
    // hold again; lock_ held.
    size_t trim(size_t keep) {
        size_t pushedOut = 0, at = 0;
        while (items_.size() > 1 && (items_.size() > maxCount_ || bytes_ > maxBytes_)) {
            if (at == keep) {
                ++at;
                continue;
            }
            bytes_ -= items_[at].bytes;
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
            ++pushedOut;
            if (at < keep) --keep;
        }
        return pushedOut;
    }

    const size_t maxCount_;
    const size_t maxBytes_;
    mutable tCriticalSection lock_;
    std::deque<Entry> items_;  // guarded by lock_
    size_t bytes_ = 0;         // guarded by lock_
    size_t dropped_ = 0;       // guarded by lock_
};
