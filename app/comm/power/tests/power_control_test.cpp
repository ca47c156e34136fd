/*
 * Tests pk_powerControl by calling step() in 50 ms passes against a manual clock, so every timeout
 * is reached in exact simulated time. A Sign holds the scripted supply, configuration and callback
 * answers, and records raised events, journal entries and emergency-mode calls. table() and the
 * free callbacks reach the Sign through the global g_sign, which the fixture sets before it builds
 * the object. CPU speed changes are observed as cpufreq-set commands recorded by the runner behind
 * pk_sys. The last test starts the real thread on the real clock and calls the facades
 * concurrently.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>
#include <string>
#include <vector>

#include "core/tFrameList.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "core/pk_sys.h"
#include "kt/tProcess.h"
#include "power/pk_powerControl.h"

namespace {

// One raised device event with its first argument, or an empty string if there was none.
struct Raised {
    tePkEvent event;
    std::string argument;
};

// The controller as power supervision sees it: a scripted supply and
// configuration, recorded events, journal entries and emergency mode.
struct Sign {
    // The defaults give a battery supply (type 0) at 12500 mV, above the 11800 mV activation
    // voltage, so the power-fail machine settles in power good.
    uint32_t voltage_mV = 12500;
    bool backupSignal = false;
    bool heating = false;
    int supplyType = 0;
    bool powerFailEna = true;
    uint32_t activationVoltage = 11800;
    bool sleepFbEna = false;
    bool sleepOnLowVoltage = false;
    bool sleepEnabled = true;
    bool updatesFinished = true;
    bool powerDownCpu = true;
    // The timeslot default is far ahead, so other candidates decide the plan unless a test changes
    // it.
    int64_t nextOnline_s = 100000;
    tePkDeviceOperationMode mode = PK_OPMODE_NORMAL;
    tstSchedulerState scheduler;
    int dailyUpdate = -1;  // -1: twelve hours from the start

    std::vector<Raised> raised;
    std::vector<std::string> journal;
    std::vector<std::string> emergency;  // "enter", "leave", "image:<file>:<frame>"
};

// The callbacks capture nothing, so they reach the current Sign through this pointer; it must be
// set while any callback can run.
Sign* g_sign = nullptr;

tstPkGeneralMethods table() {
    tstPkGeneralMethods m;
    // The heating flag only sets stage 1/2, which is enough for the heating check in the
    // power-fail machine.
    m.getSystemState = [](tSystemState* s) {
        s->voltage1_mV = g_sign->voltage_mV;
        s->auxPowerFail = g_sign->backupSignal ? 1 : 0;
        s->heatingStage12On = g_sign->heating;
    };
    m.getHwCfg = [](tHwConfig* hw) {
        hw->heatingType = g_sign->supplyType;
        return true;
    };
    m.getBasicConfig = [](tBasicConfig* b) {
        b->powerDownCpu = g_sign->powerDownCpu;
        return true;
    };
    // Only the sleep-on-low-voltage flag can ever be true.
    m.get_globalBool = [](teCfgValueBool index) {
        return index == CFG_BOOL_PWR_SLEEP_ON_LOW_VOLTAGE && g_sign->sleepOnLowVoltage;
    };
    m.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
        g_sign->raised.push_back({event, args.empty() ? std::string() : std::string(args[0])});
        return true;
    };
    // Records entries as "text (level) subtexts", for example "enter_ power fail mode (1) reason:
    // low volt".
    m.events_addEvent_ = [](const tString& text, uint16_t, uint8_t level, tStringList* sub, const tString&) {
        std::string entry = text + " (" + std::to_string(level) + ")";
        if (sub)
            for (const tString& s : *sub) entry += " " + s;
        g_sign->journal.push_back(entry);
    };
    m.enterEmergencyMode = [] {
        g_sign->emergency.push_back("enter");
        return true;
    };
    m.leaveEmergencyMode = [] { g_sign->emergency.push_back("leave"); };
    m.addToEmergencyMode = [](const tString& file, uint16_t frame) {
        g_sign->emergency.push_back("image:" + file + ":" + std::to_string(frame));
    };
    // A single frame with id 3, so the first fallback image gets frame 3 and any further image
    // gets 65535.
    m.getFrameList = [](tFrameList* out, bool) {
        out->add("main", 3);
        return 1;
    };
    m.opMode = [] { return g_sign->mode; };
    m.getSchedulerState = [] { return g_sign->scheduler; };
    // With the default -1, -1 minus the seconds of day is always negative, so the daily candidate
    // becomes 86399 minus the seconds of day.
    m.daylyUpdateTime = [] { return g_sign->dailyUpdate; };
    return m;
}

// Two power-fail images against one frame also exercise the fallback frame for the second image.
void fallback(tFallbackConfig* out) {
    out->powerFailEna = g_sign->powerFailEna;
    out->activationVoltage = g_sign->activationVoltage;
    out->powerFailImages = tStringList{"pf1.png", "pf2.png"};
    out->sleepFbEna = g_sign->sleepFbEna;
    out->sleepImages = tStringList{"sleep.png"};
}
bool sleepEnabled() { return g_sign->sleepEnabled; }
bool updatesFinished() { return g_sign->updatesFinished; }
int64_t nextOnline() { return g_sign->nextOnline_s; }

// The same formula as the code under test, so tests can predict the daily-update candidate.
int64_t secondsOfDay() {
    const tTime now = tTime::now();
    return now.hour() * 3600 + now.minute() * 60 + now.second();
}

class PowerControl : public ::testing::Test {
protected:
    // g_sign is set before the table and the object exist, so every callback finds the Sign. The
    // thread is never started here: the tests drive the object through step().
    PowerControl() {
        g_sign = &sign;
        methods = table();
        power = std::make_unique<pk_powerControl>(&fallback, &sleepEnabled, &updatesFinished, &methods, &nextOnline);
    }
    // The object is destroyed before g_sign is cleared, so nothing can reach the Sign after that.
    ~PowerControl() override {
        power.reset();
        g_sign = nullptr;
    }

    // Passes of 50 ms; the sleep machine runs at every 40th.
    void run(int64_t ms) {
        // The length is covered in whole passes and rounded up to a multiple of 50 ms; run(130000)
        // makes 2600 passes and 65 sleep-machine runs.
        for (int64_t t = 0; t < ms; t += 50) {
            clock->advanceMs(50);
            power->step();
        }
    }
    std::vector<std::string> raisedWith(tePkEvent event) const {
        std::vector<std::string> out;
        for (const Raised& r : sign.raised)
            if (r.event == event) out.push_back(r.argument);
        return out;
    }
    // Counts recorded three-word cpufreq-set calls whose third word is speed; the tests treat
    // 1000MHz as the high speed and 300MHz as the low one.
    int cpuSwitches(const char* speed) {
        int n = 0;
        for (const auto& call : runner->calls())
            if (call.size() == 3 && call[0] == "cpufreq-set" && call[2] == speed) ++n;
        return n;
    }
    // Time valid and sleep planning active.
    void activateSleep() {
        // Sleep passes at 2 s (time invalid to not active), 4 s (to active, starting the 120 s
        // stay-online) and 6 s (the first plan).
        power->setTimeValid();
        run(6000);
        ASSERT_EQ(power->sleepState(), SLEEP_ACTIVE);
    }

    kt::ScopedManualClock clock;
    kt::ScopedRecordingRunner runner;
    pk_sys sys{"."};  // the CPU speed goes through the system helper
    Sign sign;
    tstPkGeneralMethods methods;
    std::unique_ptr<pk_powerControl> power;
};

} // namespace

// The first pass moves deactivated to power good because powerFailEna defaults to true; state 5
// and -1 hit the default name.
TEST_F(PowerControl, StateTexts) {
    EXPECT_EQ(power->getStateStr(), "deactivated");
    run(50);
    EXPECT_EQ(power->getStateStr(), "power good");
    const char* names[] = {"not active", "active", "time invalid", "wait finishing updates", "goto sleep",
                           "invalid state"};
    for (int state = 0; state <= 5; ++state) EXPECT_EQ(pk_powerControl::sleepStateName(state), names[state]);
    EXPECT_EQ(pk_powerControl::sleepStateName(-1), "invalid state");
}

// The last restart of the 30 s timer happens in the final pass at 12500 mV, so 29.5 s later the
// state is still good and 30.5 s later it has failed. 12000 mV is exactly activation plus 200 and
// keeps the fail; 12001 mV ends it. A battery fail raises no saving event.
TEST_F(PowerControl, BatteryAtActivationVoltageFailsAfter30sAndRecoversAbove200mVMore) {
    DfiLogCapture log;
    run(1000);
    ASSERT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    EXPECT_TRUE(log.contains("pwr : activate power fail control"));

    sign.voltage_mV = 11800;
    run(29500);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    run(1000);
    ASSERT_EQ(power->powerFailState(), PFM_POWER_FAIL);
    EXPECT_EQ(power->getStateStr(), "power fail (low voltage)");
    EXPECT_TRUE(log.contains("pwr : enter_ power fail mode (sys: 11800 mV, 'low volt')"));
    EXPECT_EQ(sign.journal, std::vector<std::string>{"enter_ power fail mode (1) reason: low volt"});
    EXPECT_EQ(sign.emergency, (std::vector<std::string>{"enter", "image:pf1.png:3", "image:pf2.png:65535"}));
    EXPECT_TRUE(raisedWith(PK_EVENT_SAVE_AND_PROHIBIT_SAVING).empty());

    sign.voltage_mV = 12000;
    run(5000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_FAIL);
    sign.voltage_mV = 12001;
    run(50);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    EXPECT_EQ(sign.emergency.back(), "leave");
    EXPECT_EQ(sign.journal.back(), "leave_ power fail mode (2)");
}

// The first pass is still deactivated, so the 120 s timer starts on the second pass and runs out
// at about 120.1 s.
TEST_F(PowerControl, LowVoltageFromTheStartFailsAfter120s) {
    sign.voltage_mV = 11000;
    DfiLogCapture log;
    run(119000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    EXPECT_TRUE(log.contains("pwr : voltage low from beginning, initialize low voltage timeout"));
    run(1500);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_FAIL);
}

// A voltage of 0 never starts the timer. Heating then keeps resetting it to 10 s, so the fail
// comes between 9 s and 11 s after the heating stopped.
TEST_F(PowerControl, UnmeasuredVoltageAndHeatingLoadDelayTheLowVoltageTimer) {
    sign.voltage_mV = 0;
    run(300000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);

    sign.voltage_mV = 11000;
    sign.heating = true;
    run(200000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    sign.heating = false;
    run(9000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    run(2000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_FAIL);
}

// In the first episode the option is off, so sleepRequested_ is set and nothing is announced, even
// later. Recovery at 12500 mV starts a new episode; the announcement waits until updates are
// finished and carries the voltage.
TEST_F(PowerControl, SleepOnLowVoltageOnlyWhenConfigured) {
    sign.voltage_mV = 11000;
    run(130000);
    ASSERT_EQ(power->powerFailState(), PFM_POWER_FAIL);
    run(60000);
    EXPECT_TRUE(raisedWith(PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP).empty());

    sign.sleepOnLowVoltage = true;
    sign.updatesFinished = false;
    // A new episode: recover, then fail again.
    sign.voltage_mV = 12500;
    run(100);
    sign.voltage_mV = 11000;
    run(31000);
    ASSERT_EQ(power->powerFailState(), PFM_POWER_FAIL);
    EXPECT_TRUE(raisedWith(PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP).empty());
    sign.updatesFinished = true;
    run(5000);
    EXPECT_EQ(raisedWith(PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP), std::vector<std::string>{"11000"});
}

// Each supply gets a fresh Sign and object; on mains 9000 mV never fails. Recovery passes the
// backup reason, so the saving prohibition is raised once and released once.
TEST_F(PowerControl, BackupSignalOnMainsSupplies) {
    for (int supply : {1, 2}) {
        sign = Sign();
        sign.supplyType = supply;
        power = std::make_unique<pk_powerControl>(&fallback, &sleepEnabled, &updatesFinished, &methods, &nextOnline);
        sign.voltage_mV = 9000;  // the voltage does not count on mains
        run(200000);
        EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
        sign.backupSignal = true;
        run(50);
        EXPECT_EQ(power->getStateStr(), "power fail (backup signal)");
        EXPECT_EQ(raisedWith(PK_EVENT_SAVE_AND_PROHIBIT_SAVING).size(), 1u);
        sign.backupSignal = false;
        run(50);
        EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
        EXPECT_EQ(raisedWith(PK_EVENT_RELEASE_SAVING_PROHIBITION).size(), 1u);
    }
}

// Deactivating from power good calls leaveEmergencyMode even though emergency mode was never
// entered, so "leave" is the only record.
TEST_F(PowerControl, DisabledFallbackDeactivates) {
    run(50);
    sign.powerFailEna = false;
    run(50);
    EXPECT_EQ(power->powerFailState(), PFM_DEACTIVATED);
    EXPECT_EQ(sign.emergency, std::vector<std::string>{"leave"});
}

// The firmware-update bit logs as 0040. With the default 15 minutes the fail holds after 14
// minutes and ends within the next 61 s; the CPU drops 550 ms after that. The journal then stays
// unchanged, so the timeout is journaled once. With a 60 s timeout the fail ends between 59 s and
// 61 s.
TEST_F(PowerControl, FirmwareUpdateWithoutRestartEndsAfterItsTimeout) {
    run(50);
    power->onFirmwareUpdate();
    DfiLogCapture log;
    run(50);
    EXPECT_EQ(power->getStateStr(), "power fail (firmware update)");
    EXPECT_TRUE(log.contains("pwr : hpm enter (0040)"));
    EXPECT_EQ(cpuSwitches("1000MHz"), 1);

    run(14 * 60 * 1000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_FAIL);
    run(61 * 1000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
    EXPECT_EQ(sign.emergency.back(), "leave");
    EXPECT_EQ(cpuSwitches("300MHz"), 1);
    EXPECT_TRUE(log.contains("pwr : hpm leave (0040)"));
    const std::vector<std::string> journal = sign.journal;
    run(20 * 60 * 1000);
    EXPECT_EQ(sign.journal, journal);
    int mentions = 0;
    for (const std::string& entry : journal) mentions += entry.find("firmware update without restart") == 0;
    EXPECT_EQ(mentions, 1);

    // A configured time-out.
    power->setFirmwareUpdateTimeout(60);
    power->onFirmwareUpdate();
    run(59000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_FAIL);
    run(2000);
    EXPECT_EQ(power->powerFailState(), PFM_POWER_GOOD);
}

// The logs show the display-update bit as 0004 and the image-composition bit as 0002. The drop
// comes between 500 ms and 600 ms after the last leave, and the period counts at least 1000 + 550
// ms. Reading the duration resets it, so the second read is 0.
TEST_F(PowerControl, HighPowerDropsOnly550msAfterTheLastRequesterLeft) {
    run(50);
    DfiLogCapture log;
    power->enterHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    power->enterHighPowerMode(HIGH_POWER_IMAGE_COMPOSITION);
    EXPECT_TRUE(log.contains("pwr : hpm enter (0004)"));
    EXPECT_TRUE(log.contains("pwr : hpm add   (0006)"));
    power->leaveHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    EXPECT_TRUE(log.contains("pwr : hpm sub   (0002)"));
    run(1000);
    power->leaveHighPowerMode(HIGH_POWER_IMAGE_COMPOSITION);
    run(500);
    EXPECT_EQ(cpuSwitches("300MHz"), 0);
    run(100);
    EXPECT_EQ(cpuSwitches("300MHz"), 1);
    EXPECT_TRUE(log.contains("pwr : hpm leave (0002)"));
    EXPECT_GE(power->highPowerModeActiveDuration(), 1550u);
    EXPECT_EQ(power->highPowerModeActiveDuration(), 0u);

    // A new request within the delay keeps the speed high.
    power->enterHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    power->leaveHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    run(300);
    power->enterHighPowerMode(HIGH_POWER_LOG_COLLECTION);
    run(1000);
    EXPECT_EQ(cpuSwitches("1000MHz"), 2);
    EXPECT_EQ(cpuSwitches("300MHz"), 1);

    // Without CPU power-down nothing enters.
    power->leaveHighPowerMode(HIGH_POWER_LOG_COLLECTION);
    run(1000);
    // The new setting is read on the next pass, so the following request is dropped and no
    // high-speed switch is recorded.
    sign.powerDownCpu = false;
    run(50);
    power->enterHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
    EXPECT_EQ(cpuSwitches("1000MHz"), 2);
}

// A timeslot of 600 s less the 60 s early wake-up gives 540. After the 20 s repeat timer runs out,
// the announcement is raised again; an invalid time then ends sleep control on the next sleep
// pass.
TEST_F(PowerControl, SleepAnnouncesTheEarliestWakeupOneMinuteEarly) {
    sign.nextOnline_s = 600;
    activateSleep();
    run(120000);
    ASSERT_EQ(power->sleepState(), SLEEP_GOTO_SLEEP);
    EXPECT_EQ(raisedWith(PK_EVENT_ANNOUNCE_SLEEP), std::vector<std::string>{"540"});
    tString source;
    EXPECT_EQ(power->nextWakeupTime(&source), 540);
    EXPECT_EQ(source, "timeslot");

    // No reaction within 20 s: announced again.
    run(22000);
    EXPECT_EQ(raisedWith(PK_EVENT_ANNOUNCE_SLEEP).size(), 2u);
    power->invalidateTime();
    run(2000);
    EXPECT_EQ(power->sleepState(), SLEEP_NOT_ACTIVE);
}

// Entering the wait shows sleep.png on frame 3. The announcement follows on the first sleep pass
// after updates are finished.
TEST_F(PowerControl, WaitsForPendingUpdatesAndShowsSleepImages) {
    sign.sleepFbEna = true;
    sign.updatesFinished = false;
    activateSleep();
    run(122000);
    EXPECT_EQ(power->sleepState(), SLEEP_WAIT_FINISHING_UPDATES);
    EXPECT_EQ(sign.emergency, (std::vector<std::string>{"enter", "image:sleep.png:3"}));
    EXPECT_TRUE(raisedWith(PK_EVENT_ANNOUNCE_SLEEP).empty());
    sign.updatesFinished = true;
    run(2000);
    EXPECT_EQ(raisedWith(PK_EVENT_ANNOUNCE_SLEEP).size(), 1u);
}

// 150 - 60 = 90 is below 180, and each planning pass restarts the stay-online timer, so the state
// never leaves active.
TEST_F(PowerControl, WakeupCandidatesBelow180sKeepTheSignOnline) {
    sign.nextOnline_s = 150;
    activateSleep();
    run(300000);
    EXPECT_EQ(power->sleepState(), SLEEP_ACTIVE);
    EXPECT_EQ(power->onlineReason(), ONLINE_WAKEUP_TOO_CLOSE);
    EXPECT_EQ(power->nextWakeupTime(nullptr), 0);
    EXPECT_TRUE(raisedWith(PK_EVENT_ANNOUNCE_SLEEP).empty());
}

// Mode 7 is handled by no case and gives NO_SLEEP_PLANNING; a timeslot of 0 gives NO_TIMESLOT,
// with its 5 s renewed on every 2 s pass. The mode is printed with a failure.
TEST_F(PowerControl, StayOnlineReasonsByModeAndTimeslot) {
    struct Case {
        tePkDeviceOperationMode mode;
        int64_t timeslot;
        uint8_t reason;
    };
    const Case cases[] = {{PK_OPMODE_SLIDESHOW, 600, ONLINE_SLIDESHOW},
                          {static_cast<tePkDeviceOperationMode>(7), 600, ONLINE_NO_SLEEP_PLANNING},
                          {PK_OPMODE_NORMAL, 0, ONLINE_NO_TIMESLOT}};
    for (const Case& c : cases) {
        sign = Sign();
        sign.mode = c.mode;
        sign.nextOnline_s = c.timeslot;
        power = std::make_unique<pk_powerControl>(&fallback, &sleepEnabled, &updatesFinished, &methods, &nextOnline);
        activateSleep();
        run(400000);
        EXPECT_EQ(power->sleepState(), SLEEP_ACTIVE) << c.mode;
        EXPECT_EQ(power->onlineReason(), c.reason) << c.mode;
    }
}

// By the first planning pass the update time lies 6 s in the past, so it counts from tomorrow:
// about 86394 s, less 60, which is well above 86000.
TEST_F(PowerControl, DailyUpdateAlreadyPastCountsFromTomorrow) {
    sign.dailyUpdate = static_cast<int>(secondsOfDay());  // the pass runs 6 s later
    activateSleep();
    tString source;
    const int64_t wakeup = power->nextWakeupTime(&source);
    EXPECT_EQ(source, "dayly update");
    int64_t expected = sign.dailyUpdate - secondsOfDay();
    if (expected < 0) expected += 86400;
    EXPECT_EQ(wakeup, expected - 60);
    EXPECT_GT(wakeup, 86000);
}

// The scheduled update 4000 s ahead beats the daily update 20000 s ahead and the 100000 s
// timeslot. After switching to dynamic mode, the next sleep pass comes 2 s later, when the
// render-engine time is 2000 s away, which gives 1940.
TEST_F(PowerControl, SchedulerAndRenderEngineCandidates) {
    const int64_t start = kt::clock().wallSeconds();
    sign.scheduler.nextScheduledImageUpdate = start + 4000;
    sign.dailyUpdate = static_cast<int>((secondsOfDay() + 20000) % 86400);
    activateSleep();
    tString source;
    EXPECT_EQ(power->nextWakeupTime(&source), start + 4000 - kt::clock().wallSeconds() - 60);
    EXPECT_EQ(source, "scheduler");

    sign.mode = PK_OPMODE_DYNAMIC;
    sign.scheduler.nextRenderEngineTime = kt::clock().wallSeconds() + 2002;
    run(2000);
    EXPECT_EQ(power->nextWakeupTime(&source), 2000 - 60);
    EXPECT_EQ(source, "render engine");
}

// The nap acts on the first sleep pass even though the time was never made valid, and it announces
// 180 instead of the planned wake-up.
TEST_F(PowerControl, ForcedNapAnnouncesItsSeconds) {
    sign.nextOnline_s = 5000;
    power->setForcedNap(180);
    DfiLogCapture log;
    run(2000);
    EXPECT_EQ(raisedWith(PK_EVENT_ANNOUNCE_SLEEP), std::vector<std::string>{"180"});
    EXPECT_TRUE(log.contains("pwr : force power napping (180 sec)"));
}

// After setTimeValid, the next sleep pass moves time invalid to not active, and the pass after
// that finds sleep disabled and reports it.
TEST_F(PowerControl, TimeBecomingValidStaysOnline10s) {
    run(2000);
    EXPECT_EQ(power->onlineReason(), ONLINE_TIME_INVALID);
    power->setTimeValid();
    EXPECT_EQ(power->onlineReason(), ONLINE_TIME_BECAME_VALID);
    EXPECT_TRUE(power->getTimeValid());
    sign.sleepEnabled = false;
    run(4000);
    EXPECT_EQ(power->onlineReason(), ONLINE_SLEEP_DISABLED);
}

// The facades call from other threads while the power thread runs.
TEST(PowerControlThread, FacadesWhileTheThreadRuns) {
    Sign sign;
    g_sign = &sign;
    kt::ScopedRecordingRunner runner;
    pk_sys sys(".");
    tstPkGeneralMethods methods = table();
    {
        pk_powerControl power(&fallback, &sleepEnabled, &updatesFinished, &methods, &nextOnline);
        power.start();
        for (int i = 0; i < 1000 && power.getStateStr() != "power good"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(power.getStateStr(), "power good");
        for (int i = 0; i < 20; ++i) {
            power.enterHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
            power.stayOnline(25, 120);
            power.setTimeValid();
            power.leaveHighPowerMode(HIGH_POWER_DISPLAY_UPDATE);
            power.nextWakeupTime(nullptr);
            power.highPowerModeActiveDuration();
            power.invalidateTime();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    g_sign = nullptr;
}
