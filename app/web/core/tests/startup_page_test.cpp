// The commissioning form, its commit and the wait page's answer, against
// a fake controller that records what reaches it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "epdc_common.h"
#include "kt/clock.h"
#include "kt/tTime.h"
#include "webcore/pk_web_startup.h"
#include "webcore/pk_wp_startupInfo.h"

namespace {

// Holds everything the fake controller stores or records; every lambda below reads or writes this
// one global, and SetUp resets it before each test.
struct tFake {
    tBoardIdentity identity;
    tEpdcConfig epdc;
    tHwConfig hw;
    tEpdcOpCfg op;
    // Indexed by teCfgValueBool; all false at the start.
    bool options[CFG_BOOL_COUNT] = {};
    bool identityStored = false;
    // What saveConfig answers; a test sets it to false to make the save fail.
    bool saveResult = true;
    tStringList saves;
    std::vector<std::pair<tePkEvent, tStringList>> events;
    int bidSaveRequests = 0;
    bool bidSaveFailed = false;
    // Counted by both pcdiInit and imgConfigChanged, so one commit adds 2.
    int reinits = 0;
    tString log;
};
tFake fake;

// Installed as the log sink by SetUp; vsnprintf cuts each formatted line to 511 characters, and
// the line is appended to fake.log with a newline so tests can search it.
void captureLog(const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    fake.log += tString(line) + "\n";
}

tstPkGeneralMethods startupMethods() {
    tstPkGeneralMethods m;
    // Getters copy out of fake and setters copy into it; the bool argument of setHwCfg is ignored.
    m.getHwCfg = [](tHwConfig* hw) {
        *hw = fake.hw;
        return true;
    };
    m.setHwCfg = [](tHwConfig* hw, bool) {
        fake.hw = *hw;
        return true;
    };
    m.getEpdcConfig = [](tEpdcConfig* e) { *e = fake.epdc; };
    m.bid_setEpdcConfig = [](tEpdcConfig* e) { fake.epdc = *e; };
    m.getEpdcOpCfg = [](tEpdcOpCfg* o) {
        *o = fake.op;
        return true;
    };
    m.setEpdcOpCfg = [](tEpdcOpCfg* o) {
        fake.op = *o;
        return true;
    };
    m.get_globalBool = [](teCfgValueBool i) { return fake.options[i]; };
    m.set_globalBool = [](teCfgValueBool i, bool v) { fake.options[i] = v; };
    m.addDeviceEvent = [](tePkEvent e, const tStringList& args) {
        fake.events.emplace_back(e, args);
        return true;
    };
    // Each save records its reason, so one commit should leave exactly {"startup"}.
    m.saveConfig = [](const char* reason) {
        fake.saves.push_back(reason);
        return fake.saveResult;
    };
    return m;
}

tStartupCalls fakeCalls() {
    tStartupCalls c;
    c.getIdentity = [](tBoardIdentity* out) {
        *out = fake.identity;
        return true;
    };
    c.setIdentity = [](const tBoardIdentity& in) {
        fake.identity = in;
        fake.identityStored = true;
        return true;
    };
    c.saveBid = [] { ++fake.bidSaveRequests; };
    // The board record is never reported as still saving; bidSaveFailed is the one the tests
    // switch.
    c.savingBid = [] { return false; };
    c.bidSaveFailed = [] { return fake.bidSaveFailed; };
    c.pcdiInit = [] { ++fake.reinits; };
    c.imgConfigChanged = [] { ++fake.reinits; };
    return c;
}

// The fields the form always sends, without checkboxes.
tString fullQuery() {
    // Values are URL-encoded where needed, so %2Fdev%2FttyO1 decodes to /dev/ttyO1; the mobile
    // file is a bare name and the LCD SPI device is empty.
    tString q = "serial=LU12345&luVornBaseSerial=3000000000&powerBackupSerial=7&cfgPowerSupplyType=0"
                "&cfgLuvornBaseRevision=5&cfgTempSpreading=1&cfgMobileUmtsCfgFile=wvdial.conf"
                "&cfgMobileSigQualityTimeout=30&heatingRes=3300&cfgTestUart=%2Fdev%2FttyO1&in1219ACurOff=-11"
                "&in1219ACurFac=0.935&in1219BCurOff=-12&in1219BCurFac=1.5&cfgStartupLcdSpiDevice="
                "&cfgStartupLcdSpiSpeedHz=350000&cfgStartupLcdTopOffset=0";
    for (int p = 0; p < 4; ++p) {
        const tString n = tString::fromInt(p);
        // Port p sends display id LU(9000 + p) and EPDC serial 100 + p, so port 3 reads back 9003.
        q += "&cfgPort" + n + "VCOM=-2000&cfgPort" + n + "DisplayId=LU" + tString::fromInt(9000 + p) + "&cfgPort" + n +
             "EpdcSerial=" + tString::fromInt(100 + p);
    }
    // Timing i is 200 + i.
    for (int i = 0; i < 16; ++i) q += "&epdcTim" + tString::fromInt(i) + "=" + tString::fromInt(200 + i);
    return q;
}

bool hasText(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

class StartupPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The global fake outlives each test, so it is reset here before the log is hooked.
        fake = tFake();
        dfi_ovra_log_init(&captureLog);
    }
    // Unhooks the sink so that later logging does not write into this test's fake.
    void TearDown() override { dfi_ovra_log_init(nullptr); }

    pk_lang lang{PK_LANG_ENGLISH};
    tstPkGeneralMethods methods = startupMethods();
    pk_web_startup startup{nullptr, &methods, fakeCalls()};
};

TEST_F(StartupPage, FormShowsTheBoardAndOffersEveryField) {
    // Above the signed 32-bit range; the form must show 3000000000 unchanged.
    fake.identity.deviceSerial = 3000000000u;
    fake.identity.currentFactor_m[0] = 935;
    fake.identity.testIface = "/dev/ttyO1\"><script>";
    // Source 2 ticks the 25°C radio button, matching the parse side, where cfgMesTempSrcIgnore
    // gives 2.
    fake.epdc.measTempSource = 2;
    fake.epdc.port[1].displayId = 18446744073709551615ull;
    fake.epdc.port[2].active = false;
    fake.options[CFG_BOOL_TEST_DEMO_KQ] = true;
    const tString page = startup.page(nullptr);

    EXPECT_TRUE(hasText(page, "<form action=\"/commit/startup\">"));
    EXPECT_TRUE(hasText(page, "name=\"serial\" type=\"text\" value=\"3000000000\" id=\"idDevSerial\" size=\"8\""));
    EXPECT_TRUE(hasText(page, "id=\"idBaseSerial\""));
    EXPECT_TRUE(hasText(page, "id=\"idPowerBackupSerial\""));
    EXPECT_TRUE(hasText(page, "<input name=\"cfgMesTempSrc\" value=\"cfgMesTempSrcLuB3\" type=\"radio\"/> luB3"));
    EXPECT_TRUE(hasText(page, "<input name=\"cfgMesTempSrc\" value=\"cfgMesTempSrcIgnore\" type=\"radio\" checked=\"checked\"/> 25&deg;C"));
    EXPECT_TRUE(hasText(page, "name=\"in1219ACurFac\" type=\"text\" value=\"0.935\""));
    EXPECT_TRUE(hasText(page, "value=\"18446744073709551615\" id=\"idDisplayId1\""));
    EXPECT_TRUE(hasText(page, "id=\"idEpdc3\""));
    EXPECT_TRUE(hasText(page, "name=\"cfgSuTestDemoKqEna\" type=\"checkbox\" checked=\"checked\""));
    EXPECT_FALSE(hasText(page, "<script>\""));  // the stored text stays an attribute value
    int timings = 0;
    // Counts each name="epdcTim occurrence, one per timing value, 16 in all.
    for (size_t at = 0; (at = page.find("name=\"epdcTim", at)) != tString::npos; ++at) ++timings;
    EXPECT_EQ(16, timings);
    EXPECT_TRUE(hasText(page, epdc_getTimingDescription(15)));
    for (const char* name : {"cfgPowerSupplyType", "cfgLuvornBaseRevision", "cfgTempSpreading", "drpDwnDisplayHwCfg",
                             "cfgMobileUmtsCfgFile", "cfgMobileSigQualityTimeout", "heatingRes", "cfgTestUart",
                             "cfgTestCmdEcho", "in1219BCurOff", "epdcAutoLoadWaveform", "epdcAutoLoadVcom",
                             "cfgPort0VCOM", "cfgStartupLcdRotate", "cfgStartupLcdSpiDevice",
                             "cfgStartupLcdSpiSpeedHz", "cfgStartupLcdTopOffset", "invSX1509Pin1And2",
                             "cfgStartupPartialUpdateHeavyDbg", "cfgStartupLcdActive"})
        EXPECT_TRUE(hasText(page, tString("name=\"") + name + "\"")) << name;
}

TEST_F(StartupPage, CommitStoresTheFormAndSavesIt) {
    // Preset to 1 so that the commit's 203 (200 + 3) is seen to replace it.
    fake.op.timing[3] = 1;
    // Two checkboxes are ticked; cfgStartupLcdActive is absent and must read as off.
    startup.handleAction((fullQuery() + "&cfgStartupLcdRotate=on&cfgSuTestDemoKqEna=on").c_str());
    EXPECT_TRUE(fake.identityStored);
    EXPECT_EQ(12345u, fake.identity.deviceSerial);
    EXPECT_EQ(3000000000u, fake.identity.baseSerial);
    // The bare wvdial.conf of the query is stored under /etc.
    EXPECT_EQ("/etc/wvdial.conf", fake.identity.mobileConfigFile);
    EXPECT_EQ(1500u, fake.identity.currentFactor_m[1]);
    EXPECT_TRUE(fake.identity.lcdRotate);
    EXPECT_FALSE(fake.identity.lcdActive);
    // cfgPowerSupplyType=0 lands in hw.heatingType.
    EXPECT_EQ(0, fake.hw.heatingType);
    EXPECT_EQ(5, fake.hw.baseRevision);
    EXPECT_EQ(9003u, fake.epdc.port[3].displayId);
    EXPECT_EQ(1, fake.epdc.measTempSource);
    EXPECT_EQ(203, fake.op.timing[3]);
    EXPECT_TRUE(fake.options[CFG_BOOL_TEST_DEMO_KQ]);
    // A commit stops the mobile link once, with the reason as its single argument.
    ASSERT_EQ(1u, fake.events.size());
    EXPECT_EQ(PK_EVENT_STOP_MOBILE, fake.events[0].first);
    EXPECT_EQ(tStringList{"configuration changed"}, fake.events[0].second);
    EXPECT_EQ(tStringList{"startup"}, fake.saves);
    EXPECT_EQ(1, fake.bidSaveRequests);
    // Each reinit hook ran once.
    EXPECT_EQ(2, fake.reinits);
    EXPECT_TRUE(hasText(fake.log, "stUp: saving config took "));
    EXPECT_TRUE(hasText(fake.log, "stUp: notify img conf changed took "));
    EXPECT_EQ("", startup.commitFailure());

    // The board record's write failing later is reported too.
    fake.bidSaveFailed = true;
    // commitFailure reads bidSaveFailed when asked, so a failure that arrives after the commit
    // still shows.
    EXPECT_EQ("board record not saved", startup.commitFailure());
}

// A cut query: the settings take their defaults, the board's serials and
// panel data keep what was stored, and the log names the kept fields.
TEST_F(StartupPage, CutCommitStoresDefaultsButKeepsTheStoredIdentity) {
    fake.identity.deviceSerial = 77;
    fake.identity.heatingResistance_mOhm = 4700;
    fake.epdc.port[2].displayId = 555;
    fake.epdc.port[2].vcom = -1800;
    fake.hw.heatingType = 2;
    // Only the base revision is sent, and port 2's VCOM is not a number.
    startup.handleAction("cfgLuvornBaseRevision=4&cfgPort2VCOM=x");
    EXPECT_TRUE(fake.identityStored);
    EXPECT_EQ(77u, fake.identity.deviceSerial);
    EXPECT_EQ(4700u, fake.identity.heatingResistance_mOhm);
    EXPECT_EQ(935u, fake.identity.currentFactor_m[0]);
    EXPECT_EQ(-11, fake.identity.currentOffset_mA[1]);
    EXPECT_EQ(30u, fake.identity.mobileSignalTimeout_s);
    EXPECT_EQ(555u, fake.epdc.port[2].displayId);
    EXPECT_EQ(-1800, fake.epdc.port[2].vcom);
    // The stored heating type 2 gives way to the default 1, because the power supply type is a
    // setting and not part of the identity.
    EXPECT_EQ(1, fake.hw.heatingType);
    EXPECT_EQ(4, fake.hw.baseRevision);
    EXPECT_EQ(tEpdcOpCfg().timing[5], fake.op.timing[5]);
    EXPECT_EQ(tStringList{"startup"}, fake.saves);
    EXPECT_TRUE(hasText(fake.log, "stUp: field 'serial' missing or invalid, stored value kept"));
    EXPECT_TRUE(hasText(fake.log, "stUp: field 'cfgPort2VCOM' missing or invalid, stored value kept"));
    // A setting that falls back to its default is not logged.
    EXPECT_FALSE(hasText(fake.log, "'in1219ACurFac'"));
    EXPECT_EQ("", startup.commitFailure());
}

TEST_F(StartupPage, FailedSaveIsReportedNotForwardedAsSuccess) {
    fake.saveResult = false;
    startup.handleAction(fullQuery().c_str());
    // A false answer from saveConfig becomes the commit's failure text.
    EXPECT_EQ("start up: configuration not saved", startup.commitFailure());
    EXPECT_EQ(2, fake.reinits);  // the panels still start with what is in memory
}

TEST(WaitPage, AnswersTheStateAfterHalfASecond) {
    // The manual clock lets the test move time with advanceMs instead of waiting.
    kt::ScopedManualClock clock;
    pk_wp_startupInfo page;
    const tString html = page.page(nullptr, "");
    EXPECT_TRUE(hasText(html, "<body onload=\"startUp_onLoad();\">"));
    EXPECT_TRUE(hasText(html, "comm_requestCallback( '/ajaxStartup', startUp_handleStateRsp )"));
    // Static so that the capture-free lambdas given to pk_wjx_startUp can read them; the test
    // changes them between calls.
    static bool saving = true;
    static tString failure;
    pk_wjx_startUp ajax([] { return saving; }, [] { return failure; });
    const int64_t before = tTime::sysTime_ms();
    // While saving is true the answer reports state 1, and the call returns only after at least
    // 500 ms of sysTime_ms.
    EXPECT_TRUE(ajax.handleAjax("", nullptr).startsWith("\"bidSavingState\":1,\"time\":"));
    EXPECT_GE(tTime::sysTime_ms() - before, 500);
    saving = false;
    clock->advanceMs(3000);
    const tString done = ajax.handleAjax("", nullptr);
    EXPECT_TRUE(done.startsWith("\"bidSavingState\":0,\"time\":")) << done;
    // After the clock is advanced 3000 ms, the reported time must read between 3 and 4 seconds.
    const int seconds = done.strAfter("\"time\":").toIntDef(-1);
    EXPECT_GE(seconds, 3);
    EXPECT_LE(seconds, 4);
    failure = "start up: configuration not saved";
    // A non-empty failure text is added as the last member, named failure.
    EXPECT_TRUE(ajax.handleAjax("", nullptr).endsWith(",\"failure\":\"start up: configuration not saved\""));
}

} // namespace
