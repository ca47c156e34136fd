/*
 * Checks tProcessState, which reads memory use and each thread's name, state and CPU load from a
 * /proc-style tree. It merges these with loop counts, loop times and memory figures that threads
 * report. FakeProc builds such a tree for process 77 in a temporary directory, so fields, loads
 * and malformed entries can be set exactly; other tests read the live process. threadById walks
 * thread indices until getThreadState fails and returns a default stat if the id is absent.
 */
#include "kt/tProcessState.h"

#include "kt/clock.h"
#include "kt/tThread.h"
#include "testsupport/temp_dir.h"

#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using testsupport::TempDir;

namespace {
// A directory shaped like /proc for process 77.
struct FakeProc {
    TempDir dir{"ovra-proc"};
    void uptime(const char* text) { dir.file("uptime", std::string(text)); }
    void status(const char* text) {
        dir.dir("77");
        dir.file("77/status", std::string(text));
    }
    // utime and stime are the 14th and 15th field, the start time the 22nd.
    void task(int tid, const std::string& comm, char state, unsigned utime, unsigned stime, unsigned start) {
        const std::string d = "77/task/" + std::to_string(tid);
        dir.dir(d);
        // The line has 24 fields, starting with tid, the parenthesized name and the state. Only
        // tid, name, state, utime, stime and start vary.
        dir.file(d + "/stat", std::to_string(tid) + " (" + comm + ") " + state + " 1 77 77 0 -1 4194560 100 0 0 0 " +
                                  std::to_string(utime) + " " + std::to_string(stime) + " 0 0 20 0 3 0 " +
                                  std::to_string(start) + " 1000 200\n");
    }
    void rawTask(int tid, const std::string& stat) {
        const std::string d = "77/task/" + std::to_string(tid);
        dir.dir(d);
        dir.file(d + "/stat", stat);
    }
    // Deleting the task directory makes the thread look ended on the next refresh.
    void removeTask(int tid) { std::filesystem::remove_all(dir.name("77/task/" + std::to_string(tid))); }
};

tThreadStat threadById(const tProcessState& ps, int id) {
    tThreadStat t;
    for (unsigned i = 0; ps.getThreadState(i, t); ++i)
        if (t.threadId == id) return t;
    return tThreadStat();
}
} // namespace

TEST(tProcessState, ReadsThisProcess) {
    tProcessState ps;
    ASSERT_TRUE(ps.refresh());
    EXPECT_GT(ps.rss(), 0);
    EXPECT_GE(ps.threadCount(), 1);
    tThreadStat st;
    ASSERT_TRUE(ps.getThreadState(0, st));
    EXPECT_FALSE(ps.getThreadState(100000, st));
    ps.incrementLoopCountOfThread(st.threadId);
    ps.refresh();
    EXPECT_EQ(ps.getThreadNameById(st.threadId), st.name);
}

TEST(tProcessState, ReadsMemoryThreadsAndLoadFromTheProcTree) {
    // The times in the tree are counted in clock ticks, so the fake values are scaled by the
    // system's tick rate.
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    FakeProc proc;
    proc.uptime("100.00 350.00\n");
    proc.status("Name:\tovra\nVmPeak:\t  9000 kB\nVmRSS:\t    2048 kB\nThreads:\t2\n");
    // Started at 50 s, 10 s of CPU in the 50 s since: a fifth of one CPU.
    proc.task(78, "prxy stuff", 'S', static_cast<unsigned>(6 * hz), static_cast<unsigned>(4 * hz),
              static_cast<unsigned>(50 * hz));
    // A name containing ") (" can only be read whole if the name is taken up to the last closing
    // parenthesis.
    proc.task(79, "odd) (name", 'R', 0, 0, static_cast<unsigned>(90 * hz));
    tProcessState ps(77, proc.dir.path());
    ASSERT_TRUE(ps.refresh());
    EXPECT_EQ(ps.rss(), 2048 * 1024);
    ASSERT_EQ(ps.threadCount(), 2);
    tThreadStat t = threadById(ps, 78);
    EXPECT_EQ(t.name, "prxy stuff");
    EXPECT_EQ(t.state, 'S');
    // Average load is CPU time over lifetime: (6 + 4) s of CPU over 100 − 50 = 50 s gives 0.2.
    EXPECT_NEAR(t.avgLoad, 0.2, 0.01);
    // No loop pass has been counted, so the minimum loop time still holds its starting value
    // INT64_MAX.
    EXPECT_EQ(t.minLoopTimeMs, static_cast<uint64_t>(INT64_MAX));
    EXPECT_EQ(ps.getThreadNameById(79), "odd) (name");
    EXPECT_EQ(threadById(ps, 79).state, 'R');
    EXPECT_EQ(ps.getThreadNameById(80), "");

    // 5 s of CPU in the next 10 s: half a CPU now, a little more on average.
    proc.uptime("110.00 360.00\n");
    proc.task(78, "prxy stuff", 'S', static_cast<unsigned>(9 * hz), static_cast<unsigned>(6 * hz),
              static_cast<unsigned>(50 * hz));
    ASSERT_TRUE(ps.refresh());
    t = threadById(ps, 78);
    EXPECT_NEAR(t.load, 0.5, 0.01);
    // Current load is (15 − 10) s over 110 − 100 = 10 s, giving 0.5. Average load is 15 s over 60
    // s, giving 0.25.
    EXPECT_NEAR(t.avgLoad, 0.25, 0.01);
}

TEST(tProcessState, MissingOrMalformedEntriesAreSkipped) {
    FakeProc proc;
    tProcessState gone(77, proc.dir.path());
    EXPECT_FALSE(gone.refresh());
    EXPECT_EQ(gone.rss(), -1);
    EXPECT_EQ(gone.threadCount(), 0);

    proc.status("Name:\tovra\nVmRSS:\tnone\n");
    proc.task(78, "good", 'S', 1, 1, 1);
    for (const char* bad : {"", "78 no parentheses S 1 2", "78 (cut", "78 (short) S 1 2 3", "garbage)"})
        proc.rawTask(90 + static_cast<int>(std::strlen(bad)), bad);
    proc.dir.dir("77/task/self");
    tProcessState ps(77, proc.dir.path());
    EXPECT_TRUE(ps.refresh());
    // An unreadable VmRSS leaves rss at -1, yet refresh still succeeds with the one good thread.
    EXPECT_EQ(ps.rss(), -1);
    EXPECT_EQ(ps.threadCount(), 1);
    EXPECT_EQ(ps.getThreadNameById(78), "good");
}

TEST(tProcessState, CountsLoopPassesAndTimesThemAndForgetsEndedThreads) {
    kt::ScopedManualClock clock;
    FakeProc proc;
    proc.uptime("100.00 0\n");
    proc.status("VmRSS:\t1 kB\n");
    proc.task(78, "worker", 'S', 0, 0, 0);
    tProcessState ps(77, proc.dir.path());
    ps.incrementLoopCountOfThread(78);
    clock->advanceMs(100);
    ps.incrementLoopCountOfThread(78);
    clock->advanceMs(300);
    ps.incrementLoopCountOfThread(78);
    ps.notifyMemoryConsumption(78, 4096);
    ASSERT_TRUE(ps.refresh());
    tThreadStat t = threadById(ps, 78);
    // Passes at 0, 100 and 400 ms on the manual clock give three passes with gaps of 100 and 300
    // ms.
    EXPECT_EQ(t.loopCount, 3u);
    EXPECT_EQ(t.minLoopTimeMs, 100u);
    EXPECT_EQ(t.maxLoopTimeMs, 300u);
    EXPECT_EQ(t.memoryBytes, 4096u);

    // A thread id the kernel hands out again starts from nothing.
    proc.removeTask(78);
    ASSERT_TRUE(ps.refresh());
    EXPECT_EQ(ps.threadCount(), 0);
    proc.task(78, "new worker", 'S', 0, 0, 0);
    ASSERT_TRUE(ps.refresh());
    t = threadById(ps, 78);
    // The reused id shows no loop count or memory from the ended thread, so such figures are
    // dropped once a thread disappears from the tree.
    EXPECT_EQ(t.loopCount, 0u);
    EXPECT_EQ(t.memoryBytes, 0u);
}

namespace {
// The callbacks are plain functions without a context argument, so they reach the state object
// through this pointer.
tProcessState* hooked = nullptr;
void onLoop(int id) { hooked->incrementLoopCountOfThread(id); }
void onMemory(int id, unsigned bytes) { hooked->notifyMemoryConsumption(id, bytes); }

class Reporter : public tThread {
public:
    Reporter() : tThread(false, "reporter") {}
    ~Reporter() override { stopAndWaitForExit(2000); }
    std::atomic<int> passes{0};
protected:
    int loop() override {
        notifyMemoryConsumption(12345);
        ++passes;
        stayIdle(1);
        return 1;
    }
};
} // namespace

TEST(tProcessState, ThreadHooksFeedLoopCountsAndMemory) {
    tProcessState ps;
    hooked = &ps;
    tThread::registerThreadCallbacks(&onLoop, &onMemory);
    {
        Reporter r;
        ASSERT_TRUE(r.start());
        // Waits up to about one second for three loop passes.
        for (int i = 0; i < 500 && r.passes < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(ps.refresh());
        tThreadStat t = threadById(ps, r.threadId());
        EXPECT_EQ(t.name, "reporter");
        EXPECT_GE(t.loopCount, 3u);
        EXPECT_EQ(t.memoryBytes, 12345u);
    }
    // Reporter has already been stopped by its destructor. Unregistering here keeps later
    // callbacks from reaching ps or hooked after they go away.
    tThread::registerThreadCallbacks(nullptr, nullptr);
    hooked = nullptr;
}
