// The tick of a real controller: outside commands through its message
// queue, the footer list, saving, and setting the clock from outside.
#include <fcntl.h>
#include <mqueue.h>
#include <sys/stat.h>

#include "controller_fixture.h"
#include "msg_command.h"
#include "network_supervision.h"

namespace {

using controllertest::ControllerFixture;

// start() is not called in the constructor, so a test can prepare the message queue before the
// controller opens it.
class Tick : public ControllerFixture {
protected:
    bool send(const std::string& text) { return tMsgQueue::send(queue_, text); }

    // Returns 0 when the queue cannot be opened, so a missing queue fails the 0600 checks. On
    // Linux an mqd_t is a file descriptor, which lets fstat read its mode.
    mode_t queueMode() const {
        mqd_t q = ::mq_open(queue_.c_str(), O_RDONLY);
        if (q == static_cast<mqd_t>(-1)) return 0;
        struct stat st {};
        ::fstat(q, &st);
        ::mq_close(q);
        return st.st_mode & 0777;
    }

    // Leaves a queue behind as another program might have.
    void leaveQueue(mode_t mode, long messageSize) {
        mq_attr attr{};
        attr.mq_maxmsg = 10;
        attr.mq_msgsize = messageSize;
        // Created with 0600 and then widened with fchmod, because the mode given at creation is
        // masked by the umask.
        mqd_t q = ::mq_open(queue_.c_str(), O_RDWR | O_CREAT, 0600, &attr);
        ASSERT_NE(q, static_cast<mqd_t>(-1));
        ASSERT_EQ(::fchmod(q, mode), 0);
        ::mq_close(q);
    }
};

TEST_F(Tick, CommandsOfTheQueueAreCarriedOut) {
    pk_proxy& proxy = start();
    // The controller keeps its queue readable and writable by its owner only.
    EXPECT_EQ(queueMode(), 0600u);
    ASSERT_TRUE(send("collect log files"));
    ASSERT_TRUE(send("console:Bus 7 faellt aus"));
    ASSERT_TRUE(send("tts:first"));
    ASSERT_TRUE(send("tts:second"));
    ASSERT_TRUE(send("exit application now"));
    ASSERT_TRUE(send("hello"));
    // A single poll carries out everything queued so far; the log lines checked below all follow
    // from it.
    EXPECT_TRUE(proxy.poll());
    // The two tts texts get ids numbered from 0 in the order they arrive, so waiting for id 1 also
    // covers id 0.
    EXPECT_TRUE(waitForLog("prxy: no sound (speak text, id ext_direct_1)"));
    const std::string log = logText();
    for (const char* line :
         {"eMsg: collect log data", "prxy: start collecting log files", "prxy: add console msg", "eMsg: play tts string",
          "(speak text, id ext_direct_0)", "eMsg: 'exit application now'", "eMsg: 'hello'"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Only the exact command ends the program.
    EXPECT_TRUE(proxy.poll());
    // The plain command is logged with a trailing carriage return and ends the program.
    ASSERT_TRUE(send("exit application"));
    EXPECT_TRUE(proxy.poll());
    EXPECT_TRUE(logged("eMsg: exit application\r"));
    EXPECT_TRUE(endsSoon());
}

TEST_F(Tick, DelayedExitWaitsItsSeconds) {
    pk_proxy& proxy = start();
    ASSERT_TRUE(send("exit application (delay:30)"));
    EXPECT_TRUE(proxy.poll());
    EXPECT_TRUE(logged("eMsg: exit application delayed (delay: 30)"));
    // The sleeps give the controller's threads time to notice the test clock moving. After 29 s
    // the exit is still pending, and the 30th second ends the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    clock_->advanceMs(29000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(proxy.poll());
    clock_->advanceMs(1000);
    EXPECT_TRUE(endsSoon());
}

TEST_F(Tick, DelayedExitWithoutANumberExitsAtOnce) {
    pk_proxy& proxy = start();
    // A delay that is not a number parses as 0, so the exit is not postponed.
    ASSERT_TRUE(send("exit application (delay:soon)"));
    EXPECT_TRUE(proxy.poll());
    EXPECT_TRUE(logged("eMsg: exit application delayed (delay: 0)"));
    EXPECT_TRUE(endsSoon());
}

TEST_F(Tick, CommandsThatAreNoTextOrTooLongAreRefused) {
    // A queue left open to everybody, with room for longer messages.
    leaveQueue(0666, 2048);
    pk_proxy& proxy = start();
    // The controller puts a queue left at 0666 back to 0600.
    EXPECT_EQ(queueMode(), 0600u);
    // The byte counts in the log come from here: 17 with the trailing NUL, "console:" plus ESC[2J
    // = 12, "tts:" plus two bytes = 6, and 8 + 1500 = 1508. The 2048-byte message size of the old
    // queue is what lets the last one be sent at all.
    ASSERT_TRUE(send(std::string("exit application\0", 17)));
    ASSERT_TRUE(send("console:\x1b[2J"));
    ASSERT_TRUE(send("tts:\xff\xfe"));
    ASSERT_TRUE(send("console:" + std::string(1500, 'x')));
    EXPECT_TRUE(proxy.poll());
    const std::string log = logText();
    EXPECT_NE(log.find("msgQ: command refused (not text, 17 bytes)"), std::string::npos) << log;
    EXPECT_NE(log.find("msgQ: command refused (not text, 12 bytes)"), std::string::npos);
    EXPECT_NE(log.find("msgQ: command refused (not text, 6 bytes)"), std::string::npos);
    EXPECT_NE(log.find("msgQ: command refused (1508 bytes, at most 1024)"), std::string::npos);
    // After a pause a second poll still shows no console message: the refused commands were
    // dropped, not held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(proxy.poll());
    EXPECT_FALSE(logged("add console msg"));
}

TEST(QueueCommand, EachTextFindsItsCommand) {
    using K = ovra::tQueueCommand;
    // The table fixes the parse rules. Commands match exactly, and a trailing space makes one
    // unknown. The delay is read leniently: a missing ')' or spaces are accepted, non-numbers,
    // negative values and trailing junk give 0, and values past 65535 are capped. NUL, newline,
    // broken or overlong UTF-8, surrogates and C1 controls make NOT_TEXT, while tab and four-byte
    // UTF-8 are allowed. 1024 bytes is the largest accepted length.
    struct Case {
        std::string bytes;
        K::Kind kind;
        const char* text;
        uint16_t delay;
    } cases[] = {
        {"collect log files", K::COLLECT_LOGS, "", 0},
        {"collect log files ", K::UNKNOWN, "collect log files ", 0},
        {"exit application", K::EXIT, "", 0},
        {"exit application (delay:30)", K::EXIT_DELAYED, "", 30},
        {"exit application (delay:30", K::EXIT_DELAYED, "", 30},
        {"exit application (delay: 12 )", K::EXIT_DELAYED, "", 12},
        {"exit application (delay:abc)", K::EXIT_DELAYED, "", 0},
        {"exit application (delay:-5)", K::EXIT_DELAYED, "", 0},
        {"exit application (delay:70000)", K::EXIT_DELAYED, "", 65535},
        {"exit application (delay:3x)", K::EXIT_DELAYED, "", 0},
        {"exit application later", K::UNKNOWN, "exit application later", 0},
        {"console:", K::CONSOLE, "", 0},
        {"console:Linie 5 \xc3\xbc" "ber Umleitung", K::CONSOLE, "Linie 5 \xc3\xbc" "ber Umleitung", 0},
        {"tts:Achtung", K::TTS, "Achtung", 0},
        {"", K::UNKNOWN, "", 0},
        {"tab\tseparated", K::UNKNOWN, "tab\tseparated", 0},
        {std::string("a\0b", 3), K::NOT_TEXT, "", 0},
        {"line\nbreak", K::NOT_TEXT, "", 0},
        {"\xc3", K::NOT_TEXT, "", 0},              // cut sequence
        {"\xc0\xaf", K::NOT_TEXT, "", 0},          // overlong form
        {"\xed\xa0\x80", K::NOT_TEXT, "", 0},      // surrogate
        {"\xc2\x9b", K::NOT_TEXT, "", 0},          // C1 control
        {"\xf0\x9f\x9a\x8c bus", K::UNKNOWN, "\xf0\x9f\x9a\x8c bus", 0},
        {std::string(1024, 'a'), K::UNKNOWN, nullptr, 0},
        {std::string(1025, 'a'), K::TOO_LONG, "", 0},
    };
    for (const Case& c : cases) {
        const K got = ovra::parseQueueCommand(c.bytes);
        EXPECT_EQ(got.kind, c.kind) << c.bytes;
        // A null text skips the check, for the 1024-byte case.
        if (c.text) {
            EXPECT_EQ(got.text, c.text) << c.bytes;
        }
        EXPECT_EQ(got.delay_s, c.delay) << c.bytes;
    }
}

TEST_F(Tick, FooterKeepsTheLatestFortyWithoutControlCharacters) {
    start();
    // Adding 41 messages drops the oldest: message 1 is gone and message 2 comes out first.
    for (int i = 1; i <= 41; ++i) pk_proxy::onEv_addWebFooterMsg("message " + std::to_string(i));
    EXPECT_EQ(pk_proxy::getFooterMsg(), "message 2");
    // Each read takes one message, oldest first, and an empty text means none is left.
    for (int i = 3; i <= 41; ++i) ASSERT_EQ(pk_proxy::getFooterMsg(), "message " + std::to_string(i));
    EXPECT_EQ(pk_proxy::getFooterMsg(), "");
    // ESC and the newline each become '.', while the printable "[31m" stays.
    pk_proxy::onEv_addWebFooterMsg("a\x1b[31mb\nc");
    EXPECT_EQ(pk_proxy::getFooterMsg(), "a.[31mb.c");
}

TEST_F(Tick, SavedConfigurationNamesItsReason) {
    start();
    EXPECT_TRUE(pk_proxy::saveConfig("ajx.ctx: basic config"));
    EXPECT_TRUE(logged("prxy: config saved (src: ajx.ctx: basic config)"));
    // A null reason is logged as "none".
    EXPECT_TRUE(pk_proxy::saveConfig(nullptr));
    EXPECT_TRUE(logged("prxy: config saved (src: none)"));
    proxy_.reset();
    // With the controller gone, saving reports failure.
    EXPECT_FALSE(pk_proxy::saveConfig("after the end"));
}

TEST_F(Tick, OutsideTimeSetsTheClockOnlyBeyondTwoSeconds) {
    start();
    const int64_t now = 1767225600;  // 2026-01-01 00:00:00 UTC
    clock_->setWallSeconds(now);
    // Both times lie exactly 2 s from the wall clock, one ahead and one behind, and change
    // nothing.
    EXPECT_TRUE(pk_proxy::time_setFromExternalSource(2026, 1, 1, 0, 0, 2, "dab"));
    EXPECT_TRUE(pk_proxy::time_setFromExternalSource(2025, 12, 31, 23, 59, 58, "dab"));
    EXPECT_TRUE(actionsSinceStart().empty());
    // A difference of 3 s sets the clock, which the board's hooks record as "clock" with the new
    // seconds.
    EXPECT_TRUE(pk_proxy::time_setFromExternalSource(2026, 1, 1, 0, 0, 3, "dab"));
    EXPECT_EQ(actionsSinceStart(), std::vector<std::string>{"clock " + std::to_string(now + 3)});
    EXPECT_TRUE(logged("prxy: set time from external source to host successful (from dab), define time as valid"));
    EXPECT_TRUE(waitForLog("prxy: set time valid"));
    // Without a date only the time of day is taken.
    EXPECT_TRUE(pk_proxy::time_setFromExternalSource(0, 0, 0, 12, 0, 0, "pcdi"));
    // Date 0 keeps today's date, so 12:00:00 gives now + 12 × 3600 = now + 43200.
    EXPECT_EQ(actionsSinceStart().back(), "clock " + std::to_string(now + 12 * 3600));
}

// The network watch of the tick: 30 failures are borne, the 31st reboots,
// and the next network reboot waits an hour, also across restarts.
TEST(NetworkSupervision, RebootsOnTheThirtyFirstFailureAtMostOnceAnHour) {
    testsupport::TempDir dir;
    const std::string stamp = dir.name("networkReboot.stamp");
    const int64_t t0 = 1767225600;
    {
        // The scope ends this watcher, so only the stamp file carries the reboot over to the next
        // one.
        tNetworkSupervision watch(stamp);
        for (int i = 0; i < 30; ++i) ASSERT_EQ(watch.onRefresh(false, t0 + i), tNetworkSupervision::NONE) << i;
        EXPECT_EQ(watch.onRefresh(false, t0 + 30), tNetworkSupervision::REBOOT);
        EXPECT_EQ(watch.failures(), 31u);
        // The reboot at t0 + 30 is stamped, so 10 s have passed by t0 + 40.
        EXPECT_EQ(watch.sinceLastReboot(t0 + 40), 10);
    }
    // After the reboot the count starts again, the spacing does not.
    tNetworkSupervision again(stamp);
    const int64_t t1 = t0 + 120;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(again.onRefresh(false, t1 + i), tNetworkSupervision::NONE);
    // The new watcher's 31st failure comes at t0 + 150, only 120 s after the stamped reboot, so it
    // is held back.
    EXPECT_EQ(again.onRefresh(false, t1 + 30), tNetworkSupervision::HELD_BACK);
    // The next failure answers NONE, not HELD_BACK again.
    EXPECT_EQ(again.onRefresh(false, t1 + 31), tNetworkSupervision::NONE);
    EXPECT_EQ(again.onRefresh(false, t0 + 30 + 3599), tNetworkSupervision::NONE);
    // The spacing counts from the stamp: 3599 s after it still gives NONE, and 3600 s gives
    // REBOOT.
    EXPECT_EQ(again.onRefresh(false, t0 + 30 + 3600), tNetworkSupervision::REBOOT);

    // A success starts the count again.
    tNetworkSupervision fresh(dir.name("other.stamp"));
    // A stamp file that does not exist yet places no limit on this watcher.
    for (int i = 0; i < 30; ++i) fresh.onRefresh(false, t0);
    EXPECT_EQ(fresh.onRefresh(true, t0), tNetworkSupervision::NONE);
    EXPECT_EQ(fresh.failures(), 0u);
    EXPECT_EQ(fresh.onRefresh(false, t0), tNetworkSupervision::NONE);
}

TEST(NetworkSupervision, UnusableStampDoesNotStopTheReboot) {
    testsupport::TempDir dir;
    const int64_t t0 = 1767225600;
    // 1767229200 is t0 + 3600. An unreadable stamp, an empty one or one in the future does not
    // hold back the first reboot.
    for (const char* text : {"garbage", "", "1767229200"}) {  // the last lies in the future
        const std::string stamp = dir.file("stamp", text);
        tNetworkSupervision watch(stamp);
        for (int i = 0; i < 30; ++i) watch.onRefresh(false, t0);
        EXPECT_EQ(watch.onRefresh(false, t0), tNetworkSupervision::REBOOT) << text;
    }
}

} // namespace
