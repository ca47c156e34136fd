#pragma once
// A named lock, re-entrant for the thread that holds it.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class tCriticalSection {
public:
    explicit tCriticalSection(const char* name = "", bool recursive = true);
    tCriticalSection(const tCriticalSection&) = delete;
    tCriticalSection& operator=(const tCriticalSection&) = delete;

    // tag names the caller, kept for diagnostics while the lock is held.
    void enter(const char* tag = "");
    bool tryEnter(const char* tag = "");
    void leave();
    // True when the calling thread holds the lock.
    bool allreadyEntered() const;
    const std::string& name() const { return name_; }
    // The tag of the current holder ("" when free).
    std::string holderTag() const;

private:
    std::string name_;
    bool recursive_;
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;
    mutable std::mutex tagMutex_;
    std::string tag_;
};

// Holds a tCriticalSection for one scope.
class tLockGuard {
public:
    tLockGuard(tCriticalSection& cs, const char* tag) : cs_(cs) { cs_.enter(tag); }
    ~tLockGuard() { cs_.leave(); }
    tLockGuard(const tLockGuard&) = delete;
    tLockGuard& operator=(const tLockGuard&) = delete;
private:
    tCriticalSection& cs_;
};
