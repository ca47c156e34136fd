/*
 * Builds /test.html for users who hold the test right. It shows a self-test link and calamity-mode
 * text senders, then the test controls when methods are available, then images of the update
 * modes. controls() writes a form whose switched-line checkboxes call functions from lineScript;
 * these send /ajaxTest?test=N&key=1 or 0 to pk_wjx_test::switchLine. Other buttons send named
 * comm_action requests. Initial states come from the methods' getters and global config values
 * when the page is built, so the page shows the state at load time.
 */
#include "webcore/pk_wp_test.h"

#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "webcore/pk_web.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

namespace {

using H = pk_web_htmlHelper;

enum : unsigned { kPhraseTest = 171 };

// The board's switched lines: the function the page script defines for
// each, the "/ajaxTest" request kind it sends and its checkbox.
struct tTestPageLine {
    const char* label;
    const char* key;
    const char* id;
    const char* function;
    int test;
    bool (*tstPkGeneralMethods::*get)();
};
// Test numbers and keys must match kLines in pk_wjx_test; otherwise a click switches a different
// line or nothing.
const tTestPageLine kTestPageLines[] = {
    {"mobile device:", "mobileEna", "idMobileEna", "changeMobile", 2, &tstPkGeneralMethods::get_enableMobileDevice},
    {"mobile device wakeup:", "mobileWakeEna", "idMobileWakeEna", "changeMobileWake", 7,
     &tstPkGeneralMethods::get_mobileWake},
    {"usb hub:", "usbHubEna", "idUsbHubEna", "changeUsbHub", 3, &tstPkGeneralMethods::get_enableUsbHub},
    {"BBB 3V operation:", "BBB3VEna", "idBBB3VEna", "changeBBB3V", 6, &tstPkGeneralMethods::get_enableBBB3V},
    {"audio amplifier:", "audioAmplifierEna", "idAudioAmplifierEna", "changeAudioAmplifier", 4,
     &tstPkGeneralMethods::get_enableAudioAmplifier},
    {"audio amplifier unmute:", "audioAmplifierUnmuteEna", "idAudioAmplifierUnmuteEna",
     "changeAudioAmplifierUnmute", 5, &tstPkGeneralMethods::get_unmuteAudioAmplifier},
};

struct tWaveform {
    const char* value;
    const char* label;
};
// Each value is compared as text with the stored test waveform id, so a stored -1 checks the auto
// button, and a number not listed here checks none.
const tWaveform kWaveforms[] = {
    {"-1", "&nbsp;auto (-1)&nbsp;|&nbsp;"}, {"0", "&nbsp;init (0)&nbsp;|&nbsp;"},
    {"1", "&nbsp;du (1)&nbsp;|&nbsp;"},     {"2", "&nbsp;gc16 (2)&nbsp;|&nbsp;"},
    {"3", "&nbsp;gl16 (3)&nbsp;|&nbsp;"},
};

struct tTraceRange {
    const char* label;
    const char* id;
    teCfgVlaueInt index;
    int min;
    int max;
};
// min and max only bound the sliders; the stored value is written into the input as it is.
const tTraceRange kTraceRanges[] = {
    {"svg trace level", "idSvgTrLevel", CFG_INT_SVG_TRACE_LEVEL, -1, 10},
    {"png trace level", "idPngTrLevel", CFG_INT_PNG_TRACE_LEVEL, -1, 5},
    {"dab trace level", "idDabTrLevel", CFG_INT_DAB_TRACE_LEVEL, 0, 7},
};

tString section(const char* title) { return H::tr(H::th(title, 3)); }

tString row(const tString& label, const tString& control) { return H::tr(H::td(label) + H::td(control)); }

// Disabled radios only display a state; their base ids curSys, cur12 and cur34 match the keys of
// the poll answer.
tString stateRadios(const char* id) {
    const tString on = tString(id) + "On", off = tString(id) + "Off";
    return "<input type=\"radio\" id=\"" + on + "\" disabled=\"disabled\"/>on" + "<input type=\"radio\" id=\"" + off +
           "\" disabled=\"disabled\"/>off";
}

// Each box gets its own id, such as tdCalModeText1, so each button sends the text of its own
// textarea with calModeTest.
tString calamityText(int n, const char* preset) {
    const tString id = "tdCalModeText" + tString::fromInt(n);
    return H::button("insert text", "comm_action('calModeTest',{text:j('#" + id + "').val()},null);") + "<br/>" +
           "<textarea cols=\"50\" rows=\"5\" id=\"" + id + "\">" + preset + "</textarea>" + "<br/>";
}

// The page's own functions for the lines and the register test.
tString lineScript() {
    // For the usb hub this defines changeUsbHub(boEna), which requests
    // /ajaxTest?test=3&usbHubEna=1 when called with true.
    tString script = "<script type=\"text/javascript\">\r\n";
    for (const tTestPageLine& line : kTestPageLines)
        script += H::jsFunction(line.function, "boEna",
                                "if(boEna=='undefined'){boEna=false;}comm_requestCallback('/ajaxTest?test=" +
                                    tString::fromInt(line.test) + "&" + line.key +
                                    "='+(boEna?'1':'0'),null);") +
                  "\r\n";
    return script + "</script>\r\n";
}

// The register request sends the textarea's text, and the response replaces that text with
// data.rsp.
const char* const kRegisterScript =
    "<script type=\"text/javascript\">\r\n"
    "function epdcRegTestRsp(data){document.getElementById('idepdcRegTest').value=data.rsp;};\r\n"
    "function epdcRegTestReq(){comm_action('epdcRegTest',{test:document.getElementById('idepdcRegTest').value},"
    "epdcRegTestRsp);};\r\n"
    // Modem output is text: it never becomes markup.
    "function handleAtRsp(data){if(data.output){var o=document.getElementById('idAtCmdOut');"
    "o.value+=data.output;o.scrollTop=o.scrollHeight;}};\r\n"
    "</script>\r\n";

} // namespace

pk_wp_test::pk_wp_test(pk_proxy* owner, tstPkGeneralMethods* methods, const tWebTestCalls& calls)
    : tWebPage("/test.html"), pk_generic(owner), methods_(methods), calls_(calls) {}

bool pk_wp_test::isAllowed(mg_connection* conn) { return pk_web::userHasRight(conn, rightTest); }

tString pk_wp_test::page(mg_connection* conn, const char*) {
    // Checked here as well as in isAllowed; a user without the right gets an empty page.
    if (!pk_web::userHasRight(conn, rightTest)) return "";
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlTest, tStringList{"test.js"}, tStringList{}, true,
                                       true) +
           getPageContent() + pk_web_pages::responseTail(methods_, false, conn);
}

tString pk_wp_test::getPageContent() const {
    // The link's onclick returns false, so a click sends ajxSlfTest show instead of navigating to
    // /.
    tString html =
        "<h2><a href=\"/\" onclick=\"comm_action( 'ajxSlfTest', {task:'show'}, null ); return false;\" >self "
        "test</a></h2>";
    html += H::h("calamity mode test", 1);
    html += calamityText(1, "EWF_ALARM hier kommt eine Alarmmeldung");
    html += calamityText(2, "EWF_ALARM_ENDE hier geht eine Alarmmeldung");
    html += "<h1>" + pk_lang::get(kPhraseTest) + "</h1>\r\n";
    // controls() reads through methods_, so without methods_ the page has no control section.
    if (methods_) html += controls();
    html += H::h("doc", 2);
    html += H::table(H::tr(H::th("full update") + H::th("area update (partial)") +
                           H::th("partial update of controller")) +
                     H::tr(H::td(H::image("/web/img/example_1_fullUpdate.gif", 150, 126, "full update")) +
                           H::td(H::image("/web/img/example_2_areaUpdate.gif", 150, 132, "area update")) +
                           H::td(H::image("/web/img/example_3_nativePartialUpdate_of_S1D13524.gif", 150, 131,
                                          "partial update"))));
    return html;
}

tString pk_wp_test::controls() const {
    tString html = lineScript();
    html += "<form name=\"frmHeating\">";

    tString rows = section("illumination");
    // The timed-on button sends the input field's value parsed as an integer.
    rows += H::tr(H::td("timed on") + H::td(H::inputText("tstIllOnTime", "10", 0, 0, false, "idTstIllOnTime")) +
                  H::td(H::button("test timed on", "comm_action('tstIlluTimedOn',{time:parseInt(j('#idTstIllOnTime')"
                                                   ".prop('value'))},null);")));

    rows += section("epdc waveform stuff");
    // Converted to text for the comparison with the kWaveforms values.
    const tString waveform = tString::fromInt(methods_->get_globalInt(CFG_INT_TEST_WF_ID));
    tString radios;
    for (const tWaveform& w : kWaveforms) radios += H::inputRadio("tstWfId", w.value, waveform == w.value) + w.label;
    rows += row("waveform", radios);
    rows += row("temperature offset",
                H::inputTextInt("tstWfTempOffset", methods_->get_globalInt(CFG_INT_TEST_WF_TEMP_OFFSET), 3, 3, false,
                                "idTstWfTempOffset"));

    rows += section("system voltage simulation");
    rows += row("active:",
                "<input type=\"checkbox\" name=\"sysVoltSimuEna\" id=\"idsysVoltSimuEna\"/>"
                "<input type=\"range\" value=\"13000\" min=\"6000\" max=\"30000\" step=\"10\" "
                "onchange=\"j('#idsysVoltSimuText').prop('value', this.value / 1000 );\"/>"
                "<input type=\"text\" size=\"5\" id=\"idsysVoltSimuText\" value=\"13.0\" disabled=\"disabled\"/>");

    rows += section("temperature");
    rows += row("active:",
                H::inputCheckBox("simTmpEna", methods_->get_globalBool(CFG_BOOL_SIM_TEMP), false, "", "idsimTmpEna"));
    // Sliders simTmp1 to simTmp4 start at the stored D1 to D4 values, range over -25..70, and post
    // the same keys that poll reads.
    for (int i = 1; i <= 4; ++i) {
        const tString n = tString::fromInt(i);
        const int value = methods_->get_globalInt(static_cast<teCfgVlaueInt>(CFG_INT_TEST_TEMP_D1 + i - 1));
        rows += row("temp D" + n, H::inputRangeWithInfo("simTmp" + n, value, -25, 70, 1, "idsimTmp" + n));
    }

    // One request per click: the box's change would send the same again.
    rows += section("io");
    for (const tTestPageLine& line : kTestPageLines) {
        // Each checkbox starts from the line's current state, read through its getter.
        const bool on = (methods_->*line.get)();
        rows += row(line.label, "<input type=\"checkbox\" name=\"" + tString(line.key) + "\" id=\"" + line.id +
                                    "\" onclick=\"" + line.function + "(this.checked);\"" +
                                    (on ? " checked=\"checked\"" : "") + "/>");
    }

    rows += section("debug");
    rows += row("debug mode active:", "<input type=\"checkbox\" name=\"dbg\" id=\"iddbg\"/>");
    rows += row("identify:", "<input type=\"checkbox\" name=\"identify\" id=\"idIdentify\"/>");
    for (const tTraceRange& r : kTraceRanges)
        rows += row(r.label, tString::sprintfmt("<input type=\"range\" id=\"%s\" value=\"%d\" min=\"%d\" max=\"%d\" "
                                                "step=\"1\"/>",
                                                r.id, methods_->get_globalInt(r.index), r.min, r.max));

    rows += section("heating");
    rows += H::tr(H::th("name") + H::th("current state") + H::th("force"));
    rows += H::tr(H::td("system:", 0, 0, H::alignRight) + H::td(stateRadios("curSys")));
    // Only heat 1/2 has the force checkbox and the on/off radios, with off preselected.
    rows += H::tr(H::td("heat 1/2:", 0, 0, H::alignRight) + H::td(stateRadios("cur12")) +
                  H::td(H::inputCheckBox("forceHeating", false) + "force" + H::inputRadio("radHeat", "1", false) +
                            "on" + H::inputRadio("radHeat", "0", true) + "off",
                        0, 2));
    rows += H::tr(H::td("heat 3/4:", 0, 0, H::alignRight) + H::td(stateRadios("cur34")));
    html += H::table(rows);

    html += "</form><br/>";
    html += "<button onclick=\"comm_action( 'webTest', { task : 'invalidateTime' }, null );\">invalidate "
            "time</button>";

    html += H::h("high power test", 3);
    // Four buttons: test 1 on, test 1 off, test 2 on and test 2 off, each sending hpmt as the test
    // number and value as 1 or 0.
    for (int test = 1; test <= 2; ++test) {
        for (int value = 1; value >= 0; --value)
            html += tString::sprintfmt("<button onclick=\"comm_action( 'tstHpm', { hpmt : %d, value: %d }, null );\">"
                                       "high power test %d %s</button>",
                                       test, value, test, value ? "on" : "off");
        html += "<br>";
    }

    html += H::h("AT command test", 3);
    // handleAtRsp appends each reply's output to idAtCmdOut and scrolls to its end.
    html += "command:&nbsp;<input type=\"text\" id=\"idAtCmdIn\"/>"
            "<button onclick=\"comm_action( 'tstAtCmd', { atCmd : j('#idAtCmdIn').prop('value') }, handleAtRsp );\">"
            "send</button><br/>"
            "<textarea cols=\"100\" rows=\"20\" id=\"idAtCmdOut\" readonly=\"readonly\"></textarea><br/>";

    html += H::h("rtc test", 3);
    html += "ClockCoice:&nbsp;<input type=\"text\" size=\"8\" id=\"idRtcArg1\"/>"
            "&nbsp;since epoch:&nbsp;<input type=\"text\" size=\"8\" id=\"idRtcArg2\"/>"
            "&nbsp;relative to now:&nbsp;<input type=\"text\" size=\"8\" id=\"idRtcArg3\"/>"
            "<button onclick=\"comm_action( 'tstRtc', { arg1 : j('#idRtcArg1').prop('value'), arg2 : "
            "j('#idRtcArg2').prop('value'), arg3 : j('#idRtcArg3').prop('value') }, null );\">send</button>";

    html += H::h("epdc test", 3);
    // The angle brackets are written as entities so the syntax shows as text.
    html += "read register syntax: &lt;port&gt;r&lt;register_hex&gt;<br/>write register syntax: "
            "&lt;port&gt;w&lt;register_hex&gt;:&lt;value_hex&gt;<br/>";
    html += H::table(row("Offset T1", "<input id=\"idOffT1\" type=\"text\" value=\"\"/>"));
    html += kRegisterScript;
    // The preset register-test text comes from the callback and is escaped for the textarea; it is
    // empty when there is no callback.
    const tString script = calls_.epdcRegTest ? calls_.epdcRegTest() : tString();
    html += "<textarea id=\"idepdcRegTest\">" + H::htmlText(script) + "</textarea>";
    html += H::button("epdc register test", "epdcRegTestReq();");
    return html;
}
