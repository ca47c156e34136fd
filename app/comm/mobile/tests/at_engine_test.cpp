/*
 * Checks pk_mobileControl's AT layer against a simulated modem driven by MobileRig. The cases
 * cover the exact bytes and minimum wait of atCommand, failure and logging on an unpowered port,
 * and the console entry atCmd, which works only in idle and accepts one plain line. They also
 * cover baud-rate probing and switching over a UART attachment, and the argument checks
 * safeAtArgument and digitsOnly.
 */
#include <gtest/gtest.h>

#include "mobile_rig.h"
#include "testsupport/emulator.h"

namespace {

using Attachment = modemsim::SimulatedModem::Attachment;

TEST(AtEngine, WritesClearingLineEndsAroundTheCommandAndWaitsAtLeast200ms) {
    MobileRig rig;
    rig.runUntil(pk_mobileControl::MS_ENABLE_DEVICE, 30);
    // The recorded input is cleared so rawInput holds only the command sent below.
    rig.modem->clearCommands();
    const int64_t start = rig.nowMs();
    tString answer;
    // The timeout asked for is 50 ms, yet the next check expects at least 200 ms to pass.
    EXPECT_TRUE(rig.mc->atCommand(&answer, "at+cgmi", 50, true));
    EXPECT_GE(rig.nowMs() - start, 200);
    // Four CRs and a CRLF come first, to end any partial line in the modem, then the command with
    // its own CRLF.
    EXPECT_EQ(rig.modem->rawInput(), "\r\r\r\r\nat+cgmi\r\n");
    EXPECT_NE(answer.find("huawei"), tString::npos);

    bool timedOut = false;
    // The prefix "+nothing:" never appears in the reply, so the call fails and reports a timeout
    // through the last argument.
    EXPECT_FALSE(rig.mc->atCommand(&answer, "at+cgmi", 200, true, "+nothing:", nullptr, false, &timedOut));
    EXPECT_TRUE(timedOut);
    // With a prefix, answer holds only what follows "csq:" on that line, here " 99,99".
    EXPECT_TRUE(rig.mc->atCommand(&answer, "at+csq", 200, true, "csq:"));
    EXPECT_EQ(answer, " 99,99");
}

TEST(AtEngine, ClosedPortFailsAndIsLogged) {
    MobileRig rig;
    rig.runUntil(pk_mobileControl::MS_ENABLE_DEVICE, 30);
    rig.modem->setPowered(false);
    tString answer = "x";
    EXPECT_FALSE(rig.mc->atCommand(&answer, "at", 200, true));
    // A failed call clears the answer; the "x" put in beforehand must not survive.
    EXPECT_TRUE(answer.empty());
    EXPECT_TRUE(rig.log.contains("umts: opening serial device failed ("));
}

TEST(AtEngine, ConsoleOnlyInIdleAndOnlyOneLine) {
    MobileRig rig;
    tString answer;
    // Before idle the console is refused with the text "not idle", and not a byte reaches the
    // modem.
    EXPECT_FALSE(rig.mc->atCmd(&answer, "ati", 500, false));
    EXPECT_EQ(answer, "not idle");
    EXPECT_TRUE(rig.modem->rawInput().empty());
    ASSERT_TRUE(rig.runUntil(pk_mobileControl::MS_IDLE, 60));
    EXPECT_TRUE(rig.mc->atCmd(&answer, "at+cgmm", 500, false));
    EXPECT_NE(answer.find("me909s-120"), tString::npos);
    // Embedded CR/LF, a trailing LF, an empty line and an escape character are each refused.
    for (const char* hostile : {"at\r\natd112", "at\n", "", "at\x1b"}) {
        EXPECT_FALSE(rig.mc->atCmd(&answer, hostile, 500, false)) << hostile;
    }
    // A 300-character line is refused as too long.
    EXPECT_FALSE(rig.mc->atCmd(&answer, tString(300, 'a'), 500, false));
}

TEST(AtEngine, OnlyTwoBaudRatesAreAccepted) {
    MobileRig rig(Attachment::Uart);
    // A rate other than the two accepted ones fails before anything is written to the port.
    EXPECT_FALSE(rig.mc->setBaudrate(57600, rig.modem->controlLine()));
    EXPECT_TRUE(rig.log.contains("umts: invalid baud rate 57600"));
    EXPECT_TRUE(rig.modem->rawInput().empty());
}

TEST(AtEngine, ProbesFromSlowAndSwitchesTheModem) {
    modemsim::ModemScript script;
    script.baud = 19200;
    MobileRig rig(Attachment::Uart, script);
    rig.modem->setPowered(true);
    // The modem listens at 19200. 9600 is tried first, then 19200 answers, then the switch command
    // is sent.
    EXPECT_TRUE(rig.mc->setBaudrate(3000000, rig.modem->controlLine()));
    EXPECT_EQ(rig.modem->baud(), 3000000u);
    const auto commands = rig.modem->commands();
    ASSERT_EQ(commands.size(), 2u);  // 9600 was noise; 19200 answered "at", then the switch
    EXPECT_EQ(commands[0], "at");
    EXPECT_EQ(commands[1], "at+ipr=3000000");
    EXPECT_TRUE(rig.log.contains("umts: modem operating on baudrate: 19200, switch to 3000000"));
    EXPECT_TRUE(rig.log.contains("umts: successful switched to baudrate 3000000"));
}

TEST(AtEngine, ModemAtTheWantedRateIsFoundLastAndLeftThere) {
    // The check needs a 3000000-baud serial line, which qemu-user does not carry.
    OVRA_SKIP_UNDER_QEMU_USER("qemu-user carries no serial speed above 460800 baud");
    modemsim::ModemScript script;
    script.baud = 3000000;
    MobileRig rig(Attachment::Uart, script);
    rig.modem->setPowered(true);
    EXPECT_TRUE(rig.mc->setBaudrate(3000000, rig.modem->controlLine()));
    EXPECT_TRUE(rig.log.contains("umts: modem operating on desired baudrate: 3000000"));
    // Only the probe "at" is sent; a modem already at the wanted rate gets no at+ipr.
    EXPECT_EQ(rig.modem->commands(), std::vector<std::string>{"at"});
}

TEST(AtEngine, SilentModemFailsTheSwitch) {
    MobileRig rig(Attachment::Uart);
    // The modem is never powered here, so no probe is answered.
    EXPECT_FALSE(rig.mc->setBaudrate(115200, rig.modem->controlLine()));
    EXPECT_TRUE(rig.log.contains("umts: setting desired baudrate (115200 baud) failed"));
}

TEST(AtEngine, ArgumentsForAtLinesHoldNoQuotesOrControls) {
    EXPECT_TRUE(pk_mobileControl::safeAtArgument("web.provider.de"));
    EXPECT_TRUE(pk_mobileControl::safeAtArgument("*100#"));
    // Quotes, line breaks and backslashes are each refused, since they could end the quoted
    // argument or start a new AT line.
    for (const char* bad : {"a\"", "a\r\nat+cmgd=1", "a\n", "a\\"}) EXPECT_FALSE(pk_mobileControl::safeAtArgument(bad));
    EXPECT_TRUE(pk_mobileControl::digitsOnly("1234", 4, 8));
    EXPECT_FALSE(pk_mobileControl::digitsOnly("12a4", 4, 8));
    EXPECT_FALSE(pk_mobileControl::digitsOnly("123", 4, 8));
}

} // namespace
