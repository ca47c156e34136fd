/*
 * Wraps a mutex with owner thread, nesting depth and a caller tag for diagnostics. enter and
 * tryEnter record the owner and, on the outermost entry, the tag. leave clears both once depth
 * returns to zero. When the leaving thread is not the owner, leave only logs and unlocks nothing.
 */
#include "kt/tCriticalSection.h"

#include "kt/log.h"

tCriticalSection::tCriticalSection(const char* name, bool recursive)
    : name_(name ? name : ""), recursive_(recursive) {}

void tCriticalSection::enter(const char* tag) {
    if (!recursive_ && allreadyEntered()) {
        // A plain lock entered twice by one thread would deadlock for ever.
        kt::logf("lock %s: re-entered by %s while held by %s", name_.c_str(), tag ? tag : "",
                 holderTag().c_str());
    }
    mutex_.lock();
    owner_.store(std::this_thread::get_id());
    // Only the outermost entry records its tag, so nested entries keep the first holder's tag for
    // the re-entry log line.
    if (++depth_ == 1) {
        std::lock_guard<std::mutex> l(tagMutex_);
        tag_ = tag ? tag : "";
    }
}

bool tCriticalSection::tryEnter(const char* tag) {
    if (!mutex_.try_lock()) return false;
    owner_.store(std::this_thread::get_id());
    if (++depth_ == 1) {
        std::lock_guard<std::mutex> l(tagMutex_);
        tag_ = tag ? tag : "";
    }
    return true;
}

void tCriticalSection::leave() {
    if (!allreadyEntered()) {
        kt::logf("lock %s: left by a thread that does not hold it", name_.c_str());
        return;
    }
    // The owner is cleared only when the outermost entry is left, so nested leaves keep
    // allreadyEntered true.
    if (--depth_ == 0) {
        {
            std::lock_guard<std::mutex> l(tagMutex_);
            tag_.clear();
        }
        owner_.store(std::thread::id());
    }
    mutex_.unlock();
}

bool tCriticalSection::allreadyEntered() const { return owner_.load() == std::this_thread::get_id(); }

std::string tCriticalSection::holderTag() const {
    std::lock_guard<std::mutex> l(tagMutex_);
    return tag_;
}
