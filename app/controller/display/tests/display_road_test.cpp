// The display road on the controller built in the test process: speech
// texts by trigger mode, realtime frames, the update-finished handling with
// its memory guard, and the console canvas.
#include <algorithm>
#include <atomic>

#include "console_canvas.h"
#include "controller_fixture.h"
#include "core/tImageChainList.h"
#include "protocol/pk_messageEvents.h"
#include "tImage.h"

namespace {

using controllertest::ControllerFixture;

// Read on the controller thread.
std::atomic<unsigned> g_memoryPercent{0};
// Set on the test thread and read on the controller thread, hence the atomic.
unsigned memoryReading() { return g_memoryPercent.load(); }

class DisplayRoad : public ControllerFixture {
protected:
    // Removes the hook, so no later test's controller calls this reading function.
    ~DisplayRoad() override { pk_proxy::setMemoryReading(nullptr); }

    void configure(const std::string& sections) {
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <log sysLog=\"1\" envLog=\"0\"/>\n" + sections + "</ovra>\n");
    }
    void image(const std::string& name) {
        tImage picture;
        picture.init(8, 8, 3);
        ASSERT_TRUE(picture.savePng(work_ + "/" + name));
    }
    // Raises the event, then waits until the controller thread is past it.
    void raiseAndWait(tePkEvent code, const tStringList& args) {
        ASSERT_TRUE(pk_proxy::addDeviceEvent(code, args));
        // The controller handles events in order, so once the unique marker appears in the log,
        // the event before it has been handled.
        const std::string marker = "marker " + std::to_string(++markers_);
        ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_LOG_TEXT, tStringList{marker}));
        ASSERT_TRUE(waitForLog(marker));
    }
    void finished(const std::string& file, teUpdateSource source, bool ok = true) {
        raiseAndWait(PK_EVENT_DISPLAY_UPDATE_FINISHED,
                     tStringList{file, ok ? "1" : "0", "0", tString::fromUInt(source), "", "", "0"});
    }
    // Counts every occurrence, searching again one character after each hit.
    size_t count(const std::string& line) const {
        const std::string text = logText();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    // Counts the journal events whose text is exactly text; 0 when the list cannot be read.
    static size_t journalled(const std::string& text) {
        pk_messageEventsRsp list(1);
        if (!pk_proxy::getEventList(&list)) return 0;
        size_t n = 0;
        for (unsigned i = 0; i < list.count(); ++i) {
            pk_messageEvent e;
            if (list.getEvent(e, i) && e.text == text) ++n;
        }
        return n;
    }
    void second() {
        clock_->advanceMs(1000);
        proxy_->poll();
    }
    int markers_ = 0;
};

// Trigger 2 speaks only for slideshow key updates. Trigger 1 speaks for a central schedule update
// of an image with a ttsText, which silent.png lacks. Trigger 0 never speaks.
TEST_F(DisplayRoad, SpeechIsPreparedOnlyWhereTheTriggerModeAsksForIt) {
    struct Case {
        int trigger;
        teUpdateSource source;
        const char* file;
        bool prepared;
    };
    const Case cases[] = {
        {2, UPD_SRC_SLIDESHOW_KEY, "spoken.png", true},   {2, UPD_SRC_CENTRAL_SCHEDULE, "spoken.png", false},
        {1, UPD_SRC_CENTRAL_SCHEDULE, "spoken.png", true}, {1, UPD_SRC_CENTRAL_SCHEDULE, "silent.png", false},
        {0, UPD_SRC_SLIDESHOW_KEY, "spoken.png", false},
    };
    for (const Case& c : cases) {
        proxy_.reset();
        configure("  <tts trigger=\"" + std::to_string(c.trigger) + "\"/>\n");
        image("spoken.png");
        image("silent.png");
        dir_.file("work/fileInfo.xml", "<imageInfo><image name=\"spoken.png\" id=\"1\"/>"
                                       "<image name=\"silent.png\" id=\"2\"/></imageInfo>");
        dir_.file("work/ttsInfo.xml",
                  "<imageInfo><image name=\"spoken.png\" id=\"1\" ttsText=\"next bus\"/></imageInfo>");
        start();
        // Counted as a difference, so lines from earlier cases do not count.
        const size_t before = count("prxy: tts output scheduled after image update");
        pk_proxy::showImageToDisplay(work_ + "/" + c.file, 0, true, false, false, false, c.source, tString());
        EXPECT_EQ(c.prepared ? before + 1 : before, count("prxy: tts output scheduled after image update"))
            << "trigger " << c.trigger << " source " << c.source << " " << c.file;
    }
}

TEST_F(DisplayRoad, EmptyNamesQueueNothing) {
    start();
    EXPECT_FALSE(pk_proxy::showImageToDisplay(tString(), 0, true, false, false, false, UPD_SRC_WEB_SHOW_FILE,
                                              tString()));
    EXPECT_TRUE(logged("prxy: invalid image"));
    EXPECT_FALSE(pk_proxy::showImageToDefaultDisplay(tString(), false, UPD_SRC_SELF_INFO));
    EXPECT_TRUE(logged("prxy: error: can't show image without name"));
}

// The frame stays active for 119 seconds and has timed out after 121. The timeout is logged once
// even after 130 further seconds; the settled event makes sure the controller thread has caught up
// before counting.
TEST_F(DisplayRoad, RealtimeFrameFallsBackOnceAfterTwoMinutesIdle) {
    start();
    image("live.png");
    EXPECT_FALSE(pk_proxy::realtimeActive_ts(0));
    pk_proxy::showImageToDisplay(work_ + "/live.png", 0, true, false, false, true, UPD_SRC_SERVER_SHOW_FILE,
                                 tString());
    EXPECT_TRUE(pk_proxy::realtimeActive_ts(0));
    EXPECT_FALSE(pk_proxy::realtimeActive_ts(77)) << "a frame that is not in the list";
    const std::string line = "prxy: cus srv conn realtime timeout occured on frame 0 (file " + work_ + "/live.png)";
    for (int s = 0; s < 119; ++s) second();
    EXPECT_TRUE(pk_proxy::realtimeActive_ts(0));
    second();
    second();
    ASSERT_TRUE(waitForLog(line));
    EXPECT_FALSE(pk_proxy::realtimeActive_ts(0));
    for (int s = 0; s < 130; ++s) second();
    raiseAndWait(PK_EVENT_LOG_TEXT, tStringList{"settled"});
    EXPECT_EQ(1u, count(line));
}

TEST_F(DisplayRoad, RealtimeTimeoutRemovesOnlyRealtimeFiles) {
    start();
    dir_.file("work/frame.xrt", "x");
    image("frame.png");
    // The unparsable frame "x" is logged as frame -1; only the .xrt file is deleted and the .png
    // is kept.
    raiseAndWait(PK_EVENT_REALTIME_TIMEOUT, tStringList{"3", work_ + "/frame.xrt"});
    raiseAndWait(PK_EVENT_REALTIME_TIMEOUT, tStringList{"x", work_ + "/frame.png"});
    EXPECT_FALSE(tFileInfo::exists((work_ + "/frame.xrt").c_str()));
    EXPECT_TRUE(tFileInfo::exists((work_ + "/frame.png").c_str()));
    EXPECT_TRUE(logged("realtime timeout occured on frame -1"));
}

// An update from chain navigation leaves the stored position alone. A central schedule update of
// a.png sets chain 4 entry 2, the image's place in the configured chain. An image found in no
// chain resets both to -1.
TEST_F(DisplayRoad, FinishedUpdateRecordsTheImageAndItsChainPosition) {
    configure("  <imgChains><imgChain id=\"4\" name=\"lines\"><entry id=\"2\" name=\"a.png\" childChainId=\"-1\"/>"
              "</imgChain></imgChains>\n");
    image("a.png");
    start();
    int chain = 0, entry = 0;
    finished(work_ + "/a.png", UPD_SRC_CHAIN_KEY);
    ASSERT_TRUE(pk_proxy::getChainIndex(&chain, &entry));
    EXPECT_EQ(-1, chain) << "navigation sets its own position";
    finished(work_ + "/a.png", UPD_SRC_CENTRAL_SCHEDULE);
    ASSERT_TRUE(pk_proxy::getChainIndex(&chain, &entry));
    EXPECT_EQ(4, chain);
    EXPECT_EQ(2, entry);
    EXPECT_EQ(work_ + "/a.png", std::string(pk_proxy::getCurrentImage()));
    finished(work_ + "/other.png", UPD_SRC_CENTRAL_SCHEDULE);
    ASSERT_TRUE(pk_proxy::getChainIndex(&chain, &entry));
    EXPECT_EQ(-1, chain);
    EXPECT_EQ(-1, entry);
}

// 75 percent is not above the limit; 76 percent ends the program once, with a log line and a
// journal entry, even for an update reported as failed.
TEST_F(DisplayRoad, MemoryGuardEndsTheProgramAboveThreeQuartersOfTheRam) {
    pk_proxy::setMemoryReading(&memoryReading);
    start();
    const auto exits = [&] {
        const auto actions = actionsSinceStart();
        return std::count(actions.begin(), actions.end(), "exit -1");
    };
    g_memoryPercent = 75;
    finished(work_ + "/a.png", UPD_SRC_CENTRAL_SCHEDULE);
    EXPECT_EQ(0, exits());
    g_memoryPercent = 76;
    finished(work_ + "/a.png", UPD_SRC_CENTRAL_SCHEDULE, false);
    EXPECT_EQ(1, exits());
    EXPECT_TRUE(logged("prxy: too much memory allocated, exit application (76 > 75)"));
    EXPECT_EQ(1u, journalled("too much memory allocated, exit application"));
}

TEST(ConsoleCanvas, MissingFontLeavesTheCanvasAlone) {
    ovra::tConsoleCanvas canvas;
    // A missing font makes write fail, and the position stays at kTop.
    EXPECT_FALSE(canvas.write("hello", "/nonexistent/courbd.ttf"));
    EXPECT_EQ(ovra::tConsoleCanvas::kTop, canvas.position());
}

// Forty lines overfill the canvas; the position always stays between kTop and kScrollLimit. When
// it does not grow, the canvas has scrolled, and a dark pixel must lie in the 90 rows above the
// position, within the first 300 columns.
TEST(ConsoleCanvas, ScrollsByWholeLinesAndKeepsTheNewestTextInView) {
    const tString font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    ovra::tConsoleCanvas canvas;
    int previous = canvas.position();
    bool scrolled = false;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(canvas.write("line " + tString::fromInt(i), font));
        const int now = canvas.position();
        ASSERT_LE(now, ovra::tConsoleCanvas::kScrollLimit);
        ASSERT_GE(now, ovra::tConsoleCanvas::kTop);
        if (now <= previous) {
            scrolled = true;
            // The newest line sits just above the next write position.
            bool ink = false;
            const tImage& image = canvas.image();
            for (int y = std::max(0, now - 90); y < now && !ink; ++y)
                for (unsigned x = 0; x < 300 && !ink; ++x) ink = (image.getPixel(x, y) & 0xFF) < 128;
            EXPECT_TRUE(ink) << "after line " << i;
        }
        previous = now;
    }
    EXPECT_TRUE(scrolled);
}

} // namespace
