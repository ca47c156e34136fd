/*
 * Tests tMobileLink and the SMS and credit paths of pk_mobileControl, using MobileRig with a
 * recorded command runner and a work directory. The cases cover the dial file written from a
 * template and its refusal of values with line breaks, and the dialer and ping argument vectors.
 * They also cover the ping check that stops the link after its trials, OpenVPN supervision and
 * single-file checks, SMS commands, and the remaining-credit query in its direct and future-based
 * forms. The helpers write and read files, read permission bits and look for one recorded call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "kt/tFile.h"
#include "mobile/mobile_link.h"
#include "mobile_rig.h"

namespace {

using Attachment = modemsim::SimulatedModem::Attachment;
using Argv = std::vector<std::string>;

// Each call overwrites the file.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Returns only the permission bits, or 0 when stat fails.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0;
}
// Looks for a recorded call whose argument vector matches exactly.
bool called(MobileRig& rig, const Argv& argv) {
    const auto calls = rig.runner->calls();
    return std::find(calls.begin(), calls.end(), argv) != calls.end();
}

// Creates the mobile directory with a dial template in which each setting is a <placeholder>, then
// runs the loop once so the controller takes its settings.
struct LinkRig : MobileRig {
    LinkRig() : MobileRig(Attachment::Usb, {}, true), link(*mc) {
        ::mkdir((dir.path() + "/mobile").c_str(), 0755);
        writeFile(dir.path() + "/mobile/wvdial.conf.0",
                  "Modem = <device>\nPhone = <dialString>\nUsername = <userName>\nPassword = <userPassword>\n"
                  "Init3 = AT+CGDCONT=1,\"IP\",\"<domainName>\"\n");
        mc->loop();  // takes the settings
    }
    tMobileLink link;
};

TEST(DialLink, DialFileFromTheTemplateReadableByRootOnly) {
    LinkRig rig;
    rig.cfg.umtsControl.atdDialString = "*99#";
    rig.cfg.umtsControl.providerDomain = "internet";
    rig.cfg.umtsControl.password = "geheim";
    // The controller reads the changed configuration only on a loop pass, so each test runs one
    // after setting fields.
    rig.mc->loop();
    rig.link.writeDialFile("/dev/ttyUSB0");
    const std::string dial = rig.dir.path() + "/wvdial.conf";
    // An empty username is written as "blank"; every other placeholder takes its configured value.
    EXPECT_EQ(readFile(dial), "Modem = /dev/ttyUSB0\nPhone = *99#\nUsername = blank\nPassword = geheim\n"
                              "Init3 = AT+CGDCONT=1,\"IP\",\"internet\"\n");
    // The file holds the password, so its permission bits must be 0600.
    EXPECT_EQ(modeOf(dial), 0600u);
    // The missing template was replaced by the default and that stored.
    EXPECT_NE(std::find(rig.controllerCalls.begin(), rig.controllerCalls.end(), "setMobileConfig wvdial.conf.0"),
              rig.controllerCalls.end());
}

TEST(DialLink, HostileValuesNeverReachTheDialFile) {
    struct Case {
        const char* field;
        const char* value;
    } cases[] = {{"user", "u\nInit9 = ATD112"}, {"password", "p\r\nx"}, {"dial", "*99#\nAuto DNS = off"},
                 {"domain", "internet\n[Dialer x]"}};
    // Each value carries a line break that could add a wvdial setting or section, so no dial file
    // is written at all.
    for (const Case& c : cases) {
        LinkRig rig;
        const std::string f = c.field;
        if (f == "user") rig.cfg.umtsControl.username = c.value;
        if (f == "password") rig.cfg.umtsControl.password = c.value;
        if (f == "dial") rig.cfg.umtsControl.atdDialString = c.value;
        if (f == "domain") rig.cfg.umtsControl.providerDomain = c.value;
        rig.mc->loop();
        rig.link.writeDialFile("/dev/ttyUSB0");
        EXPECT_FALSE(tFileInfo::exists((rig.dir.path() + "/wvdial.conf").c_str())) << c.field;
        EXPECT_TRUE(rig.log.contains("umts: dial file not written")) << c.field;
    }
    LinkRig rig;
    // A template path that climbs out of the directory falls back to the default template, so no
    // line of /etc/passwd ends up in the dial file.
    rig.cfg.cfgFileTemplate = "../../etc/passwd";
    rig.mc->loop();
    rig.link.writeDialFile("/dev/ttyUSB0");
    EXPECT_TRUE(rig.log.contains("umts: config file template not determined, set to default"));
    EXPECT_EQ(readFile(rig.dir.path() + "/wvdial.conf").find("root:"), std::string::npos);
}

TEST(DialLink, DiallerAndPingArgumentVectors) {
    LinkRig rig;
    // The attempt argument counts from 0, so 2 is logged as attempt 3. Leftover wvdial and pppd
    // processes are killed before the start.
    rig.link.startDialer(2);
    EXPECT_TRUE(rig.log.contains("umts: run wvdial (attempt 3)"));
    const auto calls = rig.runner->calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], (Argv{"killall", "-q", "-s", "KILL", "wvdial"}));
    EXPECT_EQ(calls[calls.size() - 2], (Argv{"killall", "-q", "-s", "KILL", "pppd"}));
    EXPECT_EQ(calls.back(), Argv{"wvdial"});
    rig.cfg.logWvDial = true;
    rig.mc->loop();
    rig.link.startDialer(0);
    // With logging on, ">>" and the log path are handed over as extra arguments.
    EXPECT_EQ(rig.runner->calls().back(), (Argv{"wvdial", ">>", rig.dir.path() + "/wvdial.log"}));

    rig.runner->answer("ping", {0, "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"});
    EXPECT_TRUE(rig.link.ping(""));
    EXPECT_TRUE(called(rig, {"ping", "-nq", "9.9.9.9", "-I", "ppp0", "-c", "1"}));
    rig.runner->answer("ping", {1, "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n"});
    EXPECT_FALSE(rig.link.ping("example.org"));
    EXPECT_TRUE(rig.log.contains("umts: ping failed: 1 transmitted, 0 received"));
    // Exit code 2 with no output yields "no result" instead of counts.
    rig.runner->answer("ping", {2, ""});
    EXPECT_FALSE(rig.link.ping("example.org"));
    EXPECT_TRUE(rig.log.contains("umts: ping failed: no result"));
    rig.runner->clearCalls();
    // An option-like host, shell metacharacters, a line break and backticks are each refused
    // before any command runs.
    for (const char* hostile : {"-f", "a;reboot", "$(reboot)", "a\nb", "`id`"}) EXPECT_FALSE(rig.link.ping(hostile)) << hostile;
    EXPECT_TRUE(rig.runner->calls().empty());
}

TEST(DialLink, PingCheckStopsTheLinkAfterTheTrials) {
    LinkRig rig;
    rig.cfg.umtsControl.trialCount = 2;
    rig.cfg.umtsControl.pingInterval = 10;
    rig.mc->loop();
    rig.runner->answer("ping", {1, "1 packets transmitted, 0 received\n"});
    // The first step only switches the check on and keeps the link.
    EXPECT_TRUE(rig.link.pingCheckStep());  // switched on
    EXPECT_TRUE(rig.log.contains("umts: activate ping check"));
    rig.clock->advanceMs(1000);
    EXPECT_TRUE(rig.link.pingCheckStep());  // first failure
    // No ping is sent until the interval has passed.
    EXPECT_TRUE(rig.link.pingCheckStep());  // interval not over
    rig.clock->advanceMs(10000);
    // The second failure reaches trialCount 2, so the step returns false to stop the link.
    EXPECT_FALSE(rig.link.pingCheckStep());
    EXPECT_TRUE(rig.log.contains("umts: ping failed (2 times)"));
}

TEST(OpenVpnLink, SupervisionStartsAtTheSeventhCheckAndStopsStrays) {
    LinkRig rig;
    writeFile(rig.dir.path() + "/ca.crt", "x");
    tOpenVpn t;
    t.id = 3;
    t.enabled = true;
    t.server = "vpn.example.org";
    t.port = 1194;
    t.caFile = "ca.crt";
    t.certFile = "c.crt";
    t.keyFile = "c.key";
    rig.tunnels.push_back(t);
    const std::string conf = rig.dir.path() + "/openvpn_3.conf";
    // PID 77 is an openvpn process with a foreign config and is a stray. PID 78 only names the
    // config in an editor and is not openvpn.
    rig.runner->answer("ps", {0, "  PID COMMAND\n  77 /usr/sbin/openvpn /home/x/other.conf\n  78 vim " + conf + "\n"});
    // Checks 1 to 6 start nothing; the seventh check starts the tunnel.
    for (int check = 1; check <= 6; ++check) {
        rig.link.checkOpenVpn();
        EXPECT_FALSE(called(rig, {"openvpn", conf})) << check;
    }
    EXPECT_TRUE(called(rig, {"kill", "77"}));
    EXPECT_FALSE(called(rig, {"kill", "78"}));
    rig.link.checkOpenVpn();
    EXPECT_TRUE(called(rig, {"openvpn", conf}));
    EXPECT_EQ(rig.tunnels[0].errorCount, 0);
    EXPECT_EQ(modeOf(conf), 0600u);

    rig.runner->answer("ps", {0, "  90 openvpn " + conf + "\n"});
    // Once the tunnel interface is present, the running process is adopted by PID and not killed.
    rig.interfacePresent = true;
    rig.link.checkOpenVpn();
    EXPECT_TRUE(rig.tunnels[0].processRunning);
    EXPECT_EQ(rig.tunnels[0].process, 90);
    EXPECT_FALSE(called(rig, {"kill", "90"}));
    // A link stop counts one error against each tunnel.
    rig.link.linkStopped();
    EXPECT_EQ(rig.tunnels[0].errorCount, 1);
}

TEST(OpenVpnLink, SingleFileWithScriptsIsNotStarted) {
    LinkRig rig;
    writeFile(rig.dir.path() + "/mine.ovpn", "client\ndev tun\nup /tmp/evil.sh\n");
    tOpenVpn t;
    t.id = 1;
    t.enabled = true;
    t.singleFile = true;
    t.ovpnFile = "mine.ovpn";
    // An "up" line would run a program, so no config file is made and the path is empty.
    EXPECT_EQ(rig.link.createOpenVpnConfigFile(t), "");
    EXPECT_TRUE(rig.log.contains("which runs programs"));
    writeFile(rig.dir.path() + "/mine.ovpn", "client\ndev tun\n");
    EXPECT_EQ(rig.link.createOpenVpnConfigFile(t), rig.dir.path() + "/openvpn_1.conf");
    // "dev tun" gets the tunnel id appended, giving tun1.
    EXPECT_EQ(readFile(rig.dir.path() + "/openvpn_1.conf"), "client\ndev tun1\n");
    t.ovpnFile = "../../etc/shadow";
    rig.link.createOpenVpnConfigFile(t);
    // A path that climbs out of the work directory is reported as a missing file.
    EXPECT_TRUE(rig.log.contains("ovpn: error, ovpn file does not exist ('../../etc/shadow')"));
}

TEST(SmsCommands, DeletedFirstThenOnlyAllowedSendersAreHeard) {
    modemsim::ModemScript script;
    // Messages 1 and 4 come from listed numbers, the second in national form. Message 2 is not on
    // the list, and message 3 has no sender at all.
    script.sms = {{1, "REC UNREAD", "+4917099", "cmd.luvorn.reboot"},
                  {2, "REC UNREAD", "+4915511", "cmd.luvorn.reboot"},
                  {3, "REC UNREAD", "", "Bild7"},
                  {4, "REC UNREAD", "017099", "Bild7"}};
    MobileRig rig(Attachment::Usb, script, true);
    rig.cfg.smsEnabled = true;
    rig.cfg.umtsControl.userEnabled = false;
    rig.cfg.whiteList = "Service: +4917099, Notdienst: 0171 (Nacht)";
    ASSERT_TRUE(rig.runUntil(pk_mobileControl::MS_IDLE, 80));
    rig.passes(1);
    // Every message is deleted, the refused ones included.
    EXPECT_TRUE(rig.modem->script().sms.empty());
    const auto commands = rig.modem->commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "at+cmgl=\"ALL\""), commands.end());
    for (const char* del : {"at+cmgd=1", "at+cmgd=2", "at+cmgd=3", "at+cmgd=4"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), del), commands.end()) << del;
    // Only two actions result: the reboot from message 1 and the image from message 4. The same
    // image named by the sender-less message 3 is not shown.
    EXPECT_EQ(rig.controllerCalls, (std::vector<std::string>{"event 6 sms reboot advised", "show bild7.png 1 12"}));
    EXPECT_TRUE(rig.log.contains("umts: received sms from blacklisted sender +4915511"));
}

TEST(SmsCommands, StartSwitchesTheDataLinkOnlyWhenOff) {
    modemsim::ModemScript script;
    script.sms = {{5, "REC UNREAD", "+4917099", "cmd.luvorn.mobile.start"}};
    MobileRig rig(Attachment::Usb, script, true);
    rig.cfg.smsEnabled = true;
    rig.cfg.umtsControl.userEnabled = false;
    // With any sender allowed, the white list is not consulted.
    rig.cfg.allowAnySender = true;
    ASSERT_TRUE(rig.runUntil(pk_mobileControl::MS_IDLE, 80));
    rig.passes(1);
    EXPECT_TRUE(rig.modem->script().sms.empty());
    // The start command enabled data through the callback and then stopped the link with
    // "configuration changed".
    EXPECT_TRUE(rig.cfg.umtsControl.userEnabled);
    EXPECT_NE(std::find(rig.journal.begin(), rig.journal.end(), "4/2 connection stopped, configuration changed"),
              rig.journal.end());
    EXPECT_EQ(rig.mc->currentState(), pk_mobileControl::MS_STOPPED);
}

TEST(CreditQuery, AsksTheNetworkAndKeepsItsAnswer) {
    MobileRig rig(Attachment::Usb, {}, true);
    rig.cfg.umtsControl.creditRequestStr = "*100#";
    rig.cfg.umtsControl.userEnabled = false;
    rig.cfg.smsEnabled = true;
    ASSERT_TRUE(rig.runUntil(pk_mobileControl::MS_IDLE, 80));
    // The network's reply comes back without the modem's final OK.
    const tString answer = rig.mc->getRemainingCredit();
    EXPECT_NE(answer.find("Ihr Guthaben betraegt 5,00 EUR"), tString::npos) << answer;
    EXPECT_EQ(answer.find("OK"), tString::npos);
    // A code with a quote and CRLF could add a second AT line, so it is refused with a fixed text.
    rig.cfg.umtsControl.creditRequestStr = "*100#\",15\r\nat+cmgd=1";
    rig.passes(1);
    EXPECT_EQ(rig.mc->getRemainingCredit(), "invalid credit request code");
}

} // namespace

namespace {

// After a single loop pass the modem is not online yet, so the query is answered with a fixed
// text.
TEST(CreditQuery, NoAnswerWithoutAPortOrOverTheUart) {
    MobileRig usb(Attachment::Usb, {}, true);
    usb.cfg.umtsControl.creditRequestStr = "*100#";
    usb.mc->loop();
    EXPECT_EQ(usb.mc->getRemainingCredit(), "device is not online");
}

// Over the UART attachment the query is refused outright.
TEST(CreditQuery, RefusedOverTheUart) {
    MobileRig uart(Attachment::Uart, {}, true);
    uart.mc->loop();
    EXPECT_EQ(uart.mc->getRemainingCredit(), "not allowed in uart mode");
}

} // namespace

namespace {

TEST(CreditQuery, RequestsAreAnsweredOnTheModemThreadOrAtTheEnd) {
    auto rig = std::make_unique<MobileRig>(Attachment::Usb, modemsim::ModemScript{}, true);
    rig->cfg.umtsControl.creditRequestStr = "*100#";
    rig->cfg.umtsControl.userEnabled = false;
    rig->cfg.smsEnabled = true;
    ASSERT_TRUE(rig->runUntil(pk_mobileControl::MS_IDLE, 80));
    // The request only queues; its future stays unready until the modem thread's next loop answers
    // it.
    std::shared_future<tString> answer = rig->mc->requestRemainingCredit();
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    rig->mc->loop();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_NE(answer.get().find("Ihr Guthaben"), tString::npos);
    std::shared_future<tString> late = rig->mc->requestRemainingCredit();
    // Destroying the rig still answers a pending request, with "device is not online", so get()
    // does not block forever.
    rig.reset();
    EXPECT_EQ(late.get(), "device is not online");
}

} // namespace
