#pragma once
// The worker-thread class: a subclass does one pass of work per loop() call
// (returning 1 to go on) and idles between passes with stayIdle(ms).
// Idle periods are real time, independent of the test clock; a stop request
// cuts them short.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class tThread {
public:
    using LoopCallback = void (*)(int threadId);
    using MemoryCallback = void (*)(int threadId, unsigned bytes);

    // Threads are created stopped and run after start(); the flag is kept
    // for the familiar signature and must be false.
    tThread(bool autoStart, const char* name);
    virtual ~tThread();
    tThread(const tThread&) = delete;
    tThread& operator=(const tThread&) = delete;

    // Starts the thread once; false when it already runs or could not start.
    bool start();
    // Asks the thread to end and waits at most ms; true when it has ended.
    // A thread that overruns is logged and still joined: freeing its object
    // under a running thread would be worse than the late return.
    bool stopAndWaitForExit(int ms);
    bool isRunning() const { return running_.load(); }
    bool stopRequested() const { return stop_.load(); }
    const std::string& name() const { return name_; }
    // Kernel thread id, 0 before the thread runs.
    int threadId() const { return tid_.load(); }

    // The program's hooks for its process statistics: loop is called before
    // every pass of every thread, memory when a thread reports what it
    // holds.  Nulls unregister.
    static void registerThreadCallbacks(LoopCallback loop, MemoryCallback memory);

protected:
    virtual void pre_start() {}
    virtual int loop() = 0;
    // Sleeps up to ms; returns early (false) when a stop was requested.
    bool stayIdle(int ms);
    // Reports the memory this thread holds (caches, buffers) to the hook.
    void notifyMemoryConsumption(unsigned bytes);

private:
    void run();

    std::string name_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> tid_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool finished_ = false;
    bool started_ = false;
};
