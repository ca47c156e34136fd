// The keep-alive's decisions on the test clock, without a link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/tJson.h"
#include "kt/clock.h"
#include "pcdi/pcdi_keep_alive.h"

namespace {

// Lets the captureless log lambda of ka_ reach this test's line list; the constructor sets it and
// the destructor clears it, so it is valid only while one fixture lives.
std::vector<std::string>* g_lines = nullptr;

class KeepAlive : public ::testing::Test {
protected:
    KeepAlive() { g_lines = &lines_; }
    ~KeepAlive() override { g_lines = nullptr; }

    // Builds the response the customer system would send to keep-alive request `id`.
    static tJson answer(int id) {
        tJson j;
        j.parse(R"({"action":"keepAlive","type":"response","id":)" + std::to_string(id) + "}");
        return j;
    }
    bool logged(const std::string& line) const {
        for (const std::string& l : lines_)
            if (l == line) return true;
        return false;
    }
    // Seconds are turned into the manual clock's milliseconds; nothing moves the time but this.
    void advance(int seconds) { clock_->advanceMs(seconds * 1000); }
    // Starts as the connection does and takes the first request.
    void connect() {
        // KA_START is the state the connection sets; the first pass in it asks for request 1 at
        // once.
        ka_.changeState(tKeepAlive::KA_START);
        ASSERT_EQ(ka_.pass(false), tKeepAlive::Step::SendRequest);
        ASSERT_EQ(ka_.requestId(), 1);
    }

    // Declared before ka_, so the manual clock is built first and destroyed last, and it exists
    // for the whole life of the keep-alive.
    kt::ScopedManualClock clock_;
    std::vector<std::string> lines_;
    tKeepAlive ka_{[](const tString& line) { g_lines->push_back(line); }};
};

// Before start there is no deadline (-1) and a pass does nothing; once started, each answered
// request leads to the next one exactly 60 s later.
TEST_F(KeepAlive, AnsweredRequestsFollowEveryIntervalWithIdsOneToHundredThenOne) {
    EXPECT_EQ(ka_.secondsLeft(), -1);
    EXPECT_EQ(ka_.pass(false), tKeepAlive::Step::Nothing);
    connect();
    // The deadline is 90 s from the request.
    EXPECT_EQ(ka_.secondsLeft(), 90);
    for (int id = 1; id <= 100; ++id) {
        ASSERT_EQ(ka_.requestId(), id);
        ka_.answer(answer(id));
        ASSERT_EQ(ka_.state(), tKeepAlive::KA_ANSWERED);
        advance(59);
        ASSERT_EQ(ka_.pass(false), tKeepAlive::Step::Nothing) << id;
        advance(1);
        ASSERT_EQ(ka_.pass(false), tKeepAlive::Step::SendRequest) << id;
    }
    // After 100 requests the id wraps, so the 101st carries 1, not 101.
    EXPECT_EQ(ka_.requestId(), 1);
    EXPECT_TRUE(logged("KA: rcvd valid rsp"));
}

TEST_F(KeepAlive, AWrongIdChangesNothingAndTheDeadlineClosesNinetySecondsAfterTheRequest) {
    connect();
    ka_.answer(answer(2));
    EXPECT_TRUE(logged("KA: rcvd invalid rsp (id is: 2, should be: 1)"));
    // A missing id counts as 0.
    tJson noId;
    noId.parse(R"({"action":"keepAlive","type":"response"})");
    ka_.answer(noId);
    EXPECT_TRUE(logged("KA: rcvd invalid rsp (id is: 0, should be: 1)"));
    EXPECT_EQ(ka_.state(), tKeepAlive::KA_START);
    // The id is taken as 8 bits.
    ka_.answer(answer(257));
    EXPECT_EQ(ka_.state(), tKeepAlive::KA_ANSWERED);
    // Stopping resets the counter, so the next connect again expects request id 1.
    ka_.stop();

    connect();
    // 89 s after the request still passes; the 90th second closes with fall-back and leaves 0 s.
    advance(89);
    EXPECT_EQ(ka_.pass(false), tKeepAlive::Step::Nothing);
    advance(1);
    EXPECT_EQ(ka_.pass(false), tKeepAlive::Step::CloseWithFallback);
    EXPECT_TRUE(logged("KA: to occured"));
    EXPECT_EQ(ka_.secondsLeft(), 0);
    ka_.stop();
    EXPECT_TRUE(logged("KA: deactivate"));
    // Once stopped, no pass reports the timeout again.
    EXPECT_EQ(ka_.pass(false), tKeepAlive::Step::Nothing);
}

// pass(true) asks for an early request: it is granted from 40 s after the last request (90 - 40 =
// the logged 50 s), and never while an answer is still due.
TEST_F(KeepAlive, AnEarlyRequestOnlyWhenAnsweredAndTheDeadlineIsNear) {
    struct Case {
        bool answered;
        int after;  // seconds since the last request
        tKeepAlive::Step step;
        const char* line;
    } cases[] = {
        {true, 39, tKeepAlive::Step::Nothing, nullptr},
        {true, 40, tKeepAlive::Step::SendRequest, "do next KA request now (50 seconds earlier)"},
        {false, 40, tKeepAlive::Step::Nothing, "can't send next KA request now , still waiting for response"},
    };
    for (const Case& c : cases) {
        // Clears the lines so each case checks only its own log.
        lines_.clear();
        connect();
        // The answer logs one line of its own, which is why the no-request case allows up to one
        // line.
        if (c.answered) ka_.answer(answer(1));
        advance(c.after);
        EXPECT_EQ(ka_.pass(true), c.step) << c.after;
        if (c.line) EXPECT_TRUE(logged(c.line)) << c.line;
        else EXPECT_TRUE(lines_.size() <= 1u) << c.after;  // the answer's line only
        // Stopping lets the next case's connect start again from KA_START with id 1.
        ka_.stop();
    }
}

// An answer after stop does not revive the keep-alive, and even 200 s, past the 90 s deadline,
// brings no close.
TEST_F(KeepAlive, AnAnswerAfterTheLinkWentDownIsIgnored) {
    connect();
    ka_.stop();
    ka_.answer(answer(1));
    EXPECT_EQ(ka_.state(), tKeepAlive::KA_OFF);
    advance(200);
    EXPECT_EQ(ka_.pass(false), tKeepAlive::Step::Nothing);
}

} // namespace
