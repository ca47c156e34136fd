/*
 * Drives a tThread subclass whose loop counts passes, idling between them with stayIdle. loop
 * returns 0 to end after a given number of passes, or 1 to go on. The tests check that a second
 * start is refused, that pre_start runs, that stopping cuts a long idle short, and that stopping a
 * thread never started succeeds. The destructor stops and waits, so an early test exit does not
 * leave the thread running.
 */
#include "kt/tThread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace {
class Counter : public tThread {
public:
    Counter(int idleMs, int passes) : tThread(false, "counter"), idleMs_(idleMs), passes_(passes) {}
    ~Counter() override { stopAndWaitForExit(2000); }
    std::atomic<int> loops{0};
    std::atomic<bool> preStarted{false};
protected:
    void pre_start() override { preStarted = true; }
    int loop() override {
        ++loops;
        // passes 0 means the loop never ends by itself and only a stop ends it.
        if (passes_ > 0 && loops >= passes_) return 0;
        stayIdle(idleMs_);
        return 1;
    }
private:
    int idleMs_;
    int passes_;
};
} // namespace

TEST(tThread, RunsPassesUntilLoopSaysStop) {
    Counter c(1, 5);
    EXPECT_TRUE(c.start());
    EXPECT_FALSE(c.start());
    for (int i = 0; i < 500 && c.isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(c.isRunning());
    EXPECT_EQ(c.loops.load(), 5);
    EXPECT_TRUE(c.preStarted.load());
}

TEST(tThread, StopCutsALongIdleShort) {
    Counter c(60000, 0);
    ASSERT_TRUE(c.start());
    while (c.loops.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.stopAndWaitForExit(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FALSE(c.isRunning());
    EXPECT_GT(c.threadId(), 0);
}

TEST(tThread, StopOfAThreadNeverStartedSucceeds) {
    Counter c(1, 1);
    EXPECT_TRUE(c.stopAndWaitForExit(10));
}
