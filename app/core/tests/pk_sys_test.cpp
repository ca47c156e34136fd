// System utilities against a recording command runner and a fake /proc,
// /sys/block and clock: no real program runs and the host is not touched.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/cpu_load.h"
#include "core/mmc_info.h"
#include "core/pk_sys.h"
#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::TempDir;
using Argv = std::vector<std::string>;

// Each test gets its own temp dir holding proc, block and rtc1, so it reads only the files it
// wrote itself.
class SysTest : public testing::Test {
protected:
    // The paths are set before the test body runs, so each pk_sys call made in the test looks for
    // /proc, /sys/block and the RTC device under the temp dir. rtc1 is only a name here; the test
    // that needs the file creates it.
    SysTest() {
        pk_sys::SystemPaths paths;
        paths.proc = dir.dir("proc");
        paths.sysBlock = dir.dir("block");
        paths.rtc1 = dir.name("rtc1");
        pk_sys::setSystemPaths(paths);
    }
    // Restores the default paths and drops the clock hook, so a later test does not read a deleted
    // temp dir or call a test function to set the clock.
    ~SysTest() override {
        pk_sys::setSystemPaths(pk_sys::SystemPaths());
        pk_sys::setClockSetter(nullptr);
    }
    TempDir dir;
    // Tests script a reply per program name with runner->answer and read back each argv that would
    // have run with runner->calls().
    kt::ScopedRecordingRunner runner;
};

// No pk_sys object exists yet, so the static calls fall back: an empty answer with status -1, pid
// -1 and frequency -1, and no command reaches the runner.
TEST_F(SysTest, WithoutAnInstanceNothingRuns) {
    int status = 0;
    EXPECT_EQ(pk_sys::command_WaitAndGetResponse("ls", 100, &status, false), "");
    EXPECT_EQ(status, -1);
    pk_sys::commandWithoutResponse("x", true);
    EXPECT_EQ(pk_sys::pidOfProcess("ovra"), -1);
    EXPECT_EQ(pk_sys::getCpuFrequenzy_Hz(), -1);
    pk_sys::killall("ovra");
    EXPECT_TRUE(runner->calls().empty());
}

// Constructing sys is what lets the static calls run commands. A command line goes whole to
// /bin/sh -c, and background true appends " &", so "x" becomes "x &" while "y" passes unchanged.
// The scripted exit status 3 comes back through the pointer.
TEST_F(SysTest, CommandLinesRunThroughTheShellAndBackgroundAppendsAmpersand) {
    pk_sys sys(dir.path());
    runner->answer("/bin/sh", kt::CommandResult{3, "out"});
    int status = 0;
    EXPECT_EQ(pk_sys::command_WaitAndGetResponse("ls -l", 100, &status, false), "out");
    EXPECT_EQ(status, 3);
    pk_sys::commandWithoutResponse("x", true);
    pk_sys::commandWithoutResponse("y", false);
    EXPECT_EQ(runner->calls(), (std::vector<Argv>{{"/bin/sh", "-c", "ls -l"}, {"/bin/sh", "-c", "x &"},
                                                  {"/bin/sh", "-c", "y"}}));
}

// Process names are passed as single argv entries, with pgrep getting them after "--", so shell
// text such as "; rm" or "$(reboot)" is never interpreted. pgrep prints 123 and 456 and only the
// first is taken. A name starting with "-" or an empty name runs nothing: the only killall
// recorded is the one for "ovra $(reboot)".
TEST_F(SysTest, NamesAreArgumentsNeverShellText) {
    pk_sys sys(dir.path());
    runner->answer("pgrep", kt::CommandResult{0, "123\n456\n"});
    EXPECT_EQ(pk_sys::pidOfProcess("a; rm -rf /"), 123);
    pk_sys::killall("ovra $(reboot)");
    pk_sys::killall("-9");
    pk_sys::killall("");
    EXPECT_EQ(pk_sys::pidOfProcess(""), -1);
    EXPECT_EQ(runner->calls(), (std::vector<Argv>{{"pgrep", "--", "a; rm -rf /"},
                                                  {"killall", "-q", "-s", "KILL", "ovra $(reboot)"}}));
}

// The date reply " CET \n" is trimmed to "CET", while ps output is returned as it is. A
// cpufreq-info reply that is not a number gives -1, and so does a pgrep that exits 1 with no
// output.
TEST_F(SysTest, ProgramAnswersAreReadAsNumbersOrText) {
    pk_sys sys(dir.path());
    runner->answer("date", kt::CommandResult{0, " CET \n"});
    runner->answer("cpufreq-info", kt::CommandResult{0, "1000000000\n"});
    runner->answer("ps", kt::CommandResult{0, "  PID COMMAND\n"});
    EXPECT_EQ(pk_sys::getTimezoneShortName(), "CET");
    EXPECT_EQ(pk_sys::getCpuFrequenzy_Hz(), 1000000000);
    EXPECT_EQ(pk_sys::getProcesses(), "  PID COMMAND\n");
    runner->answer("cpufreq-info", kt::CommandResult{0, "no cpufreq\n"});
    EXPECT_EQ(pk_sys::getCpuFrequenzy_Hz(), -1);
    runner->answer("pgrep", kt::CommandResult{1, ""});
    EXPECT_EQ(pk_sys::pidOfProcess("none"), -1);
    EXPECT_EQ(pk_sys::setLowSpeed(), 0);
    // setLowSpeed asks for a fixed 300MHz; the last recorded call shows the exact argv.
    EXPECT_EQ(runner->calls().back(), (Argv{"cpufreq-set", "-f", "300MHz"}));
    EXPECT_EQ(sys.ownPid(), int(getpid()));
}

TEST_F(SysTest, ProcessRunningLooksAtTheFakeProcTree) {
    dir.dir("proc/42");
    // The explicit length 28 keeps the NUL separators of the fake cmdline, which a plain C string
    // would cut off after "/usr/bin/ovra". It also takes in the literal's own final NUL.
    dir.file("proc/42/cmdline", std::string("/usr/bin/ovra\0-w\0/mnt/work/", 28));
    // An empty name matches any pid whose /proc entry exists. The "-w /mnt" match shows the name
    // is searched across argument boundaries. Pid 43 has no directory, and 0 and -1 are refused.
    struct Case {
        int pid;
        const char* name;
        bool running;
    } cases[] = {
        {42, "", true}, {42, "ovra", true}, {42, "-w /mnt", true}, {42, "other", false},
        {43, "", false}, {0, "", false},   {-1, "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pk_sys::processRunning(c.pid, c.name), c.running) << c.pid << c.name;
}

// readLink is served by the readlink system call, so no runner call is recorded; a missing link
// gives an empty string.
TEST_F(SysTest, ReadLinkIsTheSystemCall) {
    ASSERT_EQ(symlink("target/file", dir.name("link").c_str()), 0);
    EXPECT_EQ(pk_sys::readLink(dir.name("link")), "target/file");
    EXPECT_EQ(pk_sys::readLink(dir.name("missing")), "");
    EXPECT_TRUE(runner->calls().empty());
}

// Clock hooks for setClockSetter: one accepts every time and the other refuses every time, so both
// outcomes of setSysTime can be driven.
bool clockAccepts(unsigned) { return true; }
bool clockRefuses(unsigned) { return false; }

// sync_directory returns 0 for an existing directory and -1 for a missing path or a null pointer.
TEST_F(SysTest, SyncDirectory) {
    EXPECT_EQ(pk_sys::sync_directory(dir.path().c_str()), 0);
    EXPECT_EQ(pk_sys::sync_directory(dir.name("missing").c_str()), -1);
    EXPECT_EQ(pk_sys::sync_directory(nullptr), -1);
}

// While rtc1 does not exist, setSysTime still returns true but no hwclock runs. Once the file
// exists, setSysTime followed by readRtc1 records the three hwclock calls below in that order,
// with -f pointing at the temp rtc1.
TEST_F(SysTest, SettingTheClockWritesRtc1OnlyWhenItExists) {
    pk_sys sys(dir.path());
    pk_sys::setClockSetter(&clockAccepts);
    EXPECT_TRUE(pk_sys::setSysTime(1767225600));
    pk_sys::readRtc1();
    EXPECT_TRUE(runner->calls().empty()) << "no /dev/rtc1";

    dir.file("rtc1", "");
    EXPECT_TRUE(pk_sys::setSysTime(1767225600));
    pk_sys::readRtc1();
    const std::string rtc1 = dir.name("rtc1");
    EXPECT_EQ(runner->calls(), (std::vector<Argv>{{"hwclock", "-u", "-w", "-f", rtc1},
                                                  {"hwclock", "-u", "-s", "-f", rtc1},
                                                  {"hwclock", "-w"}}));

    // Clears the recorded calls so the refused case can show that it runs nothing.
    runner->clearCalls();
    pk_sys::setClockSetter(&clockRefuses);
    testing::internal::CaptureStdout();
    // A refused time prints the error to stdout ending in "\r\n" and returns false before any
    // hwclock call.
    EXPECT_FALSE(pk_sys::setSysTime(5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pk_sys::setSysTime: desired system time is invalid (5)\r\n");
    EXPECT_TRUE(runner->calls().empty());
}

// There is no /proc/stat file yet, so the reading is 0. Each load is the busy part of the counter
// difference, in percent. The first reading has 200 busy of 1000 total since boot, giving 20. Next
// only idle grows by 100, giving 0. Then user +30, system +50 and idle +20 give 80 of 100, so 80.
// Unchanged counters give 0, and the cpu0 line is ignored.
TEST_F(SysTest, CpuLoadFirstReadingIsSinceBootThenSinceThePrevious) {
    EXPECT_EQ(pk_sys::readCpuLoad(), 0) << "no /proc/stat";
    const struct {
        const char* stat;
        int load;
    } steps[] = {
        {"cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 1 1 1 1 1 1 1 1 1\n", 20},
        {"cpu  100 0 100 900 0 0 0 0 0 0\n", 0},
        {"cpu  130 0 150 920 0 0 0 0 0 0\n", 80},
        {"cpu  130 0 150 920 0 0 0 0 0 0\n", 0},
    };
    for (const auto& s : steps) {
        dir.file("proc/stat", s.stat);
        EXPECT_EQ(pk_sys::readCpuLoad(), s.load) << s.stat;
    }
}

// Only a line starting "cpu " with the full set of counters (ten here) parses, and it may follow
// other lines. Per-core "cpu0" lines, a short line and empty text are rejected.
TEST(CpuLoad, OnlyACompleteCpuLineParses) {
    uint64_t c[tCpuLoad::COUNTERS];
    EXPECT_TRUE(tCpuLoad::parseStat("intr 5\ncpu  1 2 3 4 5 6 7 8 9 10\n", c));
    EXPECT_EQ(c[3], 4u);
    EXPECT_EQ(c[9], 10u);
    EXPECT_FALSE(tCpuLoad::parseStat("cpu0 1 2 3 4 5 6 7 8 9 10\n", c));
    EXPECT_FALSE(tCpuLoad::parseStat("cpu  1 2 3 4\n", c));
    EXPECT_FALSE(tCpuLoad::parseStat("", c));
}

// The first sample, a, has 500 busy of 1000 total, giving 50. In b the first counter drops from
// 500 to 400. That drop counts as 0 rather than wrapping, so the difference is 100 idle and the
// load is 0.
TEST(CpuLoad, CountersGoingBackwardsCountAsNoTime) {
    tCpuLoad load;
    uint64_t a[tCpuLoad::COUNTERS] = {500, 0, 0, 500};
    uint64_t b[tCpuLoad::COUNTERS] = {400, 0, 0, 600};
    EXPECT_EQ(load.sample(a), 50);
    EXPECT_EQ(load.sample(b), 0);
}

// The 32 hex digits split into fixed fields, and a trailing newline is accepted.
TEST(MmcInfo, CidFieldsAndLength) {
    tMmcInfo info;
    EXPECT_TRUE(info.parseCid("9f544953443332474220d1c2b3a40123\n"));
    EXPECT_EQ(info.manufacturerId, 0x9f);
    EXPECT_EQ(info.oemId, 0x5449);
    EXPECT_EQ(info.productName, "SD32G");
    EXPECT_EQ(info.serialNumber, 0x20d1c2b3u);
    EXPECT_EQ(info.manufacturer_str(), "Intenso");

    tMmcInfo untouched;
    untouched.manufacturerId = 3;
    // A string one digit short, or one with non-hex characters, is refused, and the object keeps
    // its earlier manufacturerId of 3.
    EXPECT_FALSE(untouched.parseCid("9f544953443332474220d1c2b3a4012"));  // 31 characters
    EXPECT_FALSE(untouched.parseCid("9f5449534433324742zzd1c2b3a40123"));
    EXPECT_EQ(untouched.manufacturerId, 3);
}

// Size is the sector count times 512: 15523840 × 512 = 7948206080. Text that is not a number still
// returns true but sets size 0; only empty text returns false.
TEST(MmcInfo, SizeIsSectorsOf512Bytes) {
    tMmcInfo info;
    EXPECT_TRUE(info.parseSize("15523840"));
    EXPECT_EQ(info.size, 7948206080ull);
    EXPECT_TRUE(info.parseSize("lots"));
    EXPECT_EQ(info.size, 0u);
    EXPECT_FALSE(info.parseSize(""));
}

// An id outside the name table prints "unknown" with the id in hex, so 0x45 gives "unknown (45)",
// and 0 reads as "invalid".
TEST(MmcInfo, VendorNames) {
    struct Case {
        uint8_t id;
        const char* name;
    } cases[] = {{0, "invalid"}, {3, "SanDisk"}, {0x9F, "Intenso"}, {254, "Micron"}, {0x45, "unknown (45)"}};
    for (const Case& c : cases) {
        tMmcInfo info;
        info.manufacturerId = c.id;
        EXPECT_EQ(info.manufacturer_str(), c.name) << int(c.id);
    }
}

// mmcblk0 has no files, so card 0 fails. For card 1 the CID comes from block/mmcblk1/device/cid
// and the size from block/mmcblk1/size. getMmcSize_str returns that file's raw text, newline
// included.
TEST_F(SysTest, MmcCardFromTheFakeSysfs) {
    tMmcInfo info;
    EXPECT_FALSE(pk_sys::getMmcCid(0, info)) << "no card";
    dir.dir("block/mmcblk1/device");
    dir.file("block/mmcblk1/device/cid", "03534453553136478000c1c2c3c4011b\n");
    dir.file("block/mmcblk1/size", "15523840\n");
    ASSERT_TRUE(pk_sys::getMmcCid(1, info));
    EXPECT_EQ(info.manufacturer_str(), "SanDisk");
    EXPECT_EQ(info.size, 7948206080ull);
    EXPECT_EQ(pk_sys::getMmcSize_str(1), "15523840\n");
}

} // namespace
