// Outside commands sent through the message queue to a running device
// program, as another program on the sign sends them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "kt/tMsgQueue.h"
#include "ovra_process.h"
#include "testsupport/temp_dir.h"

namespace {

// Starts the device program on the simulated board with a queue name of its own and waits for its
// start. It then sends commands through the queue as text and checks what the program's output log
// shows for each: a text to speak, a console line, a command with a control byte, and an exit that
// is only logged. An exit with a delay then ends the program with status 0 by a soft off that does
// not shut the board down. The fixture removes the queue before the start and again after the
// test.
constexpr int kStartMs = 30000;
constexpr int kStopMs = 30000;

class OvraQueue : public ::testing::Test {
protected:
    // The process id in the queue name keeps test processes that run at the same time from sharing
    // one queue.
    OvraQueue()
        : root_(dir_.dir("root")), work_(dir_.dir("work")), queue_("/ovra-e2e-" + std::to_string(::getpid())) {
        dir_.dir("root/tmp");
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  <serverConnection ena=\"false\"/>\n</ovra>\n");
        tMsgQueue::remove(queue_);
    }
    ~OvraQueue() override { tMsgQueue::remove(queue_); }

    std::vector<std::string> environment() const {
        return {"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1", "OVRA_MSG_QUEUE=" + queue_,
                "OVRA_WEB_PORTS=0"};
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    std::string queue_;
};

TEST_F(OvraQueue, CommandsReachTheRunningProgramAndExitEndsIt) {
    e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name("out.txt"));
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();

    ASSERT_TRUE(tMsgQueue::send(queue_, "tts:Achtung"));
    ASSERT_TRUE(tMsgQueue::send(queue_, "console:Linie 5 faellt aus"));
    // The length 13 keeps the first 13 bytes, up to the x, and drops the last byte; the program
    // logs the result as refused, not text, with that count.
    ASSERT_TRUE(tMsgQueue::send(queue_, std::string("console:\x1b]0;x\x07", 13)));
    ASSERT_TRUE(tMsgQueue::send(queue_, "exit application later"));
    ASSERT_TRUE(ovra.waitForOutput("eMsg: 'exit application later'", kStartMs)) << ovra.output();
    ASSERT_TRUE(ovra.waitForOutput("prxy: add console msg", kStartMs)) << ovra.output();
    const std::string seen = ovra.output();
    EXPECT_NE(seen.find("eMsg: play tts string"), std::string::npos) << seen;
    EXPECT_NE(seen.find("msgQ: command refused (not text, 13 bytes)"), std::string::npos) << seen;

    ASSERT_TRUE(tMsgQueue::send(queue_, "exit application (delay:1)"));
    const int status = ovra.waitForExit(kStopMs);
    const std::string out = ovra.output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("eMsg: exit application delayed (delay: 1)"), std::string::npos) << out;
    EXPECT_NE(out.find("prxy: begin soft off"), std::string::npos);
    EXPECT_NE(out.find("main: soft off requested (shutdown: false)"), std::string::npos);
    EXPECT_EQ(out.find("main: simulated board: shutdown"), std::string::npos);
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

} // namespace
