// The device program started as the board's supervisor starts it, on a
// work directory of its own, the simulated board and a root prefix that
// keeps the heartbeat file in the test's directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "ovra_process.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

namespace {

// Starts the device program with its work directory, the simulated board and a root prefix under
// the test's temporary directory, then reads its output log. The tests cover a start on an empty
// work directory with its heartbeat and an ordered soft exit on SIGTERM, and a start with a
// written configuration and extra options, ended by SIGINT. They also cover a bare -path and -h,
// which both end before the program starts, and a crash forced through the environment. A test
// that needs the configuration must call writeConfig before the program starts.
constexpr int kStartupMs = 30000;
constexpr int kStoppingMs = 30000;

class OvraStart : public ::testing::Test {
protected:
    // root/tmp must exist for the heartbeat file that heartbeat reads.
    OvraStart() : root_(dir_.dir("root")), work_(dir_.dir("work")) { dir_.dir("root/tmp"); }

    std::vector<std::string> environment() const {
        // Each test passes this list, adding to it where it needs more, as the crash test does.
        return {"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1", "OVRA_WEB_PORTS=0"};
    }
    // A configuration with the central-server link off, so that the
    // program asks nothing beyond the loopback.
    void writeConfig() {
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  <serverConnection ena=\"false\"/>\n</ovra>\n");
    }

    long heartbeat() const {
        std::ifstream in(root_ + "/tmp/ovra.check");
        // pass starts at -1, below the first pass number 0, so heartbeatReaches(0) waits until a
        // number has been read.
        long pass = -1;
        in >> pass;
        return pass;
    }

    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // Each search starts one character past the last match, so overlapping matches count too:
        // "aa" in "aaa" counts 2.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
};

TEST_F(OvraStart, EmptyWorkDirectoryWaitsStartsWithDefaultsAndStopsInOrder) {
    e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name("out.txt"));
    ASSERT_TRUE(ovra.started());
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartupMs)) << ovra.output();
    const std::string started = ovra.output();
    // With no cfg.xml the program waits for it, then goes on with an error and its defaults.
    EXPECT_NE(started.find("read cfg finished (had to wait 1500 ms [1 times]; cfg: error"), std::string::npos)
        << started;
    EXPECT_NE(started.find("prxy: start ... o.k."), std::string::npos);
    // The program creates the events and doc directories of the work directory at start.
    EXPECT_TRUE(std::ifstream(work_ + "/events").good());
    EXPECT_TRUE(std::ifstream(work_ + "/doc").good());

    // The heartbeat counts the passes of the main loop, one a second.
    auto heartbeatReaches = [&](long pass) {
        return testsupport::waitUntil([&] { return heartbeat() >= pass; }, 5000, 50);
    };
    ASSERT_TRUE(heartbeatReaches(0));
    const long first = heartbeat();
    // Two more passes after the first value read, within the 5000 ms that heartbeatReaches allows.
    EXPECT_TRUE(heartbeatReaches(first + 2));

    // Two signals within a second make one soft exit.
    ovra.signal(SIGTERM);
    ovra.signal(SIGTERM);
    const int status = ovra.waitForExit(kStoppingMs);
    const std::string out = ovra.output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(count(out, "main: break main loop (due to sig 15)"), 1u) << out;
    EXPECT_EQ(count(out, "prxy: begin soft off"), 1u);
    EXPECT_NE(out.find("prxy: save files before exit"), std::string::npos);
    std::ifstream journal(work_ + "/events/events.xml");
    const std::string saved((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    // The journal saved on the soft exit holds the start event.
    EXPECT_NE(saved.find("application initialized"), std::string::npos) << saved;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;

    // Teardown lines in the order they must appear. The last keeps its CR, so it matches only the
    // closing line and not the deleted.x lines.
    const char* order[] = {"main: soft off requested (shutdown: false)",
                           "prxy: stop proxy ...",
                           "prxy: deleted.gesture",
                           "prxy: deleted.fileList",
                           "prxy: deleted.statistics",
                           "prxy: deleted.events",
                           "prxy: deleted.usbInfo",
                           "prxy: deleted.procState",
                           "prxy: deleted.log",
                           "prxy: deleted.cfg",
                           "prxy: deleted.nwState",
                           "prxy: deleted.gpio",
                           "prxy: deleted.sys",
                           "prxy: deleted.lang",
                           "prxy: deleted\r"};
    size_t last = 0;
    for (const char* line : order) {
        // Each search begins where the previous line was found, so a line that appears before its
        // predecessor fails the test.
        const size_t at = out.find(line, last);
        ASSERT_NE(at, std::string::npos) << line << "\n" << out;
        last = at;
    }
}

TEST_F(OvraStart, WrittenConfigurationIsReadWithoutWaiting) {
    writeConfig();
    dir_.file("work/info/fw_update.txt", "");
    // -cnt7 and -infowatchdog give the start reason the program logs: watchdog, with count 7.
    e2e::OvraProcess ovra({"-path" + work_, "-cnt7", "-infowatchdog"}, environment(), dir_.name("out.txt"));
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartupMs)) << ovra.output();
    const std::string out = ovra.output();
    // With cfg.xml present the program reads it at once (0 ms, 0 times) and sets the UTC time zone
    // from it.
    EXPECT_NE(out.find("read cfg finished (had to wait 0 ms [0 times]; cfg: o.k."), std::string::npos) << out;
    EXPECT_NE(out.find("prxy: set tz to UTC"), std::string::npos);
    EXPECT_NE(out.find("prxy: started after: watchdog (count: 7)"), std::string::npos);
    // The note of a firmware update is taken once.
    EXPECT_FALSE(std::ifstream(work_ + "/info/fw_update.txt").good());

    ovra.signal(SIGINT);
    const int status = ovra.waitForExit(kStoppingMs);
    ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << ovra.output();
    EXPECT_NE(ovra.output().find("main: break main loop (due to sig 2)"), std::string::npos);
}

TEST_F(OvraStart, BarePathOptionEndsBeforeAnythingStarts) {
    e2e::OvraProcess ovra({"-path"}, environment(), dir_.name("out.txt"));
    // The program ends by itself, so no signal is sent.
    const int status = ovra.waitForExit(kStoppingMs);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = ovra.output();
    EXPECT_NE(out.find("no default path specified, use -path<default path> to specify a path"), std::string::npos);
    // app.starting never shows, so the program ends before it starts anything.
    EXPECT_EQ(out.find("main: app.starting"), std::string::npos);
}

// "-h" tells what the program does without -sim and names every setting
// of the environment the README describes (the build's own options, the
// tests' time factor, the benchmark script's cores and the demo script's
// keep-running switch are no settings of the program).
TEST_F(OvraStart, HelpNamesEverySettingTheReadmeDescribes) {
    e2e::OvraProcess ovra({"-h"}, environment(), dir_.name("out.txt"));
    const int status = ovra.waitForExit(kStoppingMs);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = ovra.output();
    EXPECT_NE(out.find("without -sim the program runs as the sign's board"), std::string::npos) << out;
    std::ifstream file(OVRA_SOURCE_DIR "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> settings;
    // Every word of OVRA_ or ARITTS_ followed by capitals and underscores in the README counts as
    // a setting; the set drops duplicates.
    const std::regex name("(OVRA|ARITTS)_[A-Z_]+");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), name); it != std::sregex_iterator(); ++it)
        settings.insert(it->str());
    for (const char* notOfTheProgram :
         {"OVRA_BUILD_TESTS", "OVRA_BUILD_BENCH", "OVRA_TEST_TIME_SCALE", "OVRA_BENCH_CPUS", "OVRA_DEMO_KEEP"})
        settings.erase(notOfTheProgram);
    // Requiring more than 10 names means the README was read, so the loop below has settings to
    // check.
    EXPECT_GT(settings.size(), 10u);
    // Each setting must appear in the help text, indented by two spaces.
    for (const std::string& setting : settings) EXPECT_NE(out.find("  " + setting), std::string::npos) << setting;
}

TEST_F(OvraStart, CrashWritesBacktraceAndEndsWithFailure) {
    writeConfig();
    std::vector<std::string> env = environment();
    env.push_back("OVRA_TEST_CRASH=1");
    e2e::OvraProcess ovra({"-path" + work_}, env, dir_.name("out.txt"));
    const int status = ovra.waitForExit(kStartupMs);
    const std::string out = ovra.output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    // The program exits normally with status 128 + SIGSEGV, which is 139, after writing the
    // backtrace; it is not ended by the signal.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV) << out;
    EXPECT_NE(out.find("pk: caught (11 - Segmentation fault) at address"), std::string::npos) << out;
    // The backtrace names the program's binary.
    EXPECT_NE(out.find("bin/ovra("), std::string::npos) << out;
    EXPECT_NE(out.find("pk crash: Obtained "), std::string::npos);
    EXPECT_NE(out.find("pk crash: thread name is: ovra"), std::string::npos) << out;
    // Nothing is torn down after a crash.
    EXPECT_EQ(out.find("prxy: stop proxy"), std::string::npos);
}

} // namespace
