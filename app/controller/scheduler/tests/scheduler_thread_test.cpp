// The scheduler's check by operation mode: the slideshow, the outside
// rendering engine with MOT files (a real fixture script through the
// command runner) and its time-out, and the state names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

#include "core/tParam.h"
#include "kt/clock.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "scheduler/pk_scheduler.h"
#include "testsupport/temp_dir.h"

namespace {

// One call of the step callback as the scheduler made it: the step, the logical display, whether
// to queue when busy and the update source, all checked by the slideshow test.
struct Step {
    int8_t step;
    uint16_t logicalDisplay;
    bool queueWhenBusy;
    teUpdateSource source;
};
// One picture handed to showImageToDisplay, with its display and source; the render tests compare
// the file against paths in the render folder.
struct ThreadShown {
    tString file;
    uint16_t logicalDisplay;
    teUpdateSource source;
};

// What the callbacks saw; the render thread journals, the rest runs on
// the test's thread.
std::mutex g_lock;
// Each vector collects what one callback saw; SetUp clears them all because these globals outlive
// every test.
std::vector<Step> g_steps;
std::vector<ThreadShown> g_threadShown;
// Only this vector is filled from the render thread, so it is written and read under g_lock.
std::vector<tString> g_journal;
std::vector<tString> g_converted;
// Returned by opMode on each call, so a test switches the mode between two checks just by setting
// it.
tePkDeviceOperationMode g_mode = PK_OPMODE_NORMAL;
// Copied out by getDab and read by renderTimeout and outputFile on each call, so a change to the
// timeout takes effect at the scheduler's next read.
tDabConfig g_dab;
// Returned as the render interval; 0 in SetUp, and the DPI test without an interval expects no
// planned render time.
int64_t g_interval = 0;

// Records the call and moves the index by the step, e.g. index 0 and step 1 give 1, which the
// slideshow test sees as "slideshow_1".
bool step(short& index, int8_t s, uint16_t ld, bool queue, teUpdateSource source) {
    g_steps.push_back({s, ld, queue, source});
    index = static_cast<short>(index + s);
    return true;
}
tePkDeviceOperationMode opMode() { return g_mode; }
// With 10 here the slideshow test sees no step after 9000 ms and the next step at 10 000 ms.
uint16_t slideshowInterval() { return 10; }
// The rendered picture is expected on this display, 3.
uint16_t defaultDisplay() { return 3; }
uint16_t displayCount() { return 4; }
// Only the slideshow frame answers 2, which is why the slideshow step goes to logical display 2.
int slideshowFrame(teCfgVlaueInt index) { return index == CFG_INT_SLIDESHOW_FRAME ? 2 : 0; }
// Only names ending in ".png" count as pictures.
bool supported(const tString& name) { return name.endsWith(".png"); }
tString currentImage(uint16_t) { return "shown-before.png"; }
uint16_t renderTimeout() { return g_dab.timeout; }
int64_t renderInterval() { return g_interval; }
// The render folder's complete path plus "out.txt", the file the answer script writes.
tString outputFile() { return g_dab.directory.completePath() + g_dab.outFile; }
bool getDab(tDabConfig* out) {
    *out = g_dab;
    return true;
}
// Records the path and answers false; the render tests still expect the picture in g_threadShown.
bool convert(const tString& path) {
    g_converted.push_back(path);
    return false;
}
// Records file, display and source; the four flags and the last text are ignored.
bool show(const tString& file, uint16_t ld, bool, bool, bool, bool, teUpdateSource source, const tString&) {
    g_threadShown.push_back({file, ld, source});
    return true;
}
// Takes g_lock because the render thread calls this while the test polls g_journal.
void journal(const tString& text, uint16_t, uint8_t, tStringList*, const tString&) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_journal.push_back(text);
}

// Each test gets a fresh temporary folder with work and render subfolders, a manual clock, and
// callbacks that all point at the globals above.
class SchedulerThread : public ::testing::Test {
protected:
    // dir_ is declared before work_ and render_, so it already exists when these two folders are
    // made.
    SchedulerThread() : work_(dir_.dir("work")), render_(dir_.dir("render")) {}

    void SetUp() override {
        // The schedule test takes now % 86400 as the time of day, which matches the scheduler's
        // day time only in UTC.
        ASSERT_TRUE(tTime::setTimezone("UTC"));
        g_steps.clear();
        g_threadShown.clear();
        g_journal.clear();
        g_converted.clear();
        g_mode = PK_OPMODE_NORMAL;
        g_interval = 0;
        g_dab = tDabConfig();
        // The script path points into the temporary folder; the file exists only after script() or
        // answer() has written it.
        g_dab.script = dir_.name("render.sh");
        g_dab.directory = render_;
        g_dab.outFile = "out.txt";
        g_dab.timeout = 20;
        methods_.showImageToDisplay = &show;
        methods_.getDabConfig = &getDab;
        methods_.get_globalInt = &slideshowFrame;
        methods_.events_addEvent_ = &journal;
        callbacks_.showImageByIndexNotCurrent = &step;
        callbacks_.opMode = &opMode;
        callbacks_.slideshowInterval = &slideshowInterval;
        callbacks_.dab_renderEngineTimeout = &renderTimeout;
        callbacks_.dab_renderEngineIntervall_sec = &renderInterval;
        callbacks_.dab_renderEngineOutputFileWithPath = &outputFile;
        callbacks_.addAndConvertFile = &convert;
        callbacks_.getCurrentImageForLogDisp = &currentImage;
        callbacks_.getDefaultLogicalDisplay = &defaultDisplay;
        callbacks_.logicalDisplayCount_ts = &displayCount;
        callbacks_.img_isSupported = &supported;
    }

    // The rendering engine: notes its arguments, then answers with the
    // prepared output.
    void script(const std::string& body) {
        // The script first writes each argument followed by "|" into render/args.txt, e.g. one
        // argument "/w/temp/a.mot" gives "/w/temp/a.mot|"; a name the shell split would show as
        // several pieces.
        const std::string path = dir_.file("render.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > " + render_ +
                                                            "/args.txt\n" + body + "\n");
        // Without the execute bit the command runner could not start the script.
        ASSERT_EQ(0, ::chmod(path.c_str(), 0755));
    }
    void answer(const std::string& output) {
        // The script copies answer.txt to render/out.txt; answer.txt is written after the script,
        // which is fine because it is read only when the script runs.
        script("cp " + dir_.name("answer.txt") + " " + render_ + "/out.txt");
        dir_.file("answer.txt", output);
    }

    // methods_ goes in by pointer, so the fixture member has to outlive the scheduler; each test's
    // scheduler is local and ends first.
    std::unique_ptr<pk_scheduler> make() { return std::make_unique<pk_scheduler>(work_, callbacks_, &methods_); }

    // Checks until the render has ended (real time: the script runs).
    static bool renderEnds(pk_scheduler& s) {
        // At most 1000 checks 20 ms apart, about 20 s of real time, because the script runs
        // outside the manual clock.
        for (int i = 0; i < 1000; ++i) {
            s.checkSchedule();
            if (s.state() == "idle") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Checks until a render has started: the thread of a killed script
    // may still be ending.
    static bool renderStarts(pk_scheduler& s) {
        for (int i = 0; i < 1000; ++i) {
            s.checkSchedule();
            if (s.state() == "rendering") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Copies exactly size() bytes, with no terminator.
    static tBlob blob(const std::string& text) {
        tBlob b;
        b.setBlob(text.data(), text.size());
        return b;
    }

    // The scheduler's times follow advanceMs here rather than the wall clock.
    kt::ScopedManualClock clock_;
    testsupport::TempDir dir_;
    std::string work_, render_;
    tstPkGeneralMethods methods_;
    pk_scheduler::tCallbacks callbacks_;
};

// 7 lies outside the states, so it gives "invalid"; for the slideshow the second argument becomes
// the name's suffix.
TEST(SchedulerStateNames, EveryStateHasItsName) {
    EXPECT_EQ(pk_scheduler::stateName(pk_scheduler::SCHD_IDLE, 4), "idle");
    EXPECT_EQ(pk_scheduler::stateName(pk_scheduler::SCHD_RENDERING, 4), "rendering");
    EXPECT_EQ(pk_scheduler::stateName(pk_scheduler::SCHD_SLIDESHOW, 4), "slideshow_4");
    EXPECT_EQ(pk_scheduler::stateName(7, 4), "invalid");
}

// The first check steps at once; after 9000 ms nothing more, after 10 000 ms the second step;
// resetting the index shows as "slideshow_0", and the normal mode returns to idle.
TEST_F(SchedulerThread, TheSlideshowStepsOnceEachIntervalAndEndsWithItsMode) {
    auto s = make();
    g_mode = PK_OPMODE_SLIDESHOW;
    s->checkSchedule();
    ASSERT_EQ(g_steps.size(), 1u);
    EXPECT_EQ(g_steps[0].step, 1);
    EXPECT_EQ(g_steps[0].logicalDisplay, 2);  // the configured slideshow frame
    EXPECT_FALSE(g_steps[0].queueWhenBusy);
    EXPECT_EQ(g_steps[0].source, UPD_SRC_SLIDESHOW);
    EXPECT_EQ(s->state(), "slideshow_1");

    clock_->advanceMs(9000);
    s->checkSchedule();
    EXPECT_EQ(g_steps.size(), 1u);
    clock_->advanceMs(1000);
    s->checkSchedule();
    EXPECT_EQ(g_steps.size(), 2u);
    EXPECT_EQ(s->state(), "slideshow_2");

    s->resetSlideshowIndex();
    EXPECT_EQ(s->state(), "slideshow_0");
    g_mode = PK_OPMODE_NORMAL;
    s->checkSchedule();
    EXPECT_EQ(s->state(), "idle");
}

// With no interval callback the scheduler never steps and stays idle on every check.
TEST_F(SchedulerThread, WithoutTheIntervalCallbackTheSlideshowFallsBackToIdle) {
    callbacks_.slideshowInterval = nullptr;
    auto s = make();
    g_mode = PK_OPMODE_SLIDESHOW;
    for (int i = 0; i < 3; ++i) {
        s->checkSchedule();
        EXPECT_EQ(s->state(), "idle");
    }
    EXPECT_TRUE(g_steps.empty());
}

// The answer maps one time to rendered.png; after the render the temporary copy and out.txt are
// gone, and the picture is converted and shown on display 3 as the render engine's.
TEST_F(SchedulerThread, AMotFileIsRenderedAsTheScriptsOneArgumentAndItsPictureShown) {
    dir_.file("render/rendered.png", "png");
    answer("# rendered\nanzeige.2026.01.01-12:00:00=rendered.png\n");
    g_mode = PK_OPMODE_DYNAMIC;
    auto s = make();
    // A name that a shell would run: as one argument it stays a name.
    const tString name = "news $(touch pwned);x.mot";
    const tBlob data = blob("mot data");
    s->newDabFile(&data, name);
    s->checkSchedule();
    EXPECT_EQ(s->state(), "rendering");
    ASSERT_TRUE(renderEnds(*s));

    tString args;
    ASSERT_TRUE(args.loadFromFile((render_ + "/args.txt").c_str()));
    // Exactly one "|" after the full temporary path means the script got the name as a single
    // argument.
    EXPECT_EQ(args, work_ + "/temp/" + name + "|");
    EXPECT_FALSE(tFileInfo::exists(dir_.name("pwned").c_str()));
    EXPECT_FALSE(tFileInfo::exists((render_ + "/pwned").c_str()));
    // The rendered MOT file and the output file are gone.
    EXPECT_TRUE(tFileInfo::getFileList((work_ + "/temp").c_str(), false).empty());
    EXPECT_FALSE(tFileInfo::exists((render_ + "/out.txt").c_str()));
    ASSERT_EQ(g_converted.size(), 1u);
    EXPECT_EQ(g_converted[0], render_ + "/rendered.png");
    ASSERT_EQ(g_threadShown.size(), 1u);
    EXPECT_EQ(g_threadShown[0].file, render_ + "/rendered.png");
    EXPECT_EQ(g_threadShown[0].logicalDisplay, 3);
    EXPECT_EQ(g_threadShown[0].source, UPD_SRC_RENDER_ENGINE);
}

TEST_F(SchedulerThread, HostileNamesOfTheBroadcastAndTheScriptAreRefused) {
    g_mode = PK_OPMODE_DYNAMIC;
    auto s = make();
    const tBlob data = blob("x");
    // Names with a slash, the dot entries, a newline and an absolute path each leave the scheduler
    // idle and the temporary folder empty.
    for (const char* name : {"../cfg.xml", "a/b.mot", ".", "..", "bad\nname", "/etc/passwd"}) {
        s->newDabFile(&data, name);
        s->checkSchedule();
        EXPECT_EQ(s->state(), "idle") << name;
    }
    EXPECT_TRUE(tFileInfo::getFileList((work_ + "/temp").c_str(), false).empty());
    // No cfg.xml beside the work folder shows that "../" was not followed out of the temporary
    // folder.
    EXPECT_FALSE(tFileInfo::exists((dir_.path() + "/cfg.xml").c_str()));

    // An output naming a picture outside the render folder shows nothing.
    dir_.file("outside.png", "png");
    answer("anzeige.2026.01.01-12:00:00=../outside.png\n");
    s->newDabFile(&data, "ok.mot");
    s->checkSchedule();
    ASSERT_EQ(s->state(), "rendering");
    ASSERT_TRUE(renderEnds(*s));
    EXPECT_TRUE(g_converted.empty());
    EXPECT_TRUE(g_threadShown.empty());
}

// dabTest renders a copy in work/temp: the copy is removed afterwards while the test file keeps
// its content.
TEST_F(SchedulerThread, TheDabTestRendersACopyAndKeepsTheTestFile) {
    answer("# nothing to show\n");
    g_mode = PK_OPMODE_DPI;
    auto s = make();
    const std::string test = dir_.file("work/test.mot", "test data");
    s->dabTest(test);
    s->checkSchedule();
    ASSERT_EQ(s->state(), "rendering");
    ASSERT_TRUE(renderEnds(*s));
    tString args;
    ASSERT_TRUE(args.loadFromFile((render_ + "/args.txt").c_str()));
    EXPECT_EQ(args, work_ + "/temp/test.mot|");
    tString kept;
    ASSERT_TRUE(kept.loadFromFile(test.c_str()));
    EXPECT_EQ(kept, "test data");
    EXPECT_TRUE(tFileInfo::getFileList((work_ + "/temp").c_str(), false).empty());

    // A missing file, a directory or no file at all start nothing.
    for (const std::string& file : {dir_.name("work/missing.mot"), work_, std::string()}) {
        s->dabTest(file);
        s->checkSchedule();
        EXPECT_EQ(s->state(), "idle") << file;
    }
}

// No check is run: the files are dropped at the newDabFile call itself, in mode 0 and when the
// script is missing.
TEST_F(SchedulerThread, MotFilesAreDroppedWithoutScriptOrOutsideTheRenderModes) {
    auto s = make();
    const tBlob data = blob("x");
    s->newDabFile(&data, "normal-mode.mot");  // mode 0
    g_mode = PK_OPMODE_DPI;
    g_dab.script = dir_.name("missing.sh");
    s->newDabFile(&data, "no-script.mot");
    EXPECT_TRUE(tFileInfo::getFileList((work_ + "/temp").c_str(), false).empty());
}

// With a 1 s time-out on the manual clock, 1500 ms later one check ends the render and removes its
// copy; the kill is journalled by the render thread, hence the polling under g_lock.
TEST_F(SchedulerThread, AHangingScriptIsKilledAtTheTimeOutJournalledAndTheNextRenderRuns) {
    script("sleep 30");
    g_dab.timeout = 1;
    g_mode = PK_OPMODE_DYNAMIC;
    auto s = make();
    const tBlob data = blob("x");
    s->newDabFile(&data, "first.mot");
    s->checkSchedule();
    ASSERT_EQ(s->state(), "rendering");
    clock_->advanceMs(1500);
    s->checkSchedule();
    EXPECT_EQ(s->state(), "idle");
    EXPECT_FALSE(tFileInfo::exists((work_ + "/temp/first.mot").c_str()));

    bool journalled = false;
    for (int i = 0; i < 1000 && !journalled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> guard(g_lock);
        journalled = !g_journal.empty();
    }
    ASSERT_TRUE(journalled);
    EXPECT_EQ(g_journal[0], "rendering script killed after time-out");

    dir_.file("render/next.png", "png");
    answer("anzeige.2026.01.01-12:00:00=next.png\n");
    // The time-out goes back to 20 s before the second file, so the script that now answers at
    // once is not killed.
    g_dab.timeout = 20;
    s->newDabFile(&data, "second.mot");
    ASSERT_TRUE(renderStarts(*s));
    ASSERT_TRUE(renderEnds(*s));
    ASSERT_EQ(g_threadShown.size(), 1u);
    EXPECT_EQ(g_threadShown[0].file, render_ + "/next.png");
}

// With a 3600 s interval, a request 600 s ahead is planned at 900 s; a request 3400 s ahead and
// one 60 s in the past both give the interval.
TEST_F(SchedulerThread, TheScriptsNextTimeIsTakenOnlyWhenEarlierThanTheInterval) {
    g_mode = PK_OPMODE_DPI;
    g_interval = 3600;
    struct Case {
        int64_t requested;  // from now
        int64_t expected;   // from now
    } cases[] = {{600, 900}, {3400, 3600}, {-60, 3600}};
    for (const Case& c : cases) {
        // A new scheduler for each case; the clock keeps running across cases, so every time is
        // taken relative to the case's own start.
        auto s = make();
        s->checkSchedule();  // the first check plans the render by interval
        const int64_t start = tTime::nowUncritical();
        EXPECT_EQ(s->nextRenderTime(), start + 3600);
        // 3601 s passes the first planned time, so the next check starts a render.
        clock_->advanceMs(3601 * 1000);
        const int64_t now = tTime::nowUncritical();
        // "again" has no ".png" ending, and no picture is expected to be shown.
        answer("anzeige." + tTime(now + c.requested).format("%Y.%m.%d-%H:%M:%S") + "=again\n");
        s->checkSchedule();
        ASSERT_EQ(s->state(), "rendering");
        ASSERT_TRUE(renderEnds(*s));
        EXPECT_EQ(s->nextRenderTime(), now + c.expected) << c.requested;
        EXPECT_TRUE(g_threadShown.empty());
    }
}

// With g_interval 0 nothing is planned (INT64_MAX), and even a day later the check stays idle.
TEST_F(SchedulerThread, WithoutAnIntervalTheDpiModeRendersOnlyForMotFiles) {
    g_mode = PK_OPMODE_DPI;
    auto s = make();
    s->checkSchedule();
    EXPECT_EQ(s->nextRenderTime(), INT64_MAX);
    clock_->advanceMs(86400 * 1000);
    s->checkSchedule();
    EXPECT_EQ(s->state(), "idle");
}

TEST_F(SchedulerThread, AScheduleChangeIsCheckedAtOnceInTheNormalMode) {
    methods_.getCurrentSchedule = []() { return tString("plan.txt"); };
    const int64_t now = tTime::nowUncritical();
    // E.g. now = 90 061 gives 3661, i.e. 01:01:01, so the daily entry is due at this very second.
    const int64_t dayTime = now % 86400;
    // The plan carries CRLF line endings; the entry is for logical display 1, daily at dayTime,
    // showing due.png.
    dir_.file("work/plan.txt", "\r\nanzeige.ld:1;mode:dayly," + std::to_string(dayTime) + "=due.png\r\n");
    auto s = make();
    // The plan is loaded before the first check so that this check already finds the entry due.
    s->localSchedules().load_ts();
    s->checkSchedule();
    ASSERT_EQ(g_threadShown.size(), 1u);
    EXPECT_EQ(g_threadShown[0].file, "due.png");
    EXPECT_EQ(g_threadShown[0].source, UPD_SRC_LOCAL_SCHEDULE);
    EXPECT_EQ(s->nextScheduledImageUpdateTime(), now);
}

} // namespace
