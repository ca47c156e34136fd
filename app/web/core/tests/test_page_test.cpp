// The test page and "/ajaxTest" on a fake controller: a store that keeps
// option ints only within their bounds, six lines and a heating switch.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/pk_lang.h"
#include "dfi_log_capture.h"
#include "webcore/pk_wjx_test.h"
#include "webcore/pk_wp_test.h"

namespace {

// Holds the fake sign's state: option ints with their start values, the temperature simulation
// switch, six lines, the heating switch, and counters of what the page asked for. The fixture owns
// one per test and points sign at it.
struct tFakeSign {
    std::map<int, int> ints{{CFG_INT_SVG_TRACE_LEVEL, 0}, {CFG_INT_PNG_TRACE_LEVEL, 0}, {CFG_INT_DAB_TRACE_LEVEL, 0},
                            {CFG_INT_TEST_TEMP_D1, 20},   {CFG_INT_TEST_TEMP_D2, 20},   {CFG_INT_TEST_TEMP_D3, 20},
                            {CFG_INT_TEST_TEMP_D4, 20},   {CFG_INT_TEST_WF_ID, -1},     {CFG_INT_TEST_WF_TEMP_OFFSET, 0}};
    bool simTemp = false;
    bool lines[6] = {};  // mobile, wake, usb hub, 3V, amplifier, unmute
    std::atomic<bool> heating{false};
    int saves = 0;
    int tracingRefreshes = 0;
    std::vector<bool> debugCalls;
    std::vector<bool> identifyCalls;
};
// Global so that the capture-free lambdas can reach the running test's fake.
tFakeSign* sign = nullptr;  // the running test's

// Mirrors the store's bounds, because set_globalInt drops any value outside them, which the
// refusal tests rely on; the simulated temperatures fall to the default range of -25 to 70.
bool inBounds(int index, int value) {
    switch (index) {
    case CFG_INT_SVG_TRACE_LEVEL: return value >= -1 && value <= 10;
    case CFG_INT_PNG_TRACE_LEVEL: return value >= -1 && value <= 5;
    case CFG_INT_DAB_TRACE_LEVEL: return value >= 0 && value <= 7;
    case CFG_INT_TEST_WF_ID: return value >= -1 && value <= 7;
    case CFG_INT_TEST_WF_TEMP_OFFSET: return value >= -50 && value <= 50;
    default: return value >= -25 && value <= 70;
    }
}

tstPkGeneralMethods testPageMethods() {
    tstPkGeneralMethods m;
    // map::at throws for an index the fake does not hold, so reading an unexpected option fails
    // the test.
    m.get_globalInt = [](teCfgVlaueInt i) { return sign->ints.at(i); };
    m.set_globalInt = [](teCfgVlaueInt i, int v) {
        if (inBounds(i, v)) sign->ints.at(i) = v;
    };
    // Only the temperature simulation flag exists; every other bool reads false and cannot be set.
    m.get_globalBool = [](teCfgValueBool i) { return i == CFG_BOOL_SIM_TEMP && sign->simTemp; };
    m.set_globalBool = [](teCfgValueBool i, bool v) {
        if (i == CFG_BOOL_SIM_TEMP) sign->simTemp = v;
    };
    // Counts saves and always reports success.
    m.saveConfig = [](const char*) { return ++sign->saves > 0; };
    m.refreshTracing = [] { ++sign->tracingRefreshes; };
    m.heating_enable = [](bool on) { sign->heating = on; };
    m.get_enableMobileDevice = [] { return sign->lines[0]; };
    m.get_mobileWake = [] { return sign->lines[1]; };
    m.get_enableUsbHub = [] { return sign->lines[2]; };
    m.get_enableBBB3V = [] { return sign->lines[3]; };
    m.get_enableAudioAmplifier = [] { return sign->lines[4]; };
    m.get_unmuteAudioAmplifier = [] { return sign->lines[5]; };
    // Each setter stores the new state and reports success through the comma expression.
    m.enableMobileDevice = [](bool on) { return sign->lines[0] = on, true; };
    m.enableMobileWake = [](bool on) { return sign->lines[1] = on, true; };
    m.enableUsbHub = [](bool on) { return sign->lines[2] = on, true; };
    m.enableBBB3V = [](bool on) { return sign->lines[3] = on, true; };
    m.enableAudioAmplifier = [](bool on) { return sign->lines[4] = on, true; };
    m.unmuteAudioAmplifier = [](bool on) { return sign->lines[5] = on, true; };
    return m;
}

tWebTestCalls fakeCalls() {
    tWebTestCalls c;
    // The 12 V reading and the return value both follow the heating switch; 230 V is always off.
    c.heatingEnabled_test = [](bool* on12V, bool* on230V, bool) {
        *on12V = sign->heating;
        *on230V = false;
        return sign->heating.load();
    };
    c.auxCntrl_debugMode = [](bool on) { sign->debugCalls.push_back(on); };
    c.identify = [](bool on) { sign->identifyCalls.push_back(on); };
    // Register text that closes a text area and opens a script, so the test can show that the page
    // escapes it.
    c.epdcRegTest = [] { return tString("0r1a\n</textarea><script>x</script>"); };
    return c;
}

size_t count(const tString& text, const tString& part) {
    size_t n = 0;
    // Restarts one character after each match, so overlapping matches count too.
    for (size_t at = text.find(part); at != tString::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class TestPage : public ::testing::Test {
protected:
    // Points the global at this test's fake before any page call.
    void SetUp() override { sign = &fake; }
    void TearDown() override { sign = nullptr; }
    tFakeSign fake;
    pk_lang lang{PK_LANG_ENGLISH};
    tstPkGeneralMethods methods = testPageMethods();
    // The page and the ajax handler each get a fresh call table over the same methods.
    pk_wp_test page{nullptr, &methods, fakeCalls()};
    pk_wjx_test ajax{nullptr, &methods, fakeCalls()};
    DfiLogCapture log;
};

TEST_F(TestPage, WaveformButtonOfTheStoredIdIsTicked) {
    // Five buttons are offered; a stored id that has no button, such as 5 or 7, leaves none
    // ticked.
    struct Case {
        int stored;
        const char* ticked;  // null: none
    } cases[] = {{-1, "-1"}, {0, "0"}, {3, "3"}, {5, nullptr}, {7, nullptr}};
    for (const Case& c : cases) {
        sign->ints[CFG_INT_TEST_WF_ID] = c.stored;
        const tString html = page.getPageContent();
        EXPECT_EQ(count(html, "name=\"tstWfId\""), 5u);
        EXPECT_EQ(count(html, "type=\"radio\" checked=\"checked\"/>&nbsp;"), c.ticked ? 1u : 0u) << c.stored;
        if (c.ticked) {
            EXPECT_NE(html.find(tString("name=\"tstWfId\" value=\"") + c.ticked + "\" type=\"radio\" checked"),
                      tString::npos)
                << c.stored;
        }
    }
    // The -1 button is labelled auto (-1) and followed by a separator.
    EXPECT_NE(page.getPageContent().find("value=\"-1\" type=\"radio\"/>&nbsp;auto (-1)&nbsp;|&nbsp;"), tString::npos);
}

TEST_F(TestPage, LineCheckboxesShowTheLinesAndSendOneRequestPerClick) {
    // Only the USB hub line is on, so only its checkbox is ticked.
    sign->lines[2] = true;  // usb hub
    const tString html = page.getPageContent();
    EXPECT_NE(html.find("<input type=\"checkbox\" name=\"usbHubEna\" id=\"idUsbHubEna\" "
                        "onclick=\"changeUsbHub(this.checked);\" checked=\"checked\"/>"),
              tString::npos);
    EXPECT_NE(html.find("<input type=\"checkbox\" name=\"mobileEna\" id=\"idMobileEna\" "
                        "onclick=\"changeMobile(this.checked);\"/>"),
              tString::npos);
    // Each click sends one request carrying the line's own test number (3 for the USB hub, 6 for
    // the 3V line) and 1 or 0 for the state.
    EXPECT_NE(html.find("function changeUsbHub(boEna){if(boEna=='undefined'){boEna=false;}"
                        "comm_requestCallback('/ajaxTest?test=3&usbHubEna='+(boEna?'1':'0'),null);};"),
              tString::npos);
    EXPECT_NE(html.find("function changeBBB3V(boEna)"), tString::npos);
    EXPECT_NE(html.find("test=6&BBB3VEna="), tString::npos);
    // All six line checkboxes react through onclick, and none uses onchange.
    EXPECT_EQ(count(html, "(this.checked);"), 6u);
    EXPECT_EQ(count(html, "onchange=\"change"), 0u);
}

TEST_F(TestPage, StoredValuesFillTheControls) {
    sign->simTemp = true;
    // -7 lies inside the -25..70 range that the slider states.
    sign->ints[CFG_INT_TEST_TEMP_D3] = -7;
    sign->ints[CFG_INT_TEST_WF_TEMP_OFFSET] = -12;
    sign->ints[CFG_INT_SVG_TRACE_LEVEL] = 4;
    const tString html = page.getPageContent();
    EXPECT_NE(html.find("name=\"simTmpEna\" type=\"checkbox\" checked=\"checked\" id=\"idsimTmpEna\""),
              tString::npos);
    EXPECT_NE(html.find("name=\"simTmp3\" id=\"idsimTmp3\""), tString::npos);
    EXPECT_NE(html.find("value=\"-7\" min=\"-25\" max=\"70\""), tString::npos);
    EXPECT_NE(html.find("name=\"tstWfTempOffset\" type=\"text\" value=\"-12\" id=\"idTstWfTempOffset\" size=\"3\" "
                        "maxlength=\"3\""),
              tString::npos);
    EXPECT_NE(html.find("<input type=\"range\" id=\"idSvgTrLevel\" value=\"4\" min=\"-1\" max=\"10\" step=\"1\"/>"),
              tString::npos);
    EXPECT_NE(html.find("<form name=\"frmHeating\">"), tString::npos);
    EXPECT_NE(html.find("<h1>test</h1>\r\n"), tString::npos);
}

TEST_F(TestPage, StoredRegisterScriptCannotEndItsTextArea) {
    const tString html = page.getPageContent();
    // The closing tag and the script from the register text arrive as entities, so the text area
    // closes only once.
    EXPECT_NE(html.find("<textarea id=\"idepdcRegTest\">0r1a\n&lt;/textarea&gt;&lt;script&gt;x&lt;/script&gt;"
                        "</textarea>"),
              tString::npos);
    EXPECT_EQ(html.find("<script>x"), tString::npos);
}

TEST_F(TestPage, WithoutControllerOnlyTheFixedPartsRemain) {
    // With no methods and no calls, the heating form is left out and the page is the same on every
    // call.
    pk_wp_test bare(nullptr, nullptr, tWebTestCalls());
    const tString html = bare.getPageContent();
    EXPECT_NE(html.find("self test</a></h2>"), tString::npos);
    EXPECT_NE(html.find("id=\"tdCalModeText2\">EWF_ALARM_ENDE hier geht eine Alarmmeldung</textarea>"),
              tString::npos);
    EXPECT_NE(html.find("<h2>doc</h2>"), tString::npos);
    EXPECT_EQ(html.find("frmHeating"), tString::npos);
    EXPECT_EQ(bare.getPageContent(), html);
    pk_wjx_test bareAjax(nullptr, nullptr, tWebTestCalls());
    // Without methods the answer is empty.
    EXPECT_EQ(bareAjax.answer("test=1"), "");
}

TEST_F(TestPage, TraceLevelsAreTakenFromEveryRequest) {
    // A trace level is applied whatever test value the request carries, even none; a change logs
    // one line and refreshes tracing once.
    EXPECT_EQ(ajax.answer("svgTrLevel=3"), "");
    EXPECT_EQ(sign->ints[CFG_INT_SVG_TRACE_LEVEL], 3);
    EXPECT_TRUE(log.contains("test: change svg trace level to 3"));
    EXPECT_EQ(sign->tracingRefreshes, 1);

    // The same level again changes nothing; a level out of the store's
    // bounds is not stored, but told and traced like a change.
    log.clear();
    EXPECT_EQ(ajax.answer("test=9&svgTrLevel=3"), "");
    EXPECT_FALSE(log.contains("change svg trace level"));
    EXPECT_EQ(sign->tracingRefreshes, 1);
    // 6 is above the PNG bound of 5, so the store keeps 0, yet the change is still logged and
    // tracing refreshed.
    EXPECT_EQ(ajax.answer("test=9&pngTrLevel=6"), "");
    EXPECT_EQ(sign->ints[CFG_INT_PNG_TRACE_LEVEL], 0);
    EXPECT_TRUE(log.contains("test: change png trace level to 6"));
    EXPECT_EQ(sign->tracingRefreshes, 2);

    // A line switch request (test=2) still applies the DAB level of 7.
    EXPECT_EQ(ajax.answer("test=2&mobileEna=1&dabTrLevel=7"), "");
    EXPECT_EQ(sign->ints[CFG_INT_DAB_TRACE_LEVEL], 7);
    EXPECT_EQ(sign->tracingRefreshes, 3);
}

TEST_F(TestPage, PollAnswersItsMembersInOrder) {
    sign->lines[0] = sign->lines[3] = true;
    // A full poll: waveform 2, offset -5, simulation on with temperatures at the bounds -25 and
    // 70, debug and identify on, and three trace levels.
    const tString answer = ajax.answer("test=1&wfId=2&wfOffset=-5&simTmpEna=1&simTmp1=30&simTmp2=-25&simTmp3=70"
                                       "&simTmp4=0&dbg=1&identify=1&svgTrLevel=1&pngTrLevel=2&dabTrLevel=3");
    EXPECT_EQ(answer,
              "{\"curSys\":0,\"cur12\":0,\"cur34\":0,\"dbg\":1,\"simTmpEna\":1,\"simTmp1\":30,\"simTmp2\":-25,"
              "\"simTmp3\":70,\"simTmp4\":0,\"identify\":1,\"mobileEna\":1,\"mobileWakeEna\":0,\"usbHubEna\":0,"
              "\"BBB3VEna\":1,\"audioAmplifierEna\":0,\"audioAmplifierUnmuteEna\":0,\"wfId\":2,\"wfOffset\":-5}");
    // All changes of one poll share a single save.
    EXPECT_EQ(sign->saves, 1);
    for (const char* line : {"test: change desired waveform id to 2", "test: change desired temp offset to -5",
                             "test: activate temperature simulation", "test: save config"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(sign->debugCalls, std::vector<bool>{true});
    EXPECT_EQ(sign->identifyCalls, std::vector<bool>{true});
}

TEST_F(TestPage, RepeatedPollSavesNothing) {
    // The second identical poll finds every value already stored, so nothing is saved or logged.
    const char* poll = "test=1&wfId=1&wfOffset=3&simTmpEna=1&simTmp1=21&dbg=1";
    ajax.answer(poll);
    EXPECT_EQ(sign->saves, 1);
    log.clear();
    ajax.answer(poll);
    EXPECT_EQ(sign->saves, 1);
    EXPECT_FALSE(log.contains("test: save config"));
    EXPECT_FALSE(log.contains("test: change"));
    // The controller hears of each change of the debug mode once.
    ajax.answer("test=1&dbg=0");
    // Turning debug off is a change, so it is told once.
    EXPECT_EQ(sign->debugCalls, (std::vector<bool>{true, false}));
}

// Missing keys count with their defaults: automatic waveform, offset 0,
// simulation, debug and identify off.
TEST_F(TestPage, PollWithoutKeysSetsTheDefaults) {
    sign->simTemp = true;
    sign->ints[CFG_INT_TEST_WF_ID] = 3;
    sign->ints[CFG_INT_TEST_WF_TEMP_OFFSET] = 7;
    // The first poll moves the waveform id from 3 to -1 and the offset from 7 to 0 and ends the
    // simulation, all in one save; the second poll only turns debug off.
    ajax.answer("test=1&dbg=1");
    const tString answer = ajax.answer("test=1");
    EXPECT_NE(answer.find("\"dbg\":0,\"simTmpEna\":0,\"simTmp1\":0,"), tString::npos) << answer;
    EXPECT_NE(answer.find("\"wfId\":-1,\"wfOffset\":0}"), tString::npos) << answer;
    EXPECT_FALSE(sign->simTemp);
    EXPECT_EQ(sign->ints[CFG_INT_TEST_TEMP_D1], 0);
    EXPECT_EQ(sign->saves, 1);  // the second poll changes nothing but the debug mode
    for (const char* line : {"test: change desired waveform id to -1", "test: change desired temp offset to 0",
                             "test: activate temperature simulation"})
        EXPECT_TRUE(log.contains(line)) << line;
    // Identify is told false on each poll that lacks the key.
    EXPECT_EQ(sign->identifyCalls, (std::vector<bool>{false, false}));
    EXPECT_EQ(sign->debugCalls, (std::vector<bool>{true, false}));
}

// A value out of the store's bounds is not stored, but logged and saved
// like a change; the answer shows the stored waveform values, so the page
// sees the refusal, and the request's own temperatures.
TEST_F(TestPage, RefusedValuesAreLoggedAndSavedButNotStored) {
    // 9 is above the waveform bound of 7, 51 above the offset bound of 50, and 71 above the
    // temperature bound of 70.
    const tString answer = ajax.answer("test=1&wfId=9&wfOffset=51&simTmp2=71");
    EXPECT_EQ(sign->saves, 1);
    EXPECT_TRUE(log.contains("test: change desired waveform id to 9"));
    EXPECT_TRUE(log.contains("test: change desired temp offset to 51"));
    EXPECT_TRUE(log.contains("test: save config"));
    // Temperature 2 keeps its start value of 20.
    EXPECT_EQ(sign->ints[CFG_INT_TEST_TEMP_D2], 20);
    EXPECT_NE(answer.find("\"simTmp2\":71"), tString::npos) << answer;
    EXPECT_NE(answer.find("\"wfId\":-1,\"wfOffset\":0}"), tString::npos) << answer;
}

TEST_F(TestPage, ForcedHeatingIsReportedAfterTheSwitch) {
    // Forcing heating on switches the fake's heating, so curSys and cur12 read 1 in the same
    // answer.
    EXPECT_NE(ajax.answer("test=1&forceHeat=1").find("{\"curSys\":1,\"cur12\":1,\"cur34\":0,"), tString::npos);
    EXPECT_TRUE(sign->heating);
    EXPECT_TRUE(log.contains("test: enable heating"));
    log.clear();
    // Asking for the state the heating is already in logs nothing.
    ajax.answer("test=1&forceHeat=1");
    EXPECT_FALSE(log.contains("heating"));
    EXPECT_NE(ajax.answer("test=1&forceHeat=0").find("{\"curSys\":0,"), tString::npos);
    EXPECT_FALSE(sign->heating);
    EXPECT_TRUE(log.contains("test: enable heating"));  // the one line for either change
}

TEST_F(TestPage, LineSwitchesActOnTheirLineOnly) {
    // Only the value 1 switches a line on, so usbHubEna=2 switches the hub off; the 3V line
    // changes without a log line.
    struct Case {
        const char* query;
        int line;
        bool on;
        const char* logLine;
    } cases[] = {
        {"test=3&usbHubEna=1", 2, true, "test: change usb hub io state to 'on'"},
        {"test=3&usbHubEna=2", 2, false, "test: change usb hub io state to 'off'"},
        {"test=2&mobileEna=1", 0, true, "test: change mobile io state to 'on'"},
        {"test=4&audioAmplifierEna=1", 4, true, "test: change audio amplifier io state to 'on'"},
        {"test=5&audioAmplifierUnmuteEna=1", 5, true, "test: change audio amplifier mute io state to 'on'"},
        {"test=6&BBB3VEna=1", 3, true, nullptr},
        {"test=7&mobileWakeEna=1", 1, true, "test: change mobile wake io state to 'on'"},
    };
    // Each case checks that the answer is empty, that only its line took the new state, and that
    // the expected log line appears.
    for (const Case& c : cases) {
        // Each line starts in the opposite state so that the switch can be seen.
        sign->lines[c.line] = !c.on;
        log.clear();
        EXPECT_EQ(ajax.answer(c.query), "") << c.query;
        EXPECT_EQ(sign->lines[c.line], c.on) << c.query;
        if (c.logLine)
            EXPECT_TRUE(log.contains(c.logLine)) << c.query;
        else
            EXPECT_FALSE(log.contains("io state")) << c.query;
    }
    // Without its own key a line switches off; another line's key is not read.
    sign->lines[2] = true;
    sign->lines[0] = false;
    // test=3 is the USB hub switch, so mobileEna is not read, and the hub, lacking its key, goes
    // off.
    ajax.answer("test=3&mobileEna=1");
    EXPECT_FALSE(sign->lines[2]);
    EXPECT_FALSE(sign->lines[0]);
}

TEST_F(TestPage, ConcurrentPollsTellTheControllerEachDebugChange) {
    // Each thread sends 50 identical polls; one asks for debug on, the other for debug off.
    auto run = [this](const char* query) {
        for (int i = 0; i < 50; ++i) ajax.answer(query);
    };
    std::thread on(run, "test=1&dbg=1");
    std::thread off(run, "test=1&dbg=0");
    on.join();
    off.join();
    // Neighbouring calls must differ: the controller hears each change of the debug mode and no
    // repeat, however the threads interleave.
    for (size_t i = 1; i < sign->debugCalls.size(); ++i) EXPECT_NE(sign->debugCalls[i], sign->debugCalls[i - 1]) << i;
    ASSERT_FALSE(sign->debugCalls.empty());
    // Debug starts off, so the first change told must be to on.
    EXPECT_EQ(sign->debugCalls.front(), true);
}

} // namespace
