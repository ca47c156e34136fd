/*
 * Base for worker threads: start() spawns run(), which names the OS thread, calls pre_start()
 * once, then calls loop() until it returns anything other than 1 or a stop is requested. One mutex
 * and condition variable are shared by start, stayIdle, stopAndWaitForExit and the end of run.
 * That lets a stop request wake a thread sleeping in stayIdle, and lets the stopper wait for
 * finished_. Process-wide callbacks registered once are invoked with the kernel thread id on each
 * loop pass and on memory reports.
 */
#include "kt/tThread.h"

#include "kt/log.h"

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<tThread::LoopCallback> loopCallback{nullptr};
std::atomic<tThread::MemoryCallback> memoryCallback{nullptr};
} // namespace

tThread::tThread(bool /*autoStart*/, const char* name) : name_(name ? name : "thread") {}

tThread::~tThread() {
    // Subclasses stop the thread in their own destructor, while their members
    // still exist; this is the last safety net.
    if (thread_.joinable()) stopAndWaitForExit(1000);
}

void tThread::registerThreadCallbacks(LoopCallback loop, MemoryCallback memory) {
    loopCallback.store(loop);
    memoryCallback.store(memory);
}

// started_ is never reset, so a tThread object can be started only once; later calls return false.
bool tThread::start() {
    std::lock_guard<std::mutex> l(m_);
    if (started_) return false;
    started_ = true;
    stop_.store(false);
    running_.store(true);
    try {
        thread_ = std::thread(&tThread::run, this);
    } catch (...) {
        running_.store(false);
        kt::logf("thread %s: could not start", name_.c_str());
        return false;
    }
    return true;
}

void tThread::run() {
    tid_.store(static_cast<int>(::syscall(SYS_gettid)));
    // Linux limits thread names to 15 characters plus the terminator, so longer names are
    // truncated here.
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    pre_start();
    while (!stop_.load()) {
        if (auto cb = loopCallback.load()) cb(tid_.load());
        if (loop() != 1) break;
    }
    std::lock_guard<std::mutex> l(m_);
    finished_ = true;
    running_.store(false);
    cv_.notify_all();
}

void tThread::notifyMemoryConsumption(unsigned bytes) {
    if (auto cb = memoryCallback.load()) cb(tid_.load(), bytes);
}

// Sleeps up to ms, ending early if a stop is requested. Returns true while the thread should keep
// running, so loop() can write "if (!stayIdle(100)) return 0;".
bool tThread::stayIdle(int ms) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait_for(l, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return stop_.load(); });
    return !stop_.load();
}

bool tThread::stopAndWaitForExit(int ms) {
    std::unique_lock<std::mutex> l(m_);
    stop_.store(true);
    cv_.notify_all();
    if (!thread_.joinable()) return true;
    // A thread that stops itself cannot join itself, so it is detached and reported as not waited
    // for.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return false;
    }
    // finished_ is set by run under the same mutex. After a timeout the join below still blocks
    // until loop() actually returns.
    bool ended = cv_.wait_for(l, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return finished_; });
    l.unlock();
    if (ended) {
        thread_.join();
        return true;
    }
    kt::logf("thread %s: did not end within %d ms", name_.c_str(), ms);
    thread_.join();
    return false;
}
