/*
 * Checks parseOptions against argument lists as main would pass them. It covers the defaults, each
 * prefixed option with its value glued on, and flags read together with the usage request. It also
 * covers the warning given when the board's program starts without -sim and without a board
 * record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "options.h"
#include "testsupport/temp_dir.h"

namespace {

// Prepends a program name so args reads as argv, whose first entry is not an option.
ovra::tStartOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "/usr/bin/ovra");
    return ovra::parseOptions(int(args.size()), args.data());
}

TEST(StartOptions, DefaultsWithoutArguments) {
    const ovra::tStartOptions o = parse({});
    EXPECT_EQ(o.workDir, "/mnt/luvorn/work/");
    EXPECT_EQ(o.info, "invalid");
    EXPECT_EQ(o.startCount, -1);
    EXPECT_FALSE(o.protocolLibraryLog);
    EXPECT_FALSE(o.debug);
    EXPECT_EQ(o.testType, PK_TEST_NONE);
    EXPECT_FALSE(o.usage);
    EXPECT_FALSE(o.simulatedBoard);
}

TEST(StartOptions, EachOptionByPrefix) {
    struct Case {
        const char* arg;
        tString workDir;
        tString info;
        int startCount;
        tePkTestType testType;
    };
    // Traced rows: -path adds a missing trailing slash but leaves an empty path empty. -cnt with
    // no number or a non-number gives -2, where an absent -cnt gives -1. An unknown -test value
    // keeps PK_TEST_NONE, and -baseRev1 changes none of the four fields checked.
    const Case cases[] = {
        {"-path/data/work", "/data/work/", "invalid", -1, PK_TEST_NONE},
        {"-path/data/work/", "/data/work/", "invalid", -1, PK_TEST_NONE},
        {"-path", "", "invalid", -1, PK_TEST_NONE},
        {"-infowatchdog", "/mnt/luvorn/work/", "watchdog", -1, PK_TEST_NONE},
        {"-cnt12", "/mnt/luvorn/work/", "invalid", 12, PK_TEST_NONE},
        {"-cntabc", "/mnt/luvorn/work/", "invalid", -2, PK_TEST_NONE},
        {"-cnt", "/mnt/luvorn/work/", "invalid", -2, PK_TEST_NONE},
        {"-test=epdc", "/mnt/luvorn/work/", "invalid", -1, PK_TEST_EPDC},
        {"-test=other", "/mnt/luvorn/work/", "invalid", -1, PK_TEST_NONE},
        {"-baseRev1", "/mnt/luvorn/work/", "invalid", -1, PK_TEST_NONE},
    };
    for (const Case& c : cases) {
        const ovra::tStartOptions o = parse({c.arg});
        // Each check streams the argument, so a failure names its row.
        EXPECT_EQ(o.workDir, c.workDir) << c.arg;
        EXPECT_EQ(o.info, c.info) << c.arg;
        EXPECT_EQ(o.startCount, c.startCount) << c.arg;
        EXPECT_EQ(o.testType, c.testType) << c.arg;
    }
}

TEST(StartOptions, FlagsAreReadBesideTheUsage) {
    // --help does not end parsing: the flags after it are still set.
    const ovra::tStartOptions o = parse({"--help", "-pl", "-debug", "-sim", "-path/w"});
    EXPECT_TRUE(o.usage);
    EXPECT_TRUE(o.protocolLibraryLog);
    EXPECT_TRUE(o.debug);
    EXPECT_TRUE(o.simulatedBoard);
    EXPECT_EQ(o.workDir, "/w/");
    EXPECT_TRUE(parse({"-?"}).usage);
    EXPECT_TRUE(parse({"-h"}).usage);
    // -h is matched whole, so -hx is not a usage request.
    EXPECT_FALSE(parse({"-hx"}).usage);
}

// The board's program on a machine without a board record warns, naming
// the record it looked for and what it does to the host; on the simulated
// board, or beside a board record, it says nothing.
TEST(StartOptions, WarningWhenRunningAsTheBoardWithoutBoardRecord) {
    testsupport::TempDir dir;
    const tString work = tString(dir.path().c_str()) + "/";
    // The warning appears only with the sim flag false and no boardId.rec in the work directory.
    // work ends in a slash because the record's path is work plus the file name.
    const tString warning = ovra::noBoardRecordWarning(false, work, "/tmp/ovra.check");
    EXPECT_TRUE(warning.contains("main: WARNING: running as the board (no -sim)")) << warning;
    EXPECT_TRUE(warning.contains((work + "boardId.rec").c_str())) << warning;
    EXPECT_TRUE(warning.contains("start it with -sim")) << warning;
    EXPECT_TRUE(warning.contains("cpufreq-set")) << warning;
    EXPECT_TRUE(warning.contains("/tmp/ovra.check")) << warning;
    EXPECT_EQ(ovra::noBoardRecordWarning(true, work, "/tmp/ovra.check"), "");
    dir.file("boardId.rec", "record");
    EXPECT_EQ(ovra::noBoardRecordWarning(false, work, "/tmp/ovra.check"), "");
}

} // namespace
