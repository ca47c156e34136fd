/*
 * Checks tMsgQueue over real POSIX message queues. An opened queue is left usable by its owner
 * only, a queue owned by another user is refused, readAll drains waiting texts in order, and
 * sending fails at once on a missing or full queue or an oversized text.
 */
#include "kt/tMsgQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <mqueue.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A queue name of this test alone, removed afterwards.
struct QueueName {
    std::string name;
    // The process id in the name keeps concurrent runs apart. Removing the queue first clears one
    // left behind by an earlier aborted run.
    explicit QueueName(const char* what) : name("/ovra-test-" + std::to_string(::getpid()) + "-" + what) {
        tMsgQueue::remove(name);
    }
    ~QueueName() { tMsgQueue::remove(name); }
};

mode_t modeOf(const std::string& name) {
    mqd_t q = ::mq_open(name.c_str(), O_RDONLY);
    // A queue that cannot be opened reads as mode 0, which fails the mode checks instead of
    // stopping the test.
    if (q == static_cast<mqd_t>(-1)) return 0;
    struct stat st {};
    ::fstat(q, &st);
    ::mq_close(q);
    return st.st_mode & 0777;
}

// Leaves a queue behind as another program might have: given mode and owner.
void createQueue(const std::string& name, mode_t mode, uid_t owner) {
    mq_attr attr{};
    attr.mq_maxmsg = 10;
    attr.mq_msgsize = 128;
    mqd_t q = ::mq_open(name.c_str(), O_RDWR | O_CREAT, 0600, &attr);
    ASSERT_NE(q, static_cast<mqd_t>(-1));
    // The mode is set after creation with fchmod because the umask narrows the creation mode.
    ASSERT_EQ(::fchmod(q, mode), 0);
    if (owner != ::geteuid()) {
        ASSERT_EQ(::fchown(q, owner, static_cast<gid_t>(-1)), 0);
    }
    ::mq_close(q);
}
} // namespace

TEST(tMsgQueue, CreatesAQueueOnlyItsOwnerCanUse) {
    QueueName n("create");
    tMsgQueue q(n.name);
    ASSERT_TRUE(q.open());
    EXPECT_EQ(modeOf(n.name), 0600u);
}

TEST(tMsgQueue, NarrowsAQueueLeftOpenToOthers) {
    QueueName n("wide");
    createQueue(n.name, 0666, ::geteuid());
    ASSERT_EQ(modeOf(n.name), 0666u);
    tMsgQueue q(n.name);
    ASSERT_TRUE(q.open());
    EXPECT_EQ(modeOf(n.name), 0600u);
    // Messages of the queue's own size are still read whole.
    std::string text(128, 'm');
    ASSERT_TRUE(tMsgQueue::send(n.name, text));
    std::vector<tString> got;
    EXPECT_EQ(q.readAll(got), 1);
    EXPECT_EQ(got.at(0), text);
}

TEST(tMsgQueue, RefusesAQueueOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to give a queue away";
    QueueName n("foreign");
    createQueue(n.name, 0600, 4321);
    tMsgQueue q(n.name);
    EXPECT_FALSE(q.open());
    EXPECT_FALSE(q.isOpen());
}

TEST(tMsgQueue, ReadsEveryWaitingTextInOrder) {
    QueueName n("read");
    tMsgQueue q(n.name);
    ASSERT_TRUE(q.open());
    std::vector<tString> got;
    EXPECT_EQ(q.readAll(got), 0);
    ASSERT_TRUE(tMsgQueue::send(n.name, "display off"));
    // The text is cut at its embedded NUL, so only "say" arrives, and the empty text arrives as an
    // empty entry.
    ASSERT_TRUE(tMsgQueue::send(n.name, std::string("say\0hidden", 10)));
    ASSERT_TRUE(tMsgQueue::send(n.name, ""));
    EXPECT_EQ(q.readAll(got), 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "display off");
    EXPECT_EQ(got[1], "say");
    EXPECT_EQ(got[2], "");

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tMsgQueue::send(n.name, std::to_string(i)));
    got.clear();
    // The second argument caps how many texts are read. readAll appends to got, so after the next
    // call its last entry is "4".
    EXPECT_EQ(q.readAll(got, 2), 2);
    EXPECT_EQ(q.readAll(got), 3);
    EXPECT_EQ(got.back(), "4");
}

TEST(tMsgQueue, FullOrMissingQueueAndBadNamesFailWithoutWaiting) {
    QueueName n("full");
    EXPECT_FALSE(tMsgQueue::send(n.name, "nobody listens"));
    tMsgQueue q(n.name);
    ASSERT_TRUE(q.open());
    int sent = 0;
    while (sent < 100 && tMsgQueue::send(n.name, "x")) ++sent;
    // The queue fills before 100 sends, and a full queue makes send fail instead of blocking.
    EXPECT_LT(sent, 100);
    EXPECT_FALSE(tMsgQueue::send(n.name, std::string(4096, 'y')));  // larger than a message

    // Empty, a lone slash, a missing leading slash and an inner slash are all refused.
    for (const char* bad : {"", "/", "noSlash", "/a/b"}) {
        tMsgQueue b(bad);
        EXPECT_FALSE(b.open()) << bad;
    }
}
