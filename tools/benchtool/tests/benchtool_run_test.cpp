// The program as the bench runs it: banner, help, exit codes, the unit-test
// run's lines, the barcode files as a scanner reads them, PNG load and RAM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "kt/tProcess.h"
#include "ovra_process.h"
#include "run_benchtool.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::TempDir;

// Printed once for each non-empty unknown argument, after the banner; every line ends in "\r\n",
// like all of the program's output.
const char* const kHelp =
    "help for: benchtool:\r\n"
    "  ram  test     : benchtool -ram\r\n"
    "  unit test     : benchtool -unit\r\n"
    "  uart test     : benchtool -uart -dev=<device> [-br=3M]\r\n"
    "  eeprom test   : benchtool -eeprom\r\n"
    "  barcode test  : benchtool -bar\r\n"
    "  png load test : benchtool -loadPng=<png file>\r\n";

// Compares whole lines after outputLines splits at "\n", so line must carry its trailing "\r" to
// match.
bool hasLine(const std::string& output, const std::string& line) {
    const auto lines = outputLines(output);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when the scanner reads exactly text from the symbol image (its
// output may start with lines of its own about the desktop bus).
bool scans(const std::vector<std::string>& argv, const std::string& text) {
    // Runs the scanner with a 60-second limit; trailing newlines are stripped so the text can be
    // matched at the very end.
    kt::CommandResult r = kt::commandRunner().run(argv, 60000);
    while (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    // The text must end the output and either be all of it or follow a "\n": "bus note\ndas ist
    // ein Test" passes, but "xdas ist ein Test" fails because the last line holds more than the
    // text.
    const bool ok = r.status == 0 && r.output.size() >= text.size() &&
                    r.output.compare(r.output.size() - text.size(), text.size(), text) == 0 &&
                    (r.output.size() == text.size() || r.output[r.output.size() - text.size() - 1] == '\n');
    // Reports what the scanner read, and still returns the result so that the caller's expectation
    // fails too.
    EXPECT_TRUE(ok) << argv[0] << " read: " << r.output;
    return ok;
}

// The output without the PNG module's log lines.
std::string withoutPngLog(const std::string& output) {
    // Every line not starting with "benchtool: png : " is kept and rejoined with "\n"; each line
    // keeps its "\r", so the result compares against "\r\n" text.
    std::string kept;
    for (const auto& line : outputLines(output)) {
        if (line.rfind("benchtool: png : ", 0) != 0) kept += line + "\n";
    }
    return kept;
}

TEST(BenchtoolProgram, WithoutArgumentsPrintsOnlyTheBanner) {
    const auto r = runBenchtool({});
    EXPECT_EQ(r.status, 0);
    // Without arguments the run does nothing but print the banner and succeeds.
    EXPECT_EQ(r.output, "benchtool 1.3\r\n");
}

TEST(BenchtoolProgram, EveryUnknownArgumentPrintsTheHelpOnceAndEmptyOnesAreSkipped) {
    const auto r = runBenchtool({"foo", "", "-what"});
    EXPECT_EQ(r.status, 0);
    // "foo" and "-what" each give one help text and "" gives none, so two copies follow the
    // banner, and unknown arguments still exit with 0.
    EXPECT_EQ(r.output, std::string("benchtool 1.3\r\n") + kHelp + kHelp);
}

TEST(BenchtoolProgram, UnitRunPrintsEveryCheckAsSuccess) {
    TempDir dir;
    // -dir is where the unit run writes its files (qr.png and dm.png are read from it below);
    // -keepClock makes the clock check a skip.
    const auto r = runBenchtool({"-unit", "-dir=" + dir.path(), "-keepClock"});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto lines = outputLines(r.output);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "benchtool 1.3\r");
    EXPECT_EQ(lines.back(), "all successful\r");
    // No check may print the error mark anywhere, not only in the listed lines.
    EXPECT_EQ(r.output.find(" ! [ ERROR ] !  "), std::string::npos) << r.output;
    const char* const expected[] = {
        "benchtool: protocol    :    [SUCCESS]    uint32_t timeSlot_durationToNextTimeSlotFromTime_sec_ts( tTime & now )\r",
        "benchtool: tString     :    [SUCCESS]    tString& tString::operator= ( const tString & str ) noexcept\r",
        "benchtool: tString     :    [SUCCESS]    tString tString::getFromEnd( int iCount ) const ;\r",
        "benchtool: tStringList :    [SUCCESS]    void tStringList::tStringList( void );\r",
        "benchtool: tBlob       :    [SUCCESS]    tString tBlob::sha1( void ); //of blob content: 'luVorn_rules'\r",
        "benchtool: tThread     :    [SUCCESS]    bool tThread::running( void ); // ret = false\r",
        "benchtool: tJson       :    [SUCCESS]    tJson tJson::getObjectByPath( tString sPath );\r",
        "benchtool: tTime       :    [SUCCESS]    int8_t tTime::hourOffset( const tTime & oOther );\r",
        // The host's clock is not the bench's to set: said, not claimed.
        ("benchtool: tTime       :    [SKIPPED]    bool tTime::setSystemTime( uint32_t u32SystemTime_sec ); "
         "(-keepClock: the clock is left alone)\r"),
        "benchtool: tImage::QR  :    [SUCCESS]    bool tImage::dataMatrix( int x_, int y_, int iSize_, const tString & sContent );\r",
    };
    for (const char* line : expected) EXPECT_TRUE(hasLine(r.output, line)) << line;
    // Checks that share their text are a line each.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(expected[0])), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(expected[2])), 3);
    // The order of the groups is fixed.
    EXPECT_EQ(lines[1].rfind("benchtool: protocol    :", 0), 0u) << lines[1];
    // Each find gives the first line of its group, so comparing the positions checks the group
    // order.
    const size_t string = r.output.find("tString     :"), blob = r.output.find("tBlob       :"),
                 json = r.output.find("tJson       :"), qr = r.output.find("tImage::QR  :");
    EXPECT_LT(string, blob);
    EXPECT_LT(blob, json);
    EXPECT_LT(json, qr);
    // The symbols it drew say what they were given.
    EXPECT_TRUE(scans({"zbarimg", "--raw", "-q", dir.name("qr.png")}, "das ist ein Test"));
    // The unit run's data matrix holds a different text than the -bar run's, so the two runs are
    // told apart.
    EXPECT_TRUE(scans({"dmtxread", dir.name("dm.png")}, "[das]\t[ist]\t[ein]\t[Test]\r\n[id]."));
}

TEST(BenchtoolProgram, UnitRunThatCannotWriteItsFilesReportsTheFailedGroups) {
    TempDir dir;
    // A directory that does not exist makes the file writes fail.
    const auto r = runBenchtool({"-unit", "-dir=" + dir.name("missing"), "-keepClock"});
    // The JSON and the QR group fail: two failed groups.
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_TRUE(hasLine(r.output, "benchtool: tJson       :  ! [ ERROR ] !  tString tJson::getString( const char * cpcStringName ) const;\r"));
    EXPECT_TRUE(hasLine(r.output, "benchtool: tImage::QR  :  ! [ ERROR ] !  bool tImage::qrCode( int x_, int y_, int iSize_, const tString & sContent );\r"));
    EXPECT_TRUE(hasLine(r.output, "benchtool: tString     :    [SUCCESS]    tString& tString::operator= ( const tString & str ) noexcept\r"));
    const auto lines = outputLines(r.output);
    // Each failed group prints this line once, so the count matches the status.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("something went wrong\r")), 2);
    EXPECT_EQ(lines.back(), "ERRORs occured\r");
}

TEST(BenchtoolProgram, BarcodeFilesHoldTheTextForAScanner) {
    TempDir dir;
    // The second -dir is the one used: the files land there, and the unusable first one does not
    // fail the run.
    const auto r = runBenchtool({"-bar", "-dir=/nonexistent", "-dir=" + dir.path()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(scans({"zbarimg", "--raw", "-q", dir.name("qr.png")}, "das ist ein Test"));
    EXPECT_TRUE(scans({"dmtxread", dir.name("dm.png")}, "das ist ein Test"));
}

TEST(BenchtoolProgram, BarcodeIntoMissingDirectoryFails) {
    TempDir dir;
    const auto r = runBenchtool({"-bar", "-dir=" + dir.name("missing")});
    // Unlike the unit run, the barcode run fails with 1 when its directory is missing.
    EXPECT_EQ(r.status, 1) << r.output;
}

TEST(BenchtoolProgram, PngLoadReportsTheSizeAndAMissingFileFails) {
    TempDir dir;
    // The -bar run provides a known 500 by 500 PNG to load.
    ASSERT_EQ(runBenchtool({"-bar", "-dir=" + dir.path()}).status, 0);
    const std::string png = dir.name("qr.png");
    auto r = runBenchtool({"-loadPng=" + png});
    EXPECT_EQ(r.status, 0) << r.output;
    // The PNG module's own lines come between, marked as the bench's.
    EXPECT_EQ(withoutPngLog(r.output), "benchtool 1.3\r\ntest load png (file: '" + png + "')\r\n  png width : 500\r\n  png height: 500\r\n");
    EXPECT_NE(r.output.find("\nbenchtool: png : "), std::string::npos) << r.output;

    // A file that cannot be loaded still prints its size as 0 by 0 but gives a non-zero status.
    r = runBenchtool({"-loadPng=" + dir.name("none.png")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(hasLine(r.output, "  png width : 0\r"));
    EXPECT_TRUE(hasLine(r.output, "  png height: 0\r"));
}

TEST(BenchtoolProgram, PngLoadThenRamTestRunInThatOrderAndEnd) {
    TempDir dir;
    ASSERT_EQ(runBenchtool({"-bar", "-dir=" + dir.path()}).status, 0);
    // Without -passes the ram test runs until stopped; -passes=2 makes it end, so both tests
    // finish in one run.
    const auto r = runBenchtool({"-loadPng=" + dir.name("qr.png"), "-ram", "-size=1048576", "-passes=2",
                                 "-log=" + dir.name("ramErr.log")});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto lines = outputLines(withoutPngLog(r.output));
    const std::vector<std::string> expected = {
        "benchtool 1.3\r",
        "test load png (file: '" + dir.name("qr.png") + "')\r",
        "  png width : 500\r",
        "  png height: 500\r",
        "benchtool 1.3 - ram test\r",
        "RamTest: allocate ram\r",
        "RamTest: allocated ram (1048576 bytes, blk size 65536)\r",
        "RamTest: start\r",
        // 2 passes over 262144 words.
        "RamTest: error rate : 0 / 524288\r",
    };
    // The exact list also proves the order, the PNG load before the ram test, and that nothing
    // follows the rate line; 1048576 bytes as 262144 words is 4 bytes a word.
    EXPECT_EQ(lines, expected);
}

// As the bench runs it: on until stopped, the error rate after 10 s and
// then every 20 s.
TEST(BenchtoolProgram, RamTestRunsUntilStoppedTellingTheErrorRate) {
    TempDir dir;
    // Without -passes the ram test does not end by itself, so it is started as a process that can
    // be signalled.
    e2e::OvraProcess bench({"-ram", "-size=1048576", "-log=" + dir.name("ramErr.log")}, {}, dir.name("out.txt"),
                           "benchtool");
    ASSERT_TRUE(bench.started());
    const auto rateLines = [&] {
        const auto lines = outputLines(bench.output());
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("RamTest: error rate : 0 / ", 0) == 0; });
    };
    // Polls every 50 ms for up to 2400 rounds, 120 s, which is room for the first rate line at 10
    // s and the second at 30 s.
    for (int i = 0; i < 2400 && rateLines() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(rateLines(), 2) << bench.output();
    // A zero wait returns -1 while the process still runs, so two rate lines did not mean the run
    // had ended.
    EXPECT_EQ(bench.waitForExit(0), -1) << "still running";
    bench.signal(SIGTERM);
    const int status = bench.waitForExit(60000);
    // Unlike the eeprom run, which exits with 128 plus the signal, the ram run is ended by SIGTERM
    // itself.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST(BenchtoolProgram, RamTestRefusesSizesItCannotTest) {
    // A size that is not a number, 6, zero and a negative size each end the run with status 1.
    for (const char* size : {"-size=abc", "-size=6", "-size=0", "-size=-4"}) {
        const auto r = runBenchtool({"-ram", size, "-passes=1"});
        EXPECT_EQ(r.status, 1) << size << "\n" << r.output;
    }
}

} // namespace
