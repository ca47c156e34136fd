// The global log: the uninitialised path, the rotating file families, the
// web console and the measurement record.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>
#include <sys/time.h>

#include "core/dfi_ovra_log.h"
#include "core/log_files.h"
#include "core/pk_log.h"
#include "json/tJson.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::TempDir;

// Returns the whole file as one string, so tests can compare exact contents with their CRLF line
// ends.
std::string read(const std::string& path) {
    tString text;
    text.loadFromFile(path.c_str());
    return text;
}

// Sets both access and modification time to the given second. The ASSERT inside this void helper
// only leaves the helper, not the calling test.
void setChangeTime(const std::string& path, time_t seconds) {
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// The format attribute lets the compiler check arguments against a format only known at run time.
// The va_list is forwarded to pk_log::log, the entry point that takes one.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    pk_log::log(format, args);
    va_end(args);
}

// Each test gets a manual clock, so stamps are predictable, and its own directory. The destructor
// uninstalls the log so the next test starts with none.
class LogTest : public testing::Test {
protected:
    ~LogTest() override { dfi_ovra_log_init(nullptr); }
    kt::ScopedManualClock clock;
    TempDir dir;
};

// Clears any log a previous test left installed, so this line takes the uninitialised path:
// straight to stdout, prefixed, with CRLF.
TEST(DfiOvraLog, BeforeTheLogExistsLinesGoToStandardOutputWithAMarker) {
    dfi_ovra_log_init(nullptr);
    testing::internal::CaptureStdout();
    dfi_ovra_log("x=%d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "log uninitialized: x=5\r\n");
}

// Only a file name that is the prefix, then 1 to 3 digits with no leading zero, sign or space,
// then .log gives a number. A directory part before it is allowed. 255 is accepted and 1000 is
// not. Everything else gives -1.
TEST(LogFileNumber, OnlyPlainDecimalNumbersCount) {
    struct Case {
        const char* prefix;
        const char* name;
        int number;
    } cases[] = {
        {"app_log_", "app_log_3.log", 3},    {"app_log_", "/w/app_log_12.log", 12}, {"log_", "log_255.log", 255},
        {"app_log_", "app_log_x.log", -1},   {"app_log_", "app_log_.log", -1},      {"app_log_", "app_log_01.log", -1},
        {"app_log_", "app_log_-2.log", -1},  {"app_log_", "app_log_ 2.log", -1},    {"log_", "app_log_2.log", -1},
        {"app_log_", "app_log_2.txt", -1},   {"app_log_", "app_log_1000.log", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(tLogFiles::getLogFileNumber(c.prefix, c.name), c.number) << c.name;
}

// In an empty directory each family starts at file 1: TEXT uses app_log_, MEASUREMENT uses log_. A
// null family yields an empty path. The arguments are the current file (none), a size limit of 100
// and a count of 12.
TEST_F(LogTest, FirstLineOfEachFamilyGoesToFileOne) {
    tLogFiles files(dir.path());
    EXPECT_EQ(files.getLogFile(tLogFiles::TEXT, "", 100, 12), dir.name("app_log_1.log"));
    EXPECT_EQ(files.getLogFile(tLogFiles::MEASUREMENT, "", 100, 12), dir.name("log_1.log"));
    EXPECT_EQ(files.getLogFile(nullptr, "", 100, 12), "");
}

// Files 1 to 3 get times 1001 to 1003, then file 2 is moved to 5000. With no current file, the
// most recent time wins over the highest number.
TEST_F(LogTest, AfterARestartTheFamilyContinuesInItsNewestFile) {
    for (int n = 1; n <= 3; ++n) setChangeTime(dir.file("app_log_" + std::to_string(n) + ".log", "x"), 1000 + n);
    setChangeTime(dir.name("app_log_2.log"), 5000);
    tLogFiles files(dir.path());
    EXPECT_EQ(files.getLogFile(tLogFiles::TEXT, "", 100, 12), dir.name("app_log_2.log"));
}

// Limit 10 bytes, count 3. Size 9 or 0 keeps file 1. Size 10 moves on to 2, and file 3 at 11 wraps
// to 1. In both moves the target is deleted so it starts empty. A current number above the count
// restarts at 1 without deleting it.
TEST_F(LogTest, AFullFileRotatesToTheNextNumberWhichIsEmptiedFirst) {
    tLogFiles files(dir.path());
    struct Case {
        const char* current;
        size_t size;
        const char* expected;
        bool emptied;
    } cases[] = {
        {"app_log_1.log", 9, "app_log_1.log", false},    // below the limit
        {"app_log_1.log", 0, "app_log_1.log", false},    // an empty file takes the line
        {"app_log_1.log", 10, "app_log_2.log", true},    // at the limit
        {"app_log_3.log", 11, "app_log_1.log", true},    // after the last number comes the first
        {"app_log_7.log", 0, "app_log_1.log", false},    // the current file is beyond the count
    };
    for (const Case& c : cases) {
        // Refills all three files each round, so a deletion in one case cannot decide the next.
        for (int n = 1; n <= 3; ++n) dir.file("app_log_" + std::to_string(n) + ".log", "old");
        dir.file(c.current, std::string(c.size, 'a'));
        EXPECT_EQ(files.getLogFile(tLogFiles::TEXT, c.current, 10, 3), dir.name(c.expected)) << c.current;
        if (c.emptied) {
            EXPECT_FALSE(tFileInfo::exists(dir.name(c.expected).c_str()));
        }
    }
    // An absolute path to a file that no longer exists starts again at file 1.
    EXPECT_EQ(files.getLogFile(tLogFiles::TEXT, dir.name("app_log_9.log"), 10, 12), dir.name("app_log_1.log"))
        << "a current file that is gone";
    dir.file("app_log_1.log", "a");
    EXPECT_EQ(files.getLogFile(tLogFiles::TEXT, "app_log_1.log", 10, 0), dir.name("app_log_1.log"))
        << "a count of 0 keeps one file";
    EXPECT_TRUE(tFileInfo::exists(dir.name("app_log_1.log").c_str()));
}

// With count 12, TEXT-family .log files whose number is unparsable or outside 1 to 12 are deleted.
// The other family's files and names not ending in .log stay, and only valid names are returned.
TEST_F(LogTest, StrayFilesOfTheFamilyAreDeletedOthersKept) {
    for (const char* name : {"app_log_x.log", "app_log_13.log", "app_log_0.log", "app_log_01.log", "app_log_2.log",
                             "log_2.log", "log_13.log", "app_log_note.txt"})
        dir.file(name, "x");
    tLogFiles files(dir.path());
    const tStringList present = files.getPresentLogFilesAndRemoveInvalidLogFiles(tLogFiles::TEXT, 12);
    EXPECT_EQ(present, tStringList({"app_log_2.log"}));
    for (const char* gone : {"app_log_x.log", "app_log_13.log", "app_log_0.log", "app_log_01.log"})
        EXPECT_FALSE(tFileInfo::exists(dir.name(gone).c_str())) << gone;
    for (const char* kept : {"app_log_2.log", "log_2.log", "log_13.log", "app_log_note.txt"})
        EXPECT_TRUE(tFileInfo::exists(dir.name(kept).c_str())) << kept;
}

// The stamp is 24 characters followed by " - ". The file copy drops the ANSI colour sequences
// while stdout keeps them.
TEST_F(LogTest, LinesAreStampedPrintedAndAppended) {
    pk_log log(dir.path(), nullptr, nullptr);
    testing::internal::CaptureStdout();
    dfi_ovra_log("prxy: %s \x1b[30;43mhigh\x1b[0m", "one");
    dfi_ovra_log("prxy: two");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string file = read(dir.name("app_log_1.log"));
    const std::string stamp = tTime(clock->wallSeconds()).format("%a %b %e %H:%M:%S %Y");
    ASSERT_EQ(stamp.size(), 24u);
    EXPECT_EQ(file, stamp + " - prxy: one high\r\n" + stamp + " - prxy: two\r\n");
    EXPECT_EQ(out, stamp + " - prxy: one \x1b[30;43mhigh\x1b[0m\r\n" + stamp + " - prxy: two\r\n");
}

TEST_F(LogTest, ALongMessageIsCutAtTheBuffer) {
    pk_log log(dir.path(), nullptr, nullptr);
    const std::string longText(5000, 'z');
    testing::internal::CaptureStdout();
    dfi_ovra_log("%s", longText.c_str());
    testing::internal::GetCapturedStdout();
    const std::string file = read(dir.name("app_log_1.log"));
    // The stamp (24), the separator (3), at most MESSAGE_BUFFER minus one message characters (room
    // for the terminator) and CRLF (2): the 5000 characters are cut, not wrapped onto further
    // lines.
    EXPECT_EQ(file.size(), 24 + 3 + (pk_log::MESSAGE_BUFFER - 1) + 2);
    EXPECT_EQ(file.substr(file.size() - 3), "z\r\n");
}

// With sysLog off, the line still reaches stdout and the web console, but no file is created.
TEST_F(LogTest, WithoutSysLogNoTextFileChanges) {
    pk_log log(dir.path(), nullptr, nullptr);
    tLogConfig config;
    config.sysLog = false;
    log.updateLogConfig(config);
    pk_log::getWebLog();
    testing::internal::CaptureStdout();
    dfi_ovra_log("evt : kept elsewhere");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("evt : kept elsewhere"), std::string::npos);
    EXPECT_TRUE(tFileInfo::getFileList(dir.path().c_str(), false).empty());
    EXPECT_NE(pk_log::getWebLog().find("evt : kept elsewhere"), std::string::npos);
}

TEST_F(LogTest, TheLogFollowsTheConfiguredSizeAndCount) {
    pk_log log(dir.path(), nullptr, nullptr);
    tLogConfig config;
    config.fileSize = 10;
    config.fileCount = 2;
    log.updateLogConfig(config);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) logLine("line %d", i);
    testing::internal::GetCapturedStdout();
    // Each line is longer than the limit: one line per file, the third back in file 1.
    EXPECT_NE(read(dir.name("app_log_1.log")).find("line 2"), std::string::npos);
    EXPECT_EQ(read(dir.name("app_log_1.log")).find("line 0"), std::string::npos);
    EXPECT_NE(read(dir.name("app_log_2.log")).find("line 1"), std::string::npos);
}

// The console collects only after getWebLog has been called, and stops once 20 seconds of manual
// clock pass without another call.
TEST_F(LogTest, WebConsoleCollectsForTwentySecondsAfterALook) {
    pk_log log(dir.path(), nullptr, nullptr);
    testing::internal::CaptureStdout();
    dfi_ovra_log("before any look");
    EXPECT_EQ(pk_log::getWebLog(), "") << "the console starts disarmed";
    dfi_ovra_log("say \"hi\"");
    const tString collected = pk_log::getWebLog();
    // The double quote becomes U+00B4 (bytes c2 b4), and each line ends in the __nl__ marker.
    EXPECT_NE(collected.find(" - say \xc2\xb4hi\xc2\xb4__nl__"), std::string::npos) << collected;
    // Exactly six characters follow the last marker's start, so the text ends with one __nl__ and
    // nothing else.
    EXPECT_EQ(collected.size() - collected.rfind("__nl__"), 6u);
    clock->advanceMs(20000);
    dfi_ovra_log("too late");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pk_log::getWebLog(), "");
}

// A 201-character message plus stamp (24), separator (3) and marker (6) gives 234. Three lines
// give 702, and "mid" adds 36 for 738, still under 768, so all are kept.
TEST_F(LogTest, WebConsoleRestartsWhenOver768Characters) {
    pk_log log(dir.path(), nullptr, nullptr);
    pk_log::getWebLog();
    testing::internal::CaptureStdout();
    const std::string chunk(200, 'c');  // a line of 234 characters in the console
    for (int i = 0; i < 3; ++i) logLine("%d%s", i, chunk.c_str());
    logLine("mid");
    const tString below = pk_log::getWebLog();
    EXPECT_NE(below.find("0ccc"), std::string::npos) << "702 characters are kept";
    EXPECT_NE(below.find("mid"), std::string::npos);

    for (int i = 0; i < 4; ++i) logLine("%d%s", i, chunk.c_str());
    logLine("last");
    testing::internal::GetCapturedStdout();
    const std::string stamp = tTime(clock->wallSeconds()).format("%a %b %e %H:%M:%S %Y");
    EXPECT_EQ(pk_log::getWebLog(), stamp + " - last__nl__") << "936 characters are emptied before the next line";
}

// The console shows the text as text (the JSON answer carries it escaped):
// markup characters reach it as they were logged.
TEST(WebLogText, LineBreaksMarkedQuotesAndControlCharactersReplaced) {
    // CR, LF and CRLF each become one marker, and double quotes become U+00B4. Tab, 0x01 and 0x7f
    // become spaces. Backslashes, markup and UTF-8 pass through unchanged.
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"a\r\nb\rc\nd", "a__nl__b__nl__c__nl__d"},
        {"say \"x\"", "say \xc2\xb4x\xc2\xb4"},
        {"C:\\dir", "C:\\dir"},
        {"start --> idle <x> & 'y'", "start --> idle <x> & 'y'"},
        {"tab\there\x01\x7f", "tab here  "},
        {"\xc3\xa4 stays", "\xc3\xa4 stays"},
    };
    for (const Case& c : cases) EXPECT_EQ(pk_log::webLogText(c.line), c.shown) << c.line;
}

// Four writers log 50 lines each while a fifth thread repeatedly swaps the config and reads the
// console. Exactly 200 lines, each ending " end", show no line was split or interleaved. This
// relies on the default config keeping all of them in file 1.
TEST_F(LogTest, LinesOfManyThreadsArriveWhole) {
    pk_log log(dir.path(), nullptr, nullptr);
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) logLine("thread %d line %d end", t, i);
        });
    threads.emplace_back([&log] {
        for (int i = 0; i < 50; ++i) {
            log.updateLogConfig(tLogConfig());
            pk_log::getWebLog();
        }
    });
    for (std::thread& th : threads) th.join();
    testing::internal::GetCapturedStdout();
    tStringList lines;
    lines.separateString(read(dir.name("app_log_1.log")), "\r\n");
    ASSERT_EQ(lines.size(), 200u);
    for (const tString& line : lines) EXPECT_TRUE(line.endsWith(" end")) << line;
}

TEST_F(LogTest, AfterTheLogIsGoneLinesAreDropped) {
    { pk_log log(dir.path(), nullptr, nullptr); }
    testing::internal::CaptureStdout();
    dfi_ovra_log("dropped");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pk_log::getWebLog(), "");
    EXPECT_TRUE(tFileInfo::getFileList(dir.path().c_str(), false).empty());
}

// Image callback; its result appears as the record's image field.
tString currentImage() { return "stop.png"; }

// These values map to the expected record: 12100 to sV, 21.9 to tD1 21 and -3.7 to tD2 -3
// (truncated toward zero), 1.5 Wh to eE 1500000 (times a million), 2.25 kWh to eH 2250, -4 to lum,
// and the uptimes to tiS and tiA.
void liveState(tSystemState* s) {
    s->voltage1_mV = 12100;
    s->panelTemperature[0] = 21.9;
    s->panelTemperature[1] = -3.7;
    s->energyOwn_Wh = 1.5;
    s->energyHeat_kWh = 2.25;
    s->ambientLight = -4;
    s->upTimeSystem_s = 3600;
    s->upTimeKt_s = 3500;
}

TEST_F(LogTest, MeasurementRecordKeepsItsKeyOrderAndGoesToItsOwnFamily) {
    tstPkGeneralMethods methods;
    methods.getSystemState = &liveState;
    pk_log log(dir.path(), &currentImage, &methods);
    // Value-initialised, so every field not set below is zero, such as the bCh, bChCur and bDcCur
    // values of 0.
    tstOvraLog sample{};
    sample.caseTemperature = -5;
    sample.displayTemperature = 18;
    sample.humidity = 120;  // 7 bits hold more than a percentage
    sample.heating = 1;
    sample.current1_mA = 300;
    sample.power1_mW = 3600;
    sample.current2_mA = 20;
    sample.power2_mW = 240;
    sample.dabSnr = 255;
    sample.dabRssi = 127;
    sample.mobileRssi_dBm = -71;
    sample.deviceSerial = 4711;
    sample.appRam = 20480;
    sample.ramFree_percent = 40;
    sample.cpuLoad_percent = 7;
    log.logEvent(&sample);
    log.logEvent(nullptr);

    const std::string line = read(dir.name("log_1.log"));
    ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one record, one line";
    tJson j;
    ASSERT_TRUE(j.parse(line));
    const std::string expectedTail =
        "\"dId\":\"D4711\",\"tC\":-5,\"hC\":19,\"tD\":18,\"tD1\":21,\"tD2\":-3,\"tD3\":120,\"tD4\":120,"
        "\"h\":true,\"image\":\"stop.png\",\"dC\":300,\"dP\":3600,\"dC2\":20,\"dP2\":240,\"bCh\":0,"
        "\"bChCur\":0,\"bDcCur\":0,\"eE\":1500000,\"eH\":2250,\"sV\":12100,\"dRs\":127,\"dSn\":255,"
        "\"mR\":-71,\"RamA\":20480,\"RamF\":40,\"lC\":7,\"lum\":-4,\"tiS\":3600,\"tiA\":3500}\r\n";
    // The record opens with the dT time string, which the test does not pin, so only the tail is
    // compared exactly. deviceSerial 4711 appears as "D4711", and humidity 120 appears under both
    // tD3 and tD4.
    EXPECT_EQ(line.rfind("{\"dT\":\"", 0), 0u) << line;
    ASSERT_GT(line.size(), expectedTail.size());
    EXPECT_EQ(line.substr(line.size() - expectedTail.size()), expectedTail);
    EXPECT_FALSE(tFileInfo::exists(dir.name("app_log_1.log").c_str())) << "the record is no text line";
}

} // namespace
