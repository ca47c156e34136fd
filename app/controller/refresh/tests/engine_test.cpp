/*
 * Drives the refresh engine through the fixture and checks what it makes visible: log lines,
 * device events, journal entries, removed files and simulated panel pixels. Each test sets up
 * panels, starts the engine, queues requests with show, and then runs passes. runUntilIdle runs
 * them without moving the clock; runSeconds advances it a second at a time where a timer has to
 * run out.
 */
#include "engine_fixture.h"

namespace refresh_test {
namespace {

TEST_F(EngineTest, PortsZeroAndTwoGetControllersAndTheOthersALogLine) {
    panelsOn({0, 2});
    start();
    EXPECT_TRUE(logged("lub3: found hardware configuration: test panels"));
    EXPECT_TRUE(logged("lub3: add epd controller 1280:960 to port 0"));
    EXPECT_TRUE(logged("lub3: add epd controller 1280:960 to port 2"));
    EXPECT_TRUE(logged("lub3: no epdc controller connected to port 1"));
    EXPECT_TRUE(logged("lub3: no epdc controller connected to port 3"));
    EXPECT_NE(nullptr, engine->getPortNewFramebuffer(0));
    // Port 1 has no configured panel, so it gets a log line instead of a framebuffer.
    EXPECT_EQ(nullptr, engine->getPortNewFramebuffer(1));
    EXPECT_NE(nullptr, engine->getPortNewFramebuffer(2));
    EXPECT_EQ(0, engine->powerState());
    EXPECT_EQ("3.9.2.196", engine->epdcVersion());
}

TEST_F(EngineTest, WithoutDisplayConfigurationNoControllerIsMade) {
    start();
    EXPECT_TRUE(logged("lub3: get display configuration FAILED"));
    EXPECT_EQ(nullptr, engine->getPortNewFramebuffer(0));
    // Without a configuration the waveform search is never reached, so its warning must be absent.
    EXPECT_FALSE(logged("epdc: WARNING: no waveform file found"));
}

TEST_F(EngineTest, AnUpdateGoesThroughTheStatesAndIsReportedAsEventEight) {
    panelsOn({0, 2});
    start();
    const tString name = file("a.png");
    // Refusing to queue while busy does no harm here, because the engine is still idle.
    ASSERT_TRUE(show(name, false, "req-7", "Hallo"));
    runUntilIdle();

    const std::vector<Event> finished = eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED);
    ASSERT_EQ(1u, finished.size());
    // Among its seven entries, the list carries the bare file name, the source as a number, the
    // request id and the speech text; entry 1 is "1" here, and the run also reports
    // lastUpdateResult() as true.
    const tStringList expected{"a.png", "1", "0", tString::fromInt(UPD_SRC_WEB_SHOW_FILE), "req-7", "Hallo", "0"};
    EXPECT_EQ(expected, finished[0].args);
    EXPECT_EQ(tStringList{"a.png"}, eventsOf(PK_EVENT_DISPLAY_UPDATE_STARTED).at(0).args);
    EXPECT_TRUE(logged("plat: 'show image' -> 'idle' (reason: display update o.k. (a.png))"));
    EXPECT_TRUE(engine->lastUpdateResult());
    ASSERT_NE(nullptr, journalEntry("display update on display 0 successful"));
    for (uint8_t port : {0, 2}) {
        ASSERT_NE(nullptr, panels[port]);
        // The levelOf value divided by 17 is what each panel should show; "a.png" gives level 0,
        // so both panels must read 0 at (100, 100).
        EXPECT_EQ(levelOf(name) / 17, panels[port]->panelPixel(100, 100)) << int(port);
    }
    EXPECT_EQ(0, engine->pendingUpdateCount());
}

TEST_F(EngineTest, AMissingFileGoesIdleAfterFourSecondsWithoutEventEight) {
    panelsOn({0});
    start();
    // The file is never created, so the engine waits in the file check.
    ASSERT_TRUE(show("missing.png"));
    engine->pass();
    engine->pass();
    engine->pass();
    EXPECT_EQ(pk_platform::STATE_CHECK_FILE_PRESENT, engine->state());
    // Still waiting after 3 s of clock, idle after 5 s, so the give-up limit lies in between.
    runSeconds(3);
    EXPECT_EQ(pk_platform::STATE_CHECK_FILE_PRESENT, engine->state());
    runSeconds(2);
    EXPECT_EQ(pk_platform::STATE_IDLE, engine->state());
    EXPECT_TRUE(logged("plat: 'check file present' -> 'idle' (reason: file for update not present)"));
    EXPECT_TRUE(eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED).empty());
    EXPECT_EQ(0, engine->pendingUpdateCount());
}

TEST_F(EngineTest, ABusyEngineRefusesOrDropsTheRunningRequest) {
    panelsOn({0});
    start();
    ASSERT_TRUE(show("missing.png"));
    // The missing file keeps the engine busy indefinitely, because the clock does not move.
    engine->pass();  // the task is in work now
    engine->pass();
    ASSERT_NE(pk_platform::STATE_IDLE, engine->state());

    // A request that may not queue is refused while busy, and the queue keeps only the running
    // request.
    EXPECT_FALSE(show("b.png", false));
    EXPECT_TRUE(logged("plat: error: can't show image, platform state (check file present) is not idle"));
    EXPECT_EQ(1, engine->pendingUpdateCount());

    // A different directory but the same bare name as the running task: accepted, logged, yet not
    // queued.
    EXPECT_TRUE(show("/elsewhere/missing.png", true));
    EXPECT_TRUE(logged("plat: update task for this file currently running"));
    EXPECT_EQ(1, engine->pendingUpdateCount());

    // The second identical request is accepted but dropped with exactly one log line, leaving the
    // running task plus one b.png.
    EXPECT_TRUE(show("b.png", true));
    EXPECT_TRUE(show("b.png", true));
    EXPECT_EQ(1u, loggedCount("plat: update task allready enqueued"));
    EXPECT_EQ(2, engine->pendingUpdateCount());
    EXPECT_TRUE(engine->fileIsEnlisted("b.png"));
}

TEST_F(EngineTest, EmergencyModeRefusesOrdinaryUpdatesAndQueuesItsOwn) {
    panelsOn({0});
    start();
    ASSERT_TRUE(show("queued.png"));
    // Entering a second time reports false; entering drops the queued ordinary request.
    EXPECT_TRUE(engine->enterEmergencyMode());
    EXPECT_FALSE(engine->enterEmergencyMode());
    EXPECT_EQ(0, engine->pendingUpdateCount());
    EXPECT_FALSE(show("b.png"));
    EXPECT_TRUE(logged("plat: error: can't show image, power fail mode is active"));

    const tString fallback = file("fallback.png");
    engine->addToEmergencyMode(fallback, 0);
    EXPECT_EQ(1, engine->pendingUpdateCount());
    EXPECT_TRUE(engine->emergencyModeActive());
    runUntilIdle();
    const std::vector<Event> finished = eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED);
    ASSERT_EQ(1u, finished.size());
    // Entry 3 of the finished event holds the source, here the power-fail source.
    EXPECT_EQ(tString::fromInt(UPD_SRC_POWER_FAIL), finished[0].args.at(3));

    engine->leaveEmergencyMode();
    EXPECT_TRUE(show("b.png"));
}

TEST_F(EngineTest, TheWhiteImageIntervalClearsAtElevenTwentyOneAndSoOn) {
    panelsOn({0});
    // With an interval of 10, runs 1 to 10 do not clear, 11 does, 12 to 20 do not, and 21 does.
    env().op.whiteImageInterval = 10;
    start();
    std::vector<int> clearedRuns;
    for (int run = 1; run <= 22; ++run) {
        // Events are cleared each run so only this run's log texts are searched; names alternate
        // so consecutive runs show different files.
        env().events.clear();
        ASSERT_TRUE(show(file(run % 2 ? "a.png" : "b.png")));
        runUntilIdle();
        // The library tells its clear decision in its log line of the run.
        for (const Event& e : eventsOf(PK_EVENT_LOG_TEXT))
            if (e.args.at(0).contains("run epd port control") && e.args.at(0).contains("clr: yes"))
                clearedRuns.push_back(run);
    }
    EXPECT_EQ((std::vector<int>{11, 21}), clearedRuns);
}

TEST_F(EngineTest, ThreeCrcFailuresInARowPowerTheControllersDown) {
    panelsOn({0});
    start();
    epdcsim::Faults faults;
    // The fault stays set, so every run of the loop meets a CRC mismatch.
    faults.crcMismatch = true;
    panels[0]->setFaults(faults);
    const char* powerDown = "crc error occured 3 times consecutivly, power down epdc";
    for (int run = 1; run <= 4; ++run) {
        env().journal.clear();
        env().events.clear();
        ASSERT_TRUE(show(file(run % 2 ? "a.png" : "b.png"), true, "id", "speak"));
        runUntilIdle();
        const std::vector<Event> finished = eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED);
        // Each faulted run reports two finished events: entry 6 is "0" on the first and "1" on the
        // second, and the second carries no speech text.
        ASSERT_EQ(2u, finished.size()) << run;
        EXPECT_EQ("0", finished[0].args.at(6));
        EXPECT_EQ("1", finished[1].args.at(6));
        EXPECT_EQ("", finished[1].args.at(5));  // no speech after a CRC error
        const JournalEntry* crc = journalEntry("crc check failed");
        ASSERT_NE(nullptr, crc) << run;
        EXPECT_EQ(1, crc->level);
        EXPECT_EQ(tStringList{"event refers to port 0"}, crc->details);
        // The power-down entry appears in runs 3 and 4 only, which gives the two log lines checked
        // below.
        EXPECT_EQ(run >= 3, journalEntry(powerDown) != nullptr) << run;
    }
    EXPECT_EQ(2u, loggedCount(std::string("plat: ") + powerDown));
    EXPECT_EQ(0, engine->powerState());

    // One good update resets the count.
    panels[0]->setFaults(epdcsim::Faults());
    // One successful update with the fault lifted; afterwards a single failure (d.png) is not
    // enough for a power-down.
    ASSERT_TRUE(show(file("c.png")));
    runUntilIdle();
    panels[0]->setFaults(faults);
    env().journal.clear();
    ASSERT_TRUE(show(file("d.png")));
    runUntilIdle();
    EXPECT_EQ(nullptr, journalEntry(powerDown));
}

TEST_F(EngineTest, ARunThatOverrunsTheTimeOutIsReportedOnceAsWhatItWas) {
    panelsOn({0});
    // A slow reset makes the run take 100 s of (test) time and succeed.
    env().op.timing[EPDC_TIMING_HARD_RESET_TIME] = 100000;
    start();
    ASSERT_TRUE(show(file("slow.png")));
    runUntilIdle();
    const std::vector<Event> finished = eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED);
    ASSERT_EQ(1u, finished.size());
    EXPECT_EQ("1", finished[0].args.at(1));
    EXPECT_TRUE(engine->lastUpdateResult());
    EXPECT_TRUE(logged("plat: 'show image' -> 'idle' (reason: display update o.k. (slow.png))"));
    bool overrunTold = false;
    // rfind with position 0 only matches at the start, so this is a prefix check on each line.
    for (const auto& l : env().log_lines)
        overrunTold |= l.rfind("plat: display update took longer than 90 s (", 0) == 0 &&
                       l.find("logical display 0)") != std::string::npos;
    EXPECT_TRUE(overrunTold);
    EXPECT_EQ(nullptr, journalEntry("display update timed out (logical display 0)"));
    EXPECT_NE(nullptr, journalEntry("display update on display 0 successful"));
}

TEST_F(EngineTest, LibraryLogLinesBecomeEventTwentyFour) {
    panelsOn({0});
    start();
    ASSERT_TRUE(show(file("a.png")));
    runUntilIdle();
    const std::vector<Event> lines = eventsOf(PK_EVENT_LOG_TEXT);
    ASSERT_FALSE(lines.empty());
    for (const Event& e : lines) {
        ASSERT_EQ(1u, e.args.size());
        // find returning 0 means the text starts with "epdc: ".
        EXPECT_EQ(0u, e.args[0].find("epdc: "));
    }
}

TEST_F(EngineTest, PanelTemperaturesAreRoundedHalfUpWithNegativesCutTowardsZero) {
    struct Case {
        double t;
        const char* line;
    } cases[] = {
        {2.5, "lub3: [0] set temp 2.500 --> 3"},   {2.49, "lub3: [0] set temp 2.490 --> 2"},
        {-2.5, "lub3: [0] set temp -2.500 --> -2"}, {-0.6, "lub3: [0] set temp -0.600 --> 0"},
        {24.0, "lub3: [0] set temp 24.000 --> 24"},
    };
    panelsOn({0});
    // Both limits lie below every case temperature, so no case is held back waiting for warmth.
    env().update.minTemp = -25;
    env().update.updateTemp = -25;
    start();
    int n = 0;
    for (const Case& c : cases) {
        env().temperature[0] = c.t;
        ASSERT_TRUE(show(file(n++ % 2 ? "a.png" : "b.png")));
        runUntilIdle();
        EXPECT_TRUE(logged(c.line)) << c.line;
    }
}

TEST_F(EngineTest, OnlyTheProgramsOwnOneOffImagesAreDeletedAfterTheirUpdate) {
    panelsOn({0});
    start();
    // All three names contain "test", but only the one starting with "test_" ends up removed.
    for (const char* name : {"test_console.png", "contest_2024.png", "my_test_photo.png"}) {
        ASSERT_TRUE(show(file(name)));
        runUntilIdle();
    }
    EXPECT_EQ(std::vector<tString>{"test_console.png"}, env().removed);
    EXPECT_FALSE(tFileInfo::exists((env().workDir + "test_console.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((env().workDir + "contest_2024.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((env().workDir + "my_test_photo.png").c_str()));
}

TEST_F(EngineTest, ARealtimeTaskGivesWayToAnInstantMessage) {
    panelsOn({0});
    start();
    // The flag makes every frame report an active instant message.
    env().instantMessage = true;
    const tString name = file("rt.png");
    // The realtime request is queued first; it is dropped and its file removed, and only plain.png
    // finishes.
    ASSERT_TRUE(engine->updateDisplay(name, 0, true, false, false, true, true, UPD_SRC_PCDI_SENT, false, "", ""));
    ASSERT_TRUE(show(file("plain.png")));
    runUntilIdle();
    EXPECT_TRUE(logged("plat: IM has higher prio than RT"));
    EXPECT_EQ(std::vector<tString>{"rt.png"}, env().removed);
    const std::vector<Event> finished = eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED);
    ASSERT_EQ(1u, finished.size());
    EXPECT_EQ("plain.png", finished[0].args.at(0));
}

} // namespace
} // namespace refresh_test
