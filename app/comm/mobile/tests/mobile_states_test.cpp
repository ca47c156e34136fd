/*
 * Drives pk_mobileControl through its states on a MobileRig, one loop() pass at a time. Each test
 * then checks the transition lines in the captured log, the journal lines, the commands the
 * simulated modem received and the duties RecordingServices recorded. Waits are measured as nowMs
 * differences on the rig's manual clock, so expected durations are exact or tightly bounded.
 * Table-driven tests build a fresh rig inside the loop for each case, because MobileRig::current
 * allows only one live rig.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mobile_rig.h"
#include "testsupport/emulator.h"

namespace {

using Attachment = modemsim::SimulatedModem::Attachment;
using modemsim::SimState;
using MS = pk_mobileControl;

// Counts log lines that contain part anywhere, for transitions that must be logged an exact number
// of times.
int countLines(const MobileRig& rig, const std::string& part) {
    const auto lines = rig.log.lines();
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Needs an exact match of a whole journal line, not a substring.
bool journalHas(const MobileRig& rig, const std::string& line) {
    return std::find(rig.journal.begin(), rig.journal.end(), line) != rig.journal.end();
}

TEST(MobileStates, StateTexts) {
    const char* expected[] = {"deactivated", "stopped", "enable device", "set pin", "wait for carrier",
                              "start daemon", "start connections", "pause", "idle"};
    // The state number is the index into expected; numbers past 8 and below 0 both read "INVALID".
    for (int s = 0; s <= 8; ++s) EXPECT_STREQ(MS::stateText(s), expected[s]);
    EXPECT_STREQ(MS::stateText(9), "INVALID");
    EXPECT_STREQ(MS::stateText(-1), "INVALID");
}

// With mobile disabled, each pass costs exactly 2000 ms of clock and stays deactivated. The
// transition is logged only on the first pass, and the modem is never powered or sent any bytes.
TEST(MobileStates, WithoutModemFittedEveryPassDeactivatesAndTakesTwoSeconds) {
    MobileRig rig;
    rig.cfg.mobileEna = false;
    for (int i = 0; i < 3; ++i) {
        const int64_t start = rig.nowMs();
        rig.mc->loop();
        EXPECT_EQ(rig.nowMs() - start, 2000);
        EXPECT_EQ(rig.mc->state(true), "deactivated");
    }
    EXPECT_EQ(countLines(rig, "umts: stopped -> deactivated"), 1);
    EXPECT_TRUE(rig.modem->rawInput().empty());
    EXPECT_FALSE(rig.modem->powered());
}

TEST(MobileStates, NormalRoadToIdleOverUsb) {
    MobileRig rig;
    rig.mc->loop();
    // The first pass stops the link with a 15 s restart countdown, which is why reaching idle is
    // given up to 80 passes.
    EXPECT_EQ(rig.mc->state(true), "stopped (restart in 15 s)");
    ASSERT_TRUE(rig.runUntil(MS::MS_IDLE, 80));
    for (const char* line : {"umts: stopped -> enable device (reason: service was stopped)",
                             "umts: enable device -> set pin (reason: device ready, check sim pin)",
                             "umts: set pin -> wait for carrier (reason: pin set successfully)",
                             "umts: wait for carrier -> start daemon (reason: carrier detected)",
                             "umts: start daemon -> start connections (reason: wvdial opened a ppp interface)",
                             "umts: start connections -> idle (reason: connections running (check openvpn connection in idle state))",
                             "umts: setting authdata to context 1 successful"})
        EXPECT_TRUE(rig.log.contains(line)) << line;
    // The dial file names the data node ttyUSB0, not the control node, and the dialler starts
    // once, as attempt 0.
    EXPECT_EQ(rig.calls("dialFile"), std::vector<std::string>{"dialFile " + rig.dir.path() + "/ttyUSB0"});
    EXPECT_EQ(rig.calls("startDialer"), std::vector<std::string>{"startDialer 0"});
    // Two more passes in idle let the detailed text carry the RSSI and registration read from the
    // modem.
    rig.passes(2);
    EXPECT_EQ(rig.mc->state(false), "idle (usb mode)");
    EXPECT_EQ(rig.mc->state(true), "idle (rssi: -67dBm, excellent)<br/>registered (home) - E-UTRAN");
    tMobileState m;
    // getState refuses a null target and fills a given one.
    EXPECT_FALSE(rig.mc->getState(nullptr));
    ASSERT_TRUE(rig.mc->getState(&m));
    EXPECT_EQ(m.lac, 0x1A2Bu);
    EXPECT_EQ(m.cid, 0x01C3D4E5u);
    EXPECT_EQ(m.device.imei, "867223020123456");
    EXPECT_EQ(m.sim.ccid, "89490200001234567890");
    EXPECT_EQ(m.sim.number, "+491701234567");
    EXPECT_FALSE(rig.calls("ping").empty());
    // The SMS check runs only while smsEnabled is set: no call before it is set, exactly one on
    // the next pass after.
    EXPECT_TRUE(rig.calls("sms").empty());
    rig.cfg.smsEnabled = true;
    rig.passes(1);
    EXPECT_EQ(rig.calls("sms").size(), 1u);
}

// One SIM scenario: the SIM answer, how many state reads fail first, the configured PIN, the
// expected end state, the logged reason and an optional journal line.
struct SimCase {
    SimState sim;
    unsigned failures;
    const char* pin;
    int endState;
    const char* reason;
    const char* journal;
};

TEST(MobileStates, PinProcedureOverSimAnswers) {
    // The PIN "12;at+cmgd=1" must end as a wrong PIN, and the cmgd check below proves its text
    // never reached the line; one failed SIM read still succeeds but is journalled as "4/1".
    const SimCase cases[] = {
        {SimState::Ready, 0, "1234", MS::MS_WAIT_FOR_CARRIER, "SIM is ready", nullptr},
        {SimState::Pin, 0, "1234", MS::MS_WAIT_FOR_CARRIER, "pin set successfully", nullptr},
        {SimState::Pin, 0, "4321", MS::MS_STOPPED, "can't set pin: wrong pin",
         "4/0 setting SIM PIN failed, wrong pin, UMTS disabled"},
        {SimState::Pin, 0, "12;at+cmgd=1", MS::MS_STOPPED, "can't set pin: wrong pin", nullptr},
        {SimState::Puk, 0, "1234", MS::MS_STOPPED, "SIM PUK required", "4/0 SIM PUK required, UMTS disabled"},
        {SimState::Puk2, 0, "1234", MS::MS_STOPPED, "SIM PUK 2 required", "4/0 SIM PUK 2 required, UMTS disabled"},
        {SimState::Pin2, 0, "1234", MS::MS_STOPPED, "SIM PIN 2 required", "4/0 SIM PIN 2 required, UMTS disabled"},
        {SimState::Failure, 0, "1234", MS::MS_STOPPED, "SIM card malfunction (sim not inserted)",
         "4/0 SIM card malfunction [sim not inserted]"},
        {SimState::Pin, 1, "1234", MS::MS_WAIT_FOR_CARRIER, "pin set successfully",
         "4/1 retrieve SIM state took two attemps"},
    };
    for (const SimCase& c : cases) {
        modemsim::ModemScript script;
        script.sim = c.sim;
        script.simFailures = c.failures;
        MobileRig rig(Attachment::Usb, script);
        rig.cfg.pin = c.pin;
        ASSERT_TRUE(rig.runUntil(MS::MS_ENABLE_DEVICE, 30)) << c.reason;
        // Up to 40 passes to leave enable device, then up to 3 more toward the end state; runUntil
        // is not asserted here, so the next EXPECT reports the reached state together with the
        // reason.
        for (int i = 0; i < 40 && rig.mc->currentState() == MS::MS_ENABLE_DEVICE; ++i) rig.mc->loop();
        rig.runUntil(c.endState, 3);
        EXPECT_EQ(rig.mc->currentState(), c.endState) << c.reason;
        EXPECT_TRUE(rig.log.contains(std::string("(reason: ") + c.reason + ")")) << c.reason;
        if (c.journal) {
            EXPECT_TRUE(journalHas(rig, c.journal)) << c.journal;
        }
        for (const std::string& command : rig.modem->commands())
            EXPECT_EQ(command.find("cmgd"), std::string::npos) << "a PIN text reached the line: " << command;
        // Only PUK, PUK2 and PIN2 make the controller call disableMobile, exactly once;
        // pukRequired is true for PUK alone.
        const bool needsPerson = c.sim == SimState::Puk || c.sim == SimState::Puk2 || c.sim == SimState::Pin2;
        EXPECT_EQ(rig.disableMobileCalls, needsPerson ? 1 : 0) << c.reason;
        EXPECT_EQ(rig.mc->pukRequired(), c.sim == SimState::Puk) << c.reason;
    }
}

TEST(MobileStates, PukFromTheWebRecoversThePin) {
    modemsim::ModemScript script;
    script.sim = SimState::Puk;
    MobileRig rig(Attachment::Usb, script);
    // A seven-character text ending in a quote and a four-digit text are refused; eight digits are
    // accepted.
    EXPECT_FALSE(rig.mc->setPuk("1234567\""));
    EXPECT_FALSE(rig.mc->setPuk("1234"));
    EXPECT_TRUE(rig.mc->setPuk("12345678"));
    rig.cfg.pin = "9876";
    ASSERT_TRUE(rig.runUntil(MS::MS_IDLE, 80));
    EXPECT_TRUE(rig.log.contains("(reason: recovering sim pin with sim puk o.k.)"));
    EXPECT_TRUE(journalHas(rig, "4/2 SIM PIN with SIM PUK recovered"));
    const auto commands = rig.modem->commands();
    // The recovery command carries the PUK followed by the PIN set after setPuk, so the PIN is
    // read when the recovery runs.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "at+cpin=\"12345678\",\"9876\""), commands.end());
}

TEST(MobileStates, OtherPinErrorsAreRetriedFourTimes) {
    modemsim::ModemScript script;
    script.wrongPinError = 3;
    MobileRig rig(Attachment::Usb, script);
    rig.cfg.pin = "4321";
    ASSERT_TRUE(rig.runUntil(MS::MS_ENABLE_DEVICE, 30));
    for (int i = 0; i < 40 && rig.mc->currentState() == MS::MS_ENABLE_DEVICE; ++i) rig.mc->loop();
    EXPECT_TRUE(rig.log.contains("(reason: setting pin failed 4 times)"));
    const auto commands = rig.modem->commands();
    // Five PIN commands mean the first try plus four retries, and each retry logs one "set pin ->
    // set pin" line.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "at+cpin=4321"), 5);
    // Entering "set pin" again is logged each time; other states are not.
    EXPECT_EQ(countLines(rig, "umts: set pin -> set pin (reason: setting pin failed, retry)"), 4);
    // Stopping while already stopped must not log a "stopped -> stopped" transition.
    rig.mc->stopMobile("again", "", false);
    rig.passes(1);
    EXPECT_EQ(countLines(rig, "umts: stopped -> stopped"), 0);
}

TEST(MobileStates, DialWaitGrowsAndSixTimeOutsStopTheLink) {
    MobileRig rig;
    // With no "ppp0" ever appearing, every dial attempt times out.
    rig.connectOnDial = false;
    ASSERT_TRUE(rig.runUntil(MS::MS_START_DAEMON, 80));
    ASSERT_TRUE(rig.runUntil(MS::MS_STOPPED, 400));
    ASSERT_EQ(rig.dialerStartsMs.size(), 6u);
    for (size_t i = 1; i < rig.dialerStartsMs.size(); ++i) {
        const int64_t waited = rig.dialerStartsMs[i] - rig.dialerStartsMs[i - 1];
        // The gap before attempt i grows by 5 s per attempt: i=1 must lie in 40000..44999 ms, and
        // i=5 in 60000..64999 ms.
        const int64_t wanted = (40 + 5 * int64_t(i - 1)) * 1000;
        EXPECT_GE(waited, wanted) << i;
        EXPECT_LT(waited, wanted + 5000) << i;
    }
    EXPECT_TRUE(rig.log.contains("umts: wvdial did not open a ppp interface within 6 attempts"));
    EXPECT_TRUE(journalHas(rig, "4/1 connection stopped, wvdial did not open a ppp interface"));
    // After the sixth time-out the link stops with a 35 s restart.
    EXPECT_EQ(rig.mc->state(true), "stopped (restart in 35 s)");
}

TEST(MobileStates, ThreeMissingPpp0ChecksStartTheDialerAgain) {
    MobileRig rig;
    ASSERT_TRUE(rig.runUntil(MS::MS_IDLE, 80));
    // "ppp0" vanishes and redialling will not bring it back; the controller must miss it for at
    // least 20 s before it starts the dialler again.
    rig.connectOnDial = false;
    rig.ppp0 = false;
    const int64_t start = rig.nowMs();
    ASSERT_TRUE(rig.runUntil(MS::MS_START_DAEMON, 60));
    EXPECT_GE(rig.nowMs() - start, 20000);
    EXPECT_TRUE(rig.log.contains("umts: idle -> start daemon (reason: no ppp interface present)"));
}

TEST(MobileStates, PauseKeepsIdleDutiesAndEndsWithAShortRestart) {
    MobileRig rig;
    ASSERT_TRUE(rig.runUntil(MS::MS_IDLE, 80));
    // Pausing from idle powers the modem off and stops the dialler; a repeated pause(true) must
    // not log a second transition into pause.
    rig.mc->pause(true);
    rig.mc->loop();
    EXPECT_EQ(rig.mc->currentState(), MS::MS_PAUSE);
    EXPECT_FALSE(rig.modem->powered());
    EXPECT_EQ(rig.calls("stopDialer").size(), 2u);  // the first stop at start, then the pause
    rig.mc->pause(true);
    rig.mc->loop();
    EXPECT_EQ(countLines(rig, "-> pause"), 1);
    // The modem is off: "ppp0" went with the dialler and is missed in pause too.
    ASSERT_TRUE(rig.runUntil(MS::MS_START_DAEMON, 40));
    rig.mc->pause(true);
    rig.mc->loop();
    // Ending the pause stops the link with a 2 s restart instead of the 15 s one seen at start-up.
    rig.mc->pause(false);
    rig.mc->loop();
    EXPECT_EQ(rig.mc->state(true), "stopped (restart in 2 s)");
    EXPECT_TRUE(rig.log.contains("umts: pause -> stopped (reason: pause deactivated)"));
}

TEST(MobileStates, FailuresOfTheLinkStopIt) {
    // Four ways to lose an idle link: failing pings, RSSI 99 from the modem, the wall clock moved
    // a day on while resetAtMidnight is set, and a stop request with a reason. The first two are
    // journalled as category 1, the others as category 2, and every one reports linkStopped.
    struct Case {
        const char* what;
        const char* reason;
        const char* journal;
    } cases[] = {
        {"ping", "ping check failed", "4/1 connection stopped, ping check failed"},
        {"signal", "very poor signal quality", "4/1 connection stopped, very poor signal quality"},
        {"midnight", "reset at midnight", "4/2 connection stopped, reset at midnight"},
        {"request", "configuration changed", "4/2 connection stopped, configuration changed"},
    };
    for (const Case& c : cases) {
        MobileRig rig;
        rig.cfg.umtsControl.resetAtMidnight = true;
        ASSERT_TRUE(rig.runUntil(MS::MS_IDLE, 80)) << c.what;
        const std::string what = c.what;
        if (what == "ping") rig.pingOk = false;
        if (what == "signal") rig.modem->edit([](modemsim::ModemScript& s) { s.rssi = 99; });
        if (what == "midnight") rig.clock->setWallSeconds(rig.clock->wallSeconds() + 86400);
        if (what == "request") rig.mc->stopMobile("", "configuration changed", false);
        ASSERT_TRUE(rig.runUntil(MS::MS_STOPPED, 60)) << c.what;
        EXPECT_TRUE(rig.log.contains(std::string("-> stopped (reason: ") + c.reason + ")")) << c.what;
        EXPECT_TRUE(journalHas(rig, c.journal)) << c.what;
        EXPECT_FALSE(rig.calls("linkStopped").empty());
    }
}

TEST(MobileStates, MissingDevicesWaitByBoardRevision) {
    // The modem's nodes are moved where the controller does not look, so the devices never come
    // online. After at least 80 s the link stops; revision 2 restarts in 300 s and revision 5 in
    // 25 s.
    for (int revision : {2, 5}) {
        MobileRig rig;
        rig.baseRevision = revision;
        rig.modem->placeAt(rig.dir.path() + "/elsewhere0", rig.dir.path() + "/elsewhere2");
        ASSERT_TRUE(rig.runUntil(MS::MS_ENABLE_DEVICE, 30));
        const int64_t start = rig.nowMs();
        ASSERT_TRUE(rig.runUntil(MS::MS_STOPPED, 100));
        EXPECT_GE(rig.nowMs() - start, 80000);
        EXPECT_TRUE(rig.log.contains("(reason: devices not online, wait longer)"));
        EXPECT_EQ(rig.mc->state(true), revision == 2 ? "stopped (restart in 300 s)" : "stopped (restart in 25 s)");
    }
}

TEST(MobileStates, UartModemIsProbedSwitchedAndIdles) {
    OVRA_SKIP_UNDER_QEMU_USER("qemu-user carries no serial speed above 460800 baud");
    modemsim::ModemScript script;
    // The modem starts at 9600 baud; the controller must find it in slow mode and switch it to
    // 3000000 baud.
    script.baud = 9600;
    MobileRig rig(Attachment::Uart, script);
    ASSERT_TRUE(rig.runUntil(MS::MS_IDLE, 80));
    EXPECT_TRUE(rig.log.contains("umts: uart device is available, responded 'OK' in slow mode"));
    EXPECT_EQ(rig.modem->baud(), 3000000u);
    EXPECT_EQ(rig.mc->state(true), "idle (uart mode)");
}

// Even with mobile disabled, 10 passes must check OpenVPN exactly twice.
TEST(MobileStates, OpenVpnIsCheckedEveryFifthPass) {
    MobileRig rig;
    rig.cfg.mobileEna = false;
    rig.passes(10);
    EXPECT_EQ(rig.calls("openVpn").size(), 2u);
}

} // namespace
