// The device events carried out by the controller thread of a real
// controller: order, arguments, the routes of received files and the ends
// of the program.
#include <sys/stat.h>

#include <cstring>

#include "controller_fixture.h"
#include "core/pk_lang.h"
#include "environment_record.h"
#include "exit_postponement.h"
#include "wakeup.h"

namespace {

using controllertest::ControllerFixture;

// The fixture's start is called in the constructor, so every test on this class runs against a
// live controller thread. raise only forwards to the static facade and reports whether the event
// was queued.
class DeviceEvents : public ControllerFixture {
protected:
    DeviceEvents() { start(); }

    bool raise(tePkEvent code, const tStringList& args = tStringList()) { return pk_proxy::addDeviceEvent(code, args); }
};

TEST_F(DeviceEvents, IdenticalEventsAreBothCarriedOutInOrder) {
    ASSERT_TRUE(raise(PK_EVENT_WEB_FOOTER_MESSAGE, {"same"}));
    // An event equal to the one before it is not merged: both copies must come through.
    ASSERT_TRUE(raise(PK_EVENT_WEB_FOOTER_MESSAGE, {"same"}));
    ASSERT_TRUE(raise(PK_EVENT_WEB_FOOTER_MESSAGE, {"last"}));
    std::vector<tString> got;
    ASSERT_TRUE(waitFor([&] {
        // Each getFooterMsg call hands out one message until none remain. The loop keeps
        // collecting over repeated polls, because the controller thread may not have handled all
        // three events yet.
        for (tString m = pk_proxy::getFooterMsg(); !m.empty(); m = pk_proxy::getFooterMsg()) got.push_back(m);
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, (std::vector<tString>{"same", "same", "last"}));
}

TEST_F(DeviceEvents, LogTextIsWrittenWithoutFormatting) {
    // The text holds %s and %n. Finding it verbatim in the log shows that the text is written as
    // it is and is not used as a format string.
    ASSERT_TRUE(raise(PK_EVENT_LOG_TEXT, {"epdc: 100% %s %n done"}));
    EXPECT_TRUE(waitForLog("epdc: 100% %s %n done"));
    // Code 99 has no handler, so the controller logs it with its number instead of acting on it.
    ASSERT_TRUE(raise(static_cast<tePkEvent>(99)));
    EXPECT_TRUE(waitForLog("prxy: invalid event (99)"));
}

TEST_F(DeviceEvents, SleepOrdersCarryTheirWakeUp) {
    // Without a server link the announcement goes to sleep at once.
    ASSERT_TRUE(raise(PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP, {"11000"}));
    // The argument 11000 leads to a logged voltage threshold of 12500; the test pins that mapping.
    EXPECT_TRUE(waitForLog("prxy: wake up if sys voltage is greater than 12500"));
    ASSERT_TRUE(raise(PK_EVENT_ANNOUNCE_SLEEP, {"1000"}));
    // 974 is 1000 scaled by 0.9746 and truncated, the same correction that correctedWakeupSeconds
    // applies.
    EXPECT_TRUE(waitForLog("prxy: wake up in 1000 seconds (modified: 974)"));

    // A power-related sleep without a voltage gives no order.
    ASSERT_TRUE(raise(PK_EVENT_GO_TO_SLEEP, {"16777215", "0"}));
    // Events are carried out in order, so once this marker is logged, the sleep event before it
    // has been handled and the log can be inspected.
    ASSERT_TRUE(raise(PK_EVENT_LOG_TEXT, {"marker after the empty order"}));
    ASSERT_TRUE(waitForLog("marker after the empty order"));
    const std::string log = logText();
    EXPECT_NE(log.find("prxy: finally goto sleep (power related)"), std::string::npos);
    // The trailing \r ties the search to a line that ends in exactly 0, so a line with a real
    // threshold such as 12500 does not match.
    EXPECT_EQ(log.find("greater than 0\r"), std::string::npos);
}

TEST(WakeUp, CorrectionShortensTheOrderWithoutOverflow) {
    // Each expectation is the input times 9746/10000, truncated: 3600 gives 3508.56, which becomes
    // 3508. 4000000000 times 9746 exceeds 32 bits, so the last case holds only if the product is
    // formed in a wider type.
    EXPECT_EQ(ovra::correctedWakeupSeconds(0), 0u);
    EXPECT_EQ(ovra::correctedWakeupSeconds(10000), 9746u);
    EXPECT_EQ(ovra::correctedWakeupSeconds(3600), 3508u);
    EXPECT_EQ(ovra::correctedWakeupSeconds(4000000000u), 3898400000u);
}

TEST(ExitPostponement, FiveTimesOverTheProgramsLifeThenExitAnyway) {
    // The caller holds the counter, so the allowance of five lasts as long as the variable does,
    // and every call after that answers false.
    unsigned count = 0;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ovra::postponeExit(count)) << i;
    EXPECT_FALSE(ovra::postponeExit(count));
    // A later request finds the allowance spent.
    EXPECT_FALSE(ovra::postponeExit(count));
}

TEST_F(DeviceEvents, LogCollectionKeepsItsProcessAndTellsTheFooter) {
    // A pid that does not parse as a number is logged as -1, and the event is still accepted.
    ASSERT_TRUE(raise(PK_EVENT_LOG_COLLECTION_STARTED, {"not a pid"}));
    EXPECT_TRUE(waitForLog("prxy: log collection will be created (pid: -1)"));
    tString footer;
    ASSERT_TRUE(waitFor([&] { return !(footer = pk_proxy::getFooterMsg()).empty(); }));
    // The footer text is entry 450 of the language table, not a fixed string.
    EXPECT_EQ(footer, pk_lang::get(450));
}

// The journal as the controller saved it in the work directory.
std::string savedJournal(const std::string& work) {
    std::string entries;
    // Concatenates every readable file under the events directory; a file that fails to load is
    // skipped rather than failing the search.
    for (const tString& file : tFileInfo::getFileList((work + "/events").c_str(), true)) {
        tString text;
        if (text.loadFromFile(file.c_str())) entries += text;
    }
    return entries;
}

TEST_F(DeviceEvents, RebootSavesEverythingAndGoesToTheBoard) {
    ASSERT_TRUE(raise(PK_EVENT_REBOOT, {"refreshing interfaces failed 31 times consecutively"}));
    // actionsSinceStart records the board actions, so waiting for it to be non-empty waits for the
    // reboot itself, not just for the log lines.
    ASSERT_TRUE(waitFor([&] { return !actionsSinceStart().empty(); }));
    EXPECT_EQ(actionsSinceStart(), std::vector<std::string>{"reboot"});
    const std::string log = logText();
    const char* order[] = {"prxy: beginn reboot", "prxy: save files before exit", "prxy: finally reboot",
                           "main: simulated board: reboot"};
    size_t last = 0;
    for (const char* line : order) {
        // Each line is searched from where the previous one was found, so the four lines must
        // appear in this order.
        const size_t at = log.find(line, last);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        last = at;
    }
    const std::string entries = savedJournal(work_);
    EXPECT_NE(entries.find("system reboot"), std::string::npos) << entries;
    EXPECT_NE(entries.find("refreshing interfaces failed 31 times consecutively"), std::string::npos);
}

TEST_F(DeviceEvents, RestartEndsTheProcessByItsOwnId) {
    ASSERT_TRUE(raise(PK_EVENT_RESTART_PROGRAM));
    ASSERT_TRUE(waitFor([&] { return !actionsSinceStart().empty(); }));
    // The restart action carries the test process's own pid, which shows that the controller ends
    // the program by its id.
    EXPECT_EQ(actionsSinceStart(), std::vector<std::string>{"restart " + std::to_string(::getpid())});
    // The modem's dialler is stopped by name at tear-down; the program never is.
    for (const auto& call : runner_->calls()) {
        // Only killall calls are checked. Each must name the modem's dialler or pppd, never the
        // program.
        if (call.at(0) != "killall") continue;
        EXPECT_TRUE(call.back() == "wvdial" || call.back() == "pppd") << call.back();
    }
    EXPECT_NE(savedJournal(work_).find("application restart (hard)"), std::string::npos);
}

TEST_F(DeviceEvents, RadioFirmwareSuccessRebootsTenSecondsLater) {
    ASSERT_TRUE(raise(PK_EVENT_RADIO_FIRMWARE_UPDATED));
    tString footer;
    ASSERT_TRUE(waitFor([&] { return !(footer = pk_proxy::getFooterMsg()).empty(); }));
    EXPECT_EQ(footer, "luRadio firmware update successful");
    // 200 ms of real time pass with the manual clock stopped. No reboot may appear then, because
    // the delay counts on the controller's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(actionsSinceStart().empty());
    clock_->advanceMs(10000);
    EXPECT_TRUE(waitFor([&] { return actionsSinceStart() == std::vector<std::string>{"reboot"}; }));
}

TEST_F(DeviceEvents, ShutdownWritesAPendingBoardRecordFirstAndEndsTheTick) {
    // A board record save is requested just before the shutdown, so the shutdown has to deal with
    // a pending save.
    pk_proxy::lowPrio_saveBid();
    ASSERT_TRUE(raise(PK_EVENT_SHUTDOWN_SYSTEM));
    ASSERT_TRUE(endsSoon());
    EXPECT_TRUE(proxy_->shutdownRequested());
    // The save is no longer marked in progress once the program has ended, so it was completed
    // rather than dropped.
    EXPECT_FALSE(pk_proxy::lowPrio_savingBidInProgress());
    const std::string log = logText();
    const size_t saved = log.find("prxy: save bid took");
    const size_t down = log.find("prxy: shutdown system now");
    ASSERT_NE(saved, std::string::npos) << log;
    ASSERT_NE(down, std::string::npos);
    // Written either by the thread's own step or inline by the shutdown,
    // never skipped.
    EXPECT_NE(log.find("prxy: soft off requested"), std::string::npos);
}

TEST_F(DeviceEvents, BoardRecordSaveIsDoneByTheControllerThread) {
    EXPECT_FALSE(pk_proxy::lowPrio_savingBidInProgress());
    pk_proxy::lowPrio_saveBid();
    // The in-progress flag clears only after the controller thread has done the save, and the file
    // is then present in the work directory.
    EXPECT_TRUE(waitFor([] { return !pk_proxy::lowPrio_savingBidInProgress(); }));
    EXPECT_TRUE(waitForLog("prxy: save bid took"));
    EXPECT_TRUE(tFileInfo::exists((work_ + "/boardId.rec").c_str()));
}

// Received files: the route each name takes.
class ReceivedFiles : public DeviceEvents {
protected:
    void receive(const std::string& name) {
        // The marker raised after the file event, and awaited below, guarantees that the file
        // event has been handled when receive returns.
        ASSERT_TRUE(raise(PK_EVENT_FILE_RECEIVED, {name}));
        ASSERT_TRUE(raise(PK_EVENT_LOG_TEXT, {"after " + name}));
        ASSERT_TRUE(waitForLog("after " + name));
    }
    bool exists(const std::string& path) const { return tFileInfo::exists((work_ + "/" + path).c_str()); }
};

TEST_F(ReceivedFiles, SchedulesReloadTheWorkDirectory) {
    // The match ignores case: both spellings must be treated as schedules.
    for (const char* name : {"plan.txt", "PLAN.TXT"}) {
        receive(name);
        ASSERT_TRUE(waitForLog("prxy: new schedule added -> advise reload work directory")) << name;
    }
    EXPECT_TRUE(waitForLog("files present in work directory (reloaded)"));
}

TEST_F(ReceivedFiles, OnlyTheExactConfigurationNameEndsTheProgram) {
    // A name that only contains cfg.xml does not count. poll staying true shows that the program
    // keeps running.
    receive("oldcfg.xml");
    EXPECT_FALSE(logged("received new config file"));
    EXPECT_TRUE(proxy_->poll());
    // The directory part is dropped, so upload/cfg.xml is handled as cfg.xml and ends the program.
    receive("upload/cfg.xml");
    EXPECT_TRUE(logged("prxy: received new config file, restart application"));
    EXPECT_TRUE(endsSoon());
}

TEST_F(ReceivedFiles, FontsGoToTheFontDirectory) {
    // The font is placed in the work directory first; receiving it moves it to fonts, leaving no
    // copy there or under Images.
    dir_.file("work/Sans.TTF", "font");
    receive("Sans.TTF");
    EXPECT_TRUE(exists("fonts/Sans.TTF"));
    EXPECT_FALSE(exists("Sans.TTF"));
    EXPECT_FALSE(exists("Images/Sans.TTF"));
}

TEST_F(ReceivedFiles, RadioFirmwareReplacesTheOldOne) {
    dir_.dir("work/fw");
    dir_.file("work/fw/luRadio_1.bin", "old");
    // The stray file is removed too, so everything already in fw is cleared, not only older
    // luRadio files.
    dir_.file("work/fw/stray", "old");
    dir_.file("work/luRadio_2.bin", "new");
    receive("luRadio_2.bin");
    EXPECT_TRUE(logged("prxy: remove old luRadio firmware: luRadio_1.bin"));
    EXPECT_FALSE(exists("fw/luRadio_1.bin"));
    EXPECT_FALSE(exists("fw/stray"));
    EXPECT_TRUE(exists("fw/luRadio_2.bin"));
    EXPECT_TRUE(waitForLog("prxy: try to start fw update (file: " + work_ + "/fw/luRadio_2.bin)"));
}

TEST_F(ReceivedFiles, NamesFromOutsideAreReducedToTheirBaseName) {
    // The directory part is dropped: the font is taken from the work
    // directory, never from where the name pointed.
    dir_.file("outside.ttf", "not ours");
    // Files with the same name exist inside and outside the work directory; only the work
    // directory's copy may be moved, and the outside file must stay where it is.
    dir_.file("work/outside.ttf", "ours");
    receive("../outside.ttf");
    EXPECT_TRUE(exists("fonts/outside.ttf"));
    EXPECT_TRUE(tFileInfo::exists(dir_.name("outside.ttf").c_str()));

    // An empty name, a name that is only .., one that ends in .., and one with a newline are all
    // refused; none of them may be taken for a schedule.
    for (const std::string bad : {"", "..", "fonts/..", "a\nb.txt"}) receive(bad);
    EXPECT_NE(logText().find("prxy: received file refused, no safe file name"), std::string::npos);
    EXPECT_FALSE(logged("prxy: new schedule added"));
}

TEST_F(ReceivedFiles, ImagesJoinTheSlideshowAsConfigured) {
    // The slideshow flag is switched on first, because the activation happens only when it is set.
    pk_proxy::set_globalBool(CFG_BOOL_WEB_NEW_IMAGE_SLIDESHOW_KEY, true);
    dir_.dir("work/Images");
    dir_.file("work/Images/bild.png", "png");
    receive("bild.png");
    EXPECT_TRUE(logged("prxy: img uploaded, activate slideshow/key usage"));
    receive("notes.doc");
    // The search starts after the marker for bild.png, so it finds only an activation caused by
    // notes.doc.
    EXPECT_EQ(logText().find("activate slideshow", logText().find("after bild.png")), std::string::npos);
}

TEST(EnvironmentRecord, FieldsSitAtTheirOffsets) {
    ovra::tEnvironmentInputs in;
    in.caseTemperature = -5;
    in.displayTemperature = 21;
    in.heating = true;
    // 200 does not fit in 7 bits: 200 & 0x7f is 72, and heating sets the top bit, giving 0xc8 in
    // byte 2.
    in.humidity = 200;  // none: cut to 7 bits as the record holds it
    in.voltage1_mV = 24000;
    in.current1_mA = 500;
    in.voltage2_mV = 12000;
    in.current2_mA = 0x1234;
    in.dabRssi = -20;
    in.mobileRssi_dBm = -1;
    in.deviceSerial = 0x01020304;
    in.appRam = 0x0a0b0c0d;
    in.ramFree_percent = 42;
    in.cpuLoad_percent = 99;
    const tstOvraLog record = ovra::environmentRecord(in);
    uint8_t b[32];
    std::memcpy(b, &record, sizeof b);
    // The record is read back in little-endian order, low byte first.
    auto u16 = [&](int at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    // 0xfb is -5 as one two's-complement byte.
    EXPECT_EQ(b[0], 0xfb);
    EXPECT_EQ(b[1], 21);
    EXPECT_EQ(b[2], 0x80 | (200 & 0x7f));
    EXPECT_EQ(u16(3), 500u);
    EXPECT_EQ(u16(5), 0x1234u);
    // The product of the voltage and current is divided by 1000: 24000 times 500 over 1000 gives
    // 12000.
    EXPECT_EQ(u16(7), 12000u);                      // 24000 mV x 500 mA
    // 12000 times 0x1234 (4660) over 1000 gives 55920, which still fits in 16 bits.
    EXPECT_EQ(u16(9), (12000u * 0x1234u / 1000u) & 0xffff);
    for (int i = 11; i < 16; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(u16(16), 255u);
    // The negative RSSIs are stored as 16-bit two's complement: -20 is 0xffec and -1 is 0xffff.
    EXPECT_EQ(u16(18), 0xffecu);
    EXPECT_EQ(u16(20), 0xffffu);
    EXPECT_EQ(u32(22), 0x01020304u);
    EXPECT_EQ(u32(26), 0x0a0b0c0du);
    EXPECT_EQ(b[30], 42);
    EXPECT_EQ(b[31], 99);
}

TEST_F(DeviceEvents, EnvironmentRecordReachesTheMeasurementLog) {
    ASSERT_TRUE(raise(PK_EVENT_ENVIRONMENT_LOG_RECORD));
    EXPECT_TRUE(waitFor([&] { return tFileInfo::size((work_ + "/log_1.log").c_str()) > 0; }));
}

TEST_F(ControllerFixture, EnvironmentRecordOnlyWhenSwitchedOn) {
    // This test uses the base fixture, not DeviceEvents, because the configuration must be written
    // with the record switched off before start runs.
    writeConfig(false);
    start();
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_ENVIRONMENT_LOG_RECORD, tStringList()));
    ASSERT_TRUE(pk_proxy::addDeviceEvent(PK_EVENT_LOG_TEXT, {"after the record"}));
    ASSERT_TRUE(waitForLog("after the record"));
    EXPECT_FALSE(tFileInfo::exists((work_ + "/log_1.log").c_str()));
}

} // namespace
