/*
 * Checks tCriticalSection as a lock that the holding thread may enter again and other threads
 * cannot take while it is held. It also checks that a shared counter stays exact under four
 * contending threads and that a leave from a thread not holding the lock is ignored.
 */
#include "kt/tCriticalSection.h"

#include <gtest/gtest.h>
#include <thread>

TEST(tCriticalSection, ReentrantForTheHoldingThread) {
    tCriticalSection cs("_T");
    cs.enter("outer");
    cs.enter("inner");
    EXPECT_TRUE(cs.allreadyEntered());
    // The holder tag stays the outermost enter's tag and is cleared only when the last nested
    // enter is left.
    EXPECT_EQ(cs.holderTag(), "outer");
    cs.leave();
    EXPECT_TRUE(cs.allreadyEntered());
    cs.leave();
    EXPECT_FALSE(cs.allreadyEntered());
    EXPECT_EQ(cs.holderTag(), "");
}

TEST(tCriticalSection, ExcludesOtherThreads) {
    tCriticalSection cs("_T");
    cs.enter("main");
    bool got = true;
    std::thread t([&] { got = cs.tryEnter("other"); });
    t.join();
    EXPECT_FALSE(got);
    cs.leave();
    std::thread t2([&] {
        got = cs.tryEnter("other");
        if (got) cs.leave();
    });
    t2.join();
    EXPECT_TRUE(got);
}

TEST(tCriticalSection, CountsStayExactUnderContention) {
    tCriticalSection cs("_T");
    long counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            for (int j = 0; j < 10000; ++j) {
                tLockGuard g(cs, "worker");
                ++counter;
            }
        });
    for (auto& t : ts) t.join();
    // Four threads of 10000 guarded increments each give 40000 only if no increment is lost.
    EXPECT_EQ(counter, 40000);
}

TEST(tCriticalSection, LeaveByNonHolderIsIgnored) {
    tCriticalSection cs("_T");
    cs.enter("main");
    std::thread t([&] { cs.leave(); });
    t.join();
    EXPECT_TRUE(cs.allreadyEntered());
    cs.leave();
}
