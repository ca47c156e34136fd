/*
 * Checks the engine's temperature rules on the simulated board: how panel readings decide
 * sufficiency, the mean and validity; when on-demand and permanent heating switch; the update and
 * heating time-outs and the pause before heating again; balancing after warm-up; and the switch
 * between normal and wide-temperature waveforms. HeatingTest sets an update threshold of 5, a
 * balance time of 3 and a minimum of -20 for every test. Heating switches are read back from
 * env().heating in the order they happened.
 */
#include "engine_fixture.h"

namespace refresh_test {
namespace {

class HeatingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        env().update.updateTemp = 5;
        env().update.balanceTime = 3;
        env().update.minTemp = -20;
    }
    // The last recorded switch decides; no switch at all counts as off.
    bool heatingOn() const { return !env().heating.empty() && env().heating.back(); }
    // Counts every "on" switch, repeated ones included.
    size_t activations() const {
        size_t n = 0;
        for (bool on : env().heating) n += on ? 1 : 0;
        return n;
    }
};

TEST_F(HeatingTest, SufficiencyCountsActivePortsAndUnmeasuredPanelsAreHot) {
    struct Case {
        double t0, t1;
        bool active1;
        int threshold;
        bool sufficient, over;
    } cases[] = {
        {5, 5, true, 5, true, false},      {4.9, 5, true, 5, false, false},
        {5, -10, false, 5, true, false},   {31, 5, true, 5, true, true},
        {120, 5, true, 5, true, true},     {120, 3, true, 5, false, true},
    };
    // Port 1 inactive at -10 is ignored, and a reading of 31 already sets the over flag. 120 sets
    // it too and counts as warm: it passes alongside 5 but fails alongside 3.
    panelsOn({0});
    start();
    for (const Case& c : cases) {
        env().temperature[0] = c.t0;
        env().temperature[1] = c.t1;
        env().epdc.port[1].active = c.active1;
        bool over = false;
        EXPECT_EQ(c.sufficient, engine->tempSufficient(c.threshold, &over)) << c.t0 << " " << c.t1;
        EXPECT_EQ(c.over, over) << c.t0 << " " << c.t1;
    }
    // Only ports 0 and 1 are active now, so the mean covers those two.
    env().temperature[0] = 120;
    env().temperature[1] = 120;
    EXPECT_EQ(120, engine->meanDisplayTemp());
    // 3.9 and -2.9 average 0.5 and come back as 0.
    env().temperature[0] = 3.9;
    env().temperature[1] = -2.9;
    EXPECT_EQ(0, engine->meanDisplayTemp());
    // -21 lies below the minimum of -20.
    env().temperature[1] = -21;
    EXPECT_FALSE(engine->tempValid());
}

TEST_F(HeatingTest, OnDemandHeatsOnlyWhileAnUpdateWaitsAndBothTimeOutsHold) {
    panelsOn({0});
    env().temperature[0] = 3;
    start();
    // At 3, below the threshold of 5, nothing heats while no update waits.
    runSeconds(3);
    EXPECT_FALSE(engine->temperatureSufficient());
    EXPECT_EQ(0u, activations());

    ASSERT_TRUE(show(file("a.png")));
    runSeconds(1);
    EXPECT_EQ(pk_platform::STATE_CHECK_TEMPERATURE, engine->state());
    // Heating starts in the second second after the request, at clock 5 s.
    runSeconds(1);
    EXPECT_TRUE(heatingOn());
    EXPECT_TRUE(engine->deviceIsHeating());
    EXPECT_TRUE(logged("plat: activate heating"));

    // The waiting update gives up after 90 s, the heating run after 120 s.
    runSeconds(89);
    // At clock 94 s the update gives up without a finished event, while heating keeps running.
    EXPECT_EQ(pk_platform::STATE_IDLE, engine->state());
    EXPECT_TRUE(logged("plat: 'check temperature' -> 'idle' (reason: heating timed out)"));
    EXPECT_TRUE(eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED).empty());
    // At clock 125 s heating stops, 120 s after it began, and the pause starts.
    runSeconds(31);
    EXPECT_FALSE(heatingOn());
    EXPECT_FALSE(engine->deviceIsHeating());
    ASSERT_NE(nullptr, journalEntry("heating timeout occured"));
    EXPECT_TRUE(logged("plat: heating timed out (wait at least 25 seconds before heating again)"));

    // A new request waits out the 25 s pause before heating again.
    ASSERT_TRUE(show(file("b.png")));
    // After 20 s there is still one activation, and a second comes within the next 6 s, once the
    // 25 s pause is over.
    runSeconds(20);
    EXPECT_EQ(1u, activations());
    runSeconds(6);
    EXPECT_EQ(2u, activations());
    EXPECT_TRUE(logged("plat: wait for reactivating heating finished"));
}

TEST_F(HeatingTest, WarmPanelsAreBalancedBeforeTheUpdateRuns) {
    panelsOn({0});
    env().temperature[0] = 3;
    start();
    ASSERT_TRUE(show(file("a.png")));
    runSeconds(3);
    ASSERT_TRUE(heatingOn());
    // Reaching the threshold of 5 ends heating; the engine stays in the temperature check while it
    // balances.
    env().temperature[0] = 5;
    runSeconds(1);
    EXPECT_FALSE(heatingOn());
    EXPECT_TRUE(logged("plat: stop heating, start balancing"));
    EXPECT_EQ(pk_platform::STATE_CHECK_TEMPERATURE, engine->state());
    // With a balance time of 3, balancing is done within these 5 s, and then the update runs.
    runSeconds(5);
    EXPECT_TRUE(logged("plat: balancing finished"));
    runUntilIdle();
    EXPECT_EQ(1u, eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED).size());
    EXPECT_TRUE(engine->lastUpdateResult());
}

TEST_F(HeatingTest, PermanentHeatingStartsBelowOneAboveAndStopsAtFourAbove) {
    panelsOn({0});
    env().update.permanentHeating = true;
    // With threshold 5: 5.5 is below 6 and switches heating on, 8.5 keeps it on, and 9 switches it
    // off.
    env().temperature[0] = 5.5;
    start();
    runSeconds(2);
    EXPECT_TRUE(heatingOn());
    env().temperature[0] = 8.5;
    runSeconds(2);
    EXPECT_TRUE(heatingOn());
    env().temperature[0] = 9;
    runSeconds(1);
    EXPECT_FALSE(heatingOn());
}

TEST_F(HeatingTest, AnUnmeasuredPanelNeverHeatsAndNeverBlocksAnUpdate) {
    panelsOn({0});
    env().update.permanentHeating = true;
    // A reading of 120 gets exactly one overtemperature entry over many passes and no heating, and
    // the update still finishes.
    env().temperature[0] = 120;
    start();
    ASSERT_TRUE(show(file("a.png")));
    runSeconds(5);
    runUntilIdle();
    EXPECT_EQ(0u, activations());
    size_t recognized = 0;
    for (const auto& j : env().journal) recognized += j.text == "overtemperature recognized" ? 1 : 0;
    EXPECT_EQ(1u, recognized);
    EXPECT_EQ(1u, eventsOf(PK_EVENT_DISPLAY_UPDATE_FINISHED).size());
}

TEST_F(HeatingTest, WideTemperatureWaveformsReplaceHeatingBelowZeroAndReturnAtTwo) {
    panelsOn({0});
    env().basic.useWtwf = true;
    env().temperature[0] = -1;
    start();
    // The first pass moves from deactivated to normal and clears the cache once.
    engine->pass();
    EXPECT_EQ(pk_platform::WTWF_NORMAL, engine->wtwfState());
    EXPECT_TRUE(logged("plat: wtwf transition 'deactivated' --> 'normal wf'"));
    EXPECT_EQ(1, env().cacheClears);
    // At -1 the change to wide has not happened after 9 s but has after 11 s, with a second cache
    // clear and the wide file loaded.
    runSeconds(9);
    EXPECT_EQ(pk_platform::WTWF_NORMAL, engine->wtwfState());
    runSeconds(2);
    EXPECT_EQ(pk_platform::WTWF_WIDE, engine->wtwfState());
    EXPECT_TRUE(engine->wtwfModeActive());
    EXPECT_EQ(2, env().cacheClears);
    EXPECT_TRUE(logged("epdc: set wf for port 0 (file: '" + env().workDir + "epson/wide.wbf', to: 20, wfid: 1)"));
    EXPECT_EQ(0u, activations());
    EXPECT_TRUE(engine->temperatureSufficient());

    // 1.9 keeps the wide waveform for 12 s, while 2 brings back the normal one within a second.
    env().temperature[0] = 1.9;
    runSeconds(12);
    EXPECT_EQ(pk_platform::WTWF_WIDE, engine->wtwfState());
    env().temperature[0] = 2;
    runSeconds(1);
    EXPECT_EQ(pk_platform::WTWF_NORMAL, engine->wtwfState());
    EXPECT_TRUE(logged("epdc: set wf for port 0 (file: '" + env().workDir + "epson/panel.wbf', to: 0, wfid: -1)"));

    // Switched off while wide: back to normal first, deactivated on a later step.
    env().temperature[0] = -5;
    // Back to wide first, so that switching the option off can be seen stepping through normal.
    runSeconds(11);
    ASSERT_EQ(pk_platform::WTWF_WIDE, engine->wtwfState());
    env().basic.useWtwf = false;
    engine->pass();
    EXPECT_EQ(pk_platform::WTWF_NORMAL, engine->wtwfState());
    engine->pass();
    EXPECT_EQ(pk_platform::WTWF_DEACTIVATED, engine->wtwfState());
}

} // namespace
} // namespace refresh_test
