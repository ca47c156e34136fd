/*
 * Tests the library log: level filtering, the prefix for each level, clamping of the level, and
 * what happens when there is no current log or no format. They also cover cutting long messages,
 * appending return-code names to error reports, hex dumps to stdout, and keeping whole lines when
 * several threads log at once. DabLogLines collects each formatted line as long as it lives.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "chip_fixture.h"
#include "dab_log.h"

TEST(DabLog, LevelFilterDropsLinesAboveTheLevelAndPrefixesTheRest) {
    DabLogLines lines;
    // At WARN, the INFO line is dropped, while ALWAYS passes with a blank prefix.
    lines.log().setLevel(dab_log::LOG_WARN);
    dab_log::print(dab_log::LOG_INFO, "scan dab and tune");
    dab_log::print(dab_log::LOG_WARN, "careful %d", 1);
    dab_log::print(dab_log::LOG_ALWAYS, "always");
    EXPECT_EQ(lines.lines(), (std::vector<std::string>{"WARN : careful 1", "     : always"}));
}

TEST(DabLog, PrefixPerLevel) {
    struct Case {
        int level;
        const char* prefix;
    } cases[] = {{0, "    "}, {1, "ERR "}, {2, "WARN"}, {3, "INFO"}, {4, "TEST"},
                 {5, "DBG0"}, {6, "DBG1"}, {7, "MAX "}, {8, "inv."}, {-1, "inv."}};
    for (const Case& c : cases)
        EXPECT_STREQ(dab_log::logName(static_cast<dab_log::teLogLevel>(c.level)), c.prefix) << c.level;
}

TEST(DabLog, LevelIsClampedToTheTable) {
    DabLogLines lines;
    struct Case {
        int set, expected;
    } cases[] = {{-3, 0}, {0, 0}, {4, 4}, {7, 7}, {99, 7}};
    for (const Case& c : cases) {
        lines.log().setLevel(c.set);
        EXPECT_EQ(lines.log().level(), c.expected) << c.set;
    }
}

TEST(DabLog, NothingIsLoggedWithoutACurrentLogOrFormat) {
    DabLogLines lines;
    // A null format prints nothing.
    dab_log::print(dab_log::LOG_ERR, nullptr);
    {
        dab_log other(nullptr);  // becomes current, has no callback
        dab_log::print(dab_log::LOG_ALWAYS, "into the void");
    }
    // Once the inner log is destroyed, the collecting log does not become current again, so this
    // line is lost as well.
    dab_log::print(dab_log::LOG_ALWAYS, "after the other log went");
    EXPECT_TRUE(lines.lines().empty());
}

TEST(DabLog, LongMessageIsCutToTheBuffer) {
    DabLogLines lines;
    std::string text(5000, 'x');
    dab_log::print(dab_log::LOG_ALWAYS, "%s", text.c_str());
    ASSERT_EQ(lines.lines().size(), 1u);
    // 5000 characters are cut to 4095 behind the prefix, and the result is still one line.
    EXPECT_EQ(lines.lines()[0], "     : " + std::string(4095, 'x'));
}

TEST(DabLog, ErrorReportAppendsTheCodeName) {
    DabLogLines lines;
    // The code's name is appended right after the formatted text, with no separator. A code
    // without a name, such as 9, is appended as its number.
    PrintRETURN_CODE(TIMEOUT, "_DAB_tune");
    PrintRETURN_CODE(static_cast<RETURN_CODE>(9), "ScanDAB: ScanBandAndTune_DAB");
    PrintRETURN_CODE(COMMAND_ERROR, "freq idx: %d ", 4);
    EXPECT_EQ(lines.lines(), (std::vector<std::string>{"ERR  : _DAB_tuneTIMEOUT", "ERR  : ScanDAB: ScanBandAndTune_DAB9",
                                                      "ERR  : freq idx: 4 COMMAND_ERROR"}));
}

TEST(DabLog, ReturnCodeNames) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, "SUCCESS"}, {1, "HAL_ERROR"}, {2, "INVALID_INPUT"}, {3, "BAD_FREQ"},
                 {4, "INVALID_MODE"}, {5, "ERROR"}, {6, "FILE_ERROR"}, {7, "DIR_ERROR"},
                 {8, "TIMEOUT"}, {0x20, "COMMAND_ERROR"}, {0x80, "UNSUPPORTED_FUNCTION"}, {9, "unknown"},
                 {33, "unknown"}};
    for (const Case& c : cases) EXPECT_STREQ(cpcRetCodeDescription(static_cast<RETURN_CODE>(c.code)), c.name);
}

TEST(DabLog, HexDumpOfSeventeenBytesFillsTheShortLastLine) {
    unsigned char bytes[17];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>('A' + i);
    // 0x1F is not printable and shows as a dot in the text column.
    bytes[3] = 0x1F;  // not printable
    bytes[16] = 0x7E;
    testing::internal::CaptureStdout();
    hexDump("frame", bytes, 17);
    std::string out = testing::internal::GetCapturedStdout();
    // The second line holds one byte, so the 15 missing hex columns of 3 characters each are
    // filled with 45 spaces. This keeps its text column aligned with the full line above.
    EXPECT_EQ(out,
              "frame:\r\n"
              "  0000  41 42 43 1f 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABC.EFGHIJKLMNOP\r\n"
              "  0010  7e" + std::string(45, ' ') + "  ~\r\n");
}

TEST(DabLog, HexDumpOfNoOrNegativeLength) {
    testing::internal::CaptureStdout();
    // A null title prints no title line. A zero length prints only the ZERO LENGTH notice.
    hexDump(nullptr, "", 0);
    hexDump__("t", "", -5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  ZERO LENGTH\r\nt:\r\n  NEGATIVE LENGTH: -5\r\n");
}

TEST(DabLog, ThreadsLogWholeLinesEach) {
    DabLogLines lines;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) dab_log::print(dab_log::LOG_INFO, "thread %d line %03d", t, i);
        });
    // The level switches between MAX and INFO while the threads log. Both levels let INFO through,
    // so all 4 × 200 lines must arrive.
    for (int i = 0; i < 50; ++i) lines.log().setLevel(i % 2 ? dab_log::LOG_MAX : dab_log::LOG_INFO);
    for (std::thread& th : threads) th.join();
    const std::vector<std::string> all = lines.lines();
    ASSERT_EQ(all.size(), 800u);
    // Every line has the length of the sample, so no two lines were interleaved or cut.
    for (const std::string& line : all) EXPECT_EQ(line.size(), std::string("INFO : thread 0 line 000").size()) << line;
}
