// The JSON link's bounded telegram queue: what it keeps and what it pushes
// out when telegrams come faster than they are answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/telegram_queue.h"

namespace {

std::vector<std::string> drained(tTelegramQueue& queue) {
    std::vector<std::string> out;
    std::string telegram;
    size_t waiting = 0;
    while (queue.take(telegram, waiting)) out.push_back(telegram);
    return out;
}

TEST(TelegramQueue, KeepsTheNewestWhenFull) {
    const struct {
        size_t maxCount, maxBytes;
        std::vector<std::string> pushed;
        std::vector<std::string> kept;
        size_t dropped;
    } cases[] = {
        {3, 1000, {"a", "b"}, {"a", "b"}, 0},
        {3, 1000, {"a", "b", "c", "d", "e"}, {"c", "d", "e"}, 2},
        // The byte bound: "ccc" does not fit beside "aa" and "bb".
        {10, 6, {"aa", "bb", "ccc"}, {"bb", "ccc"}, 1},
        // A telegram above the byte bound is kept alone.
        {10, 4, {"aa", "bb", "cccccc"}, {"cccccc"}, 2},
    };
    for (const auto& c : cases) {
        tTelegramQueue queue(c.maxCount, c.maxBytes);
        for (std::string t : c.pushed) queue.push(std::move(t));
        EXPECT_EQ(queue.takeDropped(), c.dropped);
        EXPECT_EQ(queue.takeDropped(), 0u) << "counted once";
        EXPECT_EQ(drained(queue), c.kept);
    }
}

TEST(TelegramQueue, TakeTellsHowManyWaitedAndPushTellsWhatItPushedOut) {
    tTelegramQueue queue(2, 1000);
    EXPECT_EQ(queue.push("a"), 0u);
    EXPECT_EQ(queue.push("b"), 0u);
    EXPECT_EQ(queue.push("c"), 1u);
    std::string telegram;
    size_t waiting = 0;
    ASSERT_TRUE(queue.take(telegram, waiting));
    EXPECT_EQ(telegram, "b");
    EXPECT_EQ(waiting, 2u);
    // Room again: the bytes of what was taken count no more.
    EXPECT_EQ(queue.push("d"), 0u);
    EXPECT_EQ(drained(queue), (std::vector<std::string>{"c", "d"}));
    EXPECT_FALSE(queue.take(telegram, waiting));
    EXPECT_EQ(waiting, 0u);
}

} // namespace
