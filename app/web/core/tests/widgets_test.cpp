/*
 * Tests the web widgets that render HTML selects and inputs for the configuration pages: the
 * generic drop down, the fixed-choice drop downs, the hour-and-minute and date pickers, the
 * checkbox slider, the image, file, frame, chain and display lists, and the sound-device list.
 * Most tests compare the exact markup. The rest parse it with three small helpers: the text of the
 * selected option, the attribute names of every tag, and the option count. The fixture keeps an
 * English pk_lang for each test, so the expected texts are the English ones. The last widget test
 * feeds hostile names through several widgets and checks that the markup stays inert.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/pk_lang.h"
#include "core/tDisplayConfig.h"
#include "core/tFrameList.h"
#include "core/tImageChainList.h"
#include "tAlsaControl.h"
#include "testsupport/temp_dir.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_checkBoxSliderInput.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlDropDown.h"
#include "webcore/pk_web_timeInputs.h"

namespace {

bool contains(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

// The text of the selected option of rendered select markup; empty for none.
tString selectedText(const tString& html) {
    // Only the first selected option counts; a select with several selected options reports just
    // the first.
    const size_t at = html.find(" selected=\"selected\">");
    if (at == tString::npos) return "";
    // 21 is the length of the searched marker, so start points at the option's text. For example,
    // `<option selected="selected">b</option>` yields "b".
    const size_t start = at + 21;
    // Without a closing tag, find returns npos and substr takes the rest of the string.
    return html.substr(start, html.find("</option>", start) - start);
}

// The attribute names of every tag, read the way a browser reads them
// (values in double quotes); an injected attribute shows up here.
std::set<std::string> attributeNames(const tString& html) {
    std::set<std::string> names;
    size_t i = 0;
    // Every '<' starts a tag, closing tags included; text between tags is skipped because the
    // search jumps straight to the next '<'.
    while ((i = html.find('<', i)) != tString::npos) {
        ++i;
        while (i < html.size() && html[i] != ' ' && html[i] != '>') ++i;  // element name
        while (i < html.size() && html[i] != '>') {
            // Spaces and the '/' of self-closing tags only separate attributes.
            if (html[i] == ' ' || html[i] == '/') {
                ++i;
                continue;
            }
            std::string name;
            while (i < html.size() && html[i] != '=' && html[i] != ' ' && html[i] != '>' && html[i] != '/')
                name += html[i++];
            if (!name.empty()) names.insert(name);
            // A quoted value is skipped as a whole, so a space, '>' or '=' inside it cannot end
            // the tag or start a fake attribute.
            if (i < html.size() && html[i] == '=') {
                ++i;
                if (i < html.size() && html[i] == '"') {
                    i = html.find('"', i + 1);
                    // An unclosed quote yields a single name that the hostile test does not allow,
                    // so that test fails.
                    if (i == tString::npos) return {"<unterminated>"};
                    ++i;
                } else {
                    while (i < html.size() && html[i] != ' ' && html[i] != '>') ++i;
                }
            }
        }
    }
    return names;
}

size_t optionCount(const tString& html) {
    size_t n = 0;
    // "</option>" does not match "<option", so each option is counted once; ++at moves past the
    // hit just found.
    for (size_t at = 0; (at = html.find("<option", at)) != tString::npos; ++at) ++n;
    return n;
}

class Widgets : public ::testing::Test {
protected:
    pk_lang lang{PK_LANG_ENGLISH};
};

// pk_web_htmlHelper(false) renders the disabled attribute. Attributes come out as name, size, id,
// onchange, disabled, class, and an option without a given value gets no value attribute.
TEST_F(Widgets, SelectRendersAttributesInOrderAndMapsTextsBack) {
    pk_web_htmlDropDown d("n", 1);
    d.addOption("a", false, "1");
    d.addOption("b", true);
    d.addOptionIntValue("c", false, 7);
    d.id = "i";
    d.onchange = "f();";
    d.addClass("x");
    d.addClass("y");
    EXPECT_EQ(d.pk_web_htmlHelper(false),
              "<select name=\"n\" size=\"1\" id=\"i\" onchange=\"f();\" disabled=\"disabled\" class=\"x y\">"
              "<option value=\"1\">a</option><option selected=\"selected\">b</option><option value=\"7\">c</option>"
              "</select>");
    // The lookup goes by option text: "c" finds index 2 although its value is 7.
    EXPECT_EQ(d.indexOfSelectedOption("c"), 2);
    EXPECT_EQ(d.indexOfSelectedOption("zz"), -1);
    // An unknown value leaves the selection on "b", the option added as selected.
    d.selectValue("nope");
    EXPECT_EQ(d.selected(), 1);
    d.selectValueInt(7);
    EXPECT_EQ(d.selected(), 2);

    // Without a name and options, the select has no name attribute and shows one disabled
    // placeholder with text 543 of the language.
    pk_web_htmlDropDown unnamed("", 1);
    // Nothing to choose: a disabled "none" that no form submits.
    EXPECT_EQ(unnamed.pk_web_htmlHelper(true),
              "<select size=\"1\"><option value=\"\" disabled=\"disabled\" selected=\"selected\">" + pk_lang::get(543) +
                  "</option></select>");

    // The empty entry of the three is dropped, leaving two options; "q" matches none of them, so
    // nothing is selected.
    pk_web_htmlDropDown listed("l", {"x", "", "y"}, "q", 1);
    EXPECT_EQ(listed.optionCount(), 2u);
    EXPECT_EQ(selectedText(listed.pk_web_htmlHelper(true)), "");
}

TEST_F(Widgets, SetUidGivesDistinctIds) {
    pk_web_htmlDropDown a("a", 1), b("b", 1);
    a.setUid();
    b.setUid();
    // Ids are generated per instance; two calls on different widgets must not collide.
    EXPECT_TRUE(a.id.startsWith("id"));
    EXPECT_NE(a.id, b.id);
}

TEST_F(Widgets, FixedSelectionsSelectTheirSetting) {
    struct Case {
        tString html;
        tString name;
        size_t options;
        tString selected;
    };
    // Each case gives the rendered markup, the expected name, the option count and the selected
    // text. An empty selected text means no option matched the setting, as for PK_LANG_NONE
    // without the test entry or revision 9.
    const Case cases[] = {
        {pk_web_htmlDropDown_language(PK_LANG_POLISH, false).pk_web_htmlHelper(true), "cfgLangSelection", 3, "Polish"},
        {pk_web_htmlDropDown_language(PK_LANG_NONE, false).pk_web_htmlHelper(true), "cfgLangSelection", 3, ""},
        {pk_web_htmlDropDown_language(PK_LANG_NONE, true).pk_web_htmlHelper(true), "cfgLangSelection", 4, "test"},
        {pk_web_htmlDropDown_powerSupplyType(2).pk_web_htmlHelper(true), "cfgPowerSupplyType", 3, "12V (DC, Netzteil)"},
        {pk_web_htmlDropDown_horAlignment("h", 0).pk_web_htmlHelper(true), "h", 3, "center"},
        {pk_web_htmlDropDown_verAlignment("v", 2).pk_web_htmlHelper(true), "v", 3, "bottom"},
        {pk_web_htmlDropDown_temperatureSpreading(1).pk_web_htmlHelper(true), "cfgTempSpreading", 2, "top display"},
        {pk_web_htmlDropDown_luRadioRole(2).pk_web_htmlHelper(true), "cfgLuRadioRole", 3, "Single"},
        {pk_web_htmlDropDown_luRadioDataRate(3).pk_web_htmlHelper(true), "cfgLuRadioDataRate", 4, "2000_kBit"},
        {pk_web_htmlDropDown_keyUsage(3, 9).pk_web_htmlHelper(true), "cfgkeyUsage3", 10, "kq_demo procedure 3"},
        {pk_web_htmlDropDown_keyEvent(1, 1).pk_web_htmlHelper(true), "cfgkeyEvnt1", 2, "key up"},
        {pk_web_htmlDropDown_ttsLang(5).pk_web_htmlHelper(true), "cfgTtsLang", 6, "it-IT"},
        {pk_web_htmlDropDown_ttsEngineType(3).pk_web_htmlHelper(true), "cfgTtsEngineType", 4, "Aristech"},
        {pk_web_htmlDropDown_ttsTrigger(2).pk_web_htmlHelper(true), "cfgTtsTrigger", 3, "key stroke"},
        {pk_web_htmlDropDown_syncRole(1).pk_web_htmlHelper(true), "cfgSyncRole", 3, "source"},
        {pk_web_htmlDropDown_colorDepth(1).pk_web_htmlHelper(true), "cfgColorDepth", 2, "4Bit"},
        {pk_web_htmlDropDown_ditherAlgorithmn(2).pk_web_htmlHelper(true), "cfgDitherAlgorithmn", 5, "Floyd/Steinberg"},
        {pk_web_htmlDropDown_luVornBaseRevision(3).pk_web_htmlHelper(true), "cfgLuvornBaseRevision", 5, "Rev4"},
        {pk_web_htmlDropDown_luVornBaseRevision(9).pk_web_htmlHelper(true), "cfgLuvornBaseRevision", 5, ""},
        {pk_web_htmlDropDown_vhcmActivator(2).pk_web_htmlHelper(true), "cfgVhcmActivator", 4, "key 0 | key 7"},
    };
    for (const Case& c : cases) {
        // startsWith is given a C string here.
        EXPECT_TRUE(c.html.startsWith(("<select name=\"" + c.name + "\" size=\"1\"").c_str())) << c.html;
        EXPECT_EQ(optionCount(c.html), c.options) << c.html;
        EXPECT_EQ(selectedText(c.html), c.selected) << c.html;
    }
    EXPECT_TRUE(contains(pk_web_htmlDropDown_syncRole(0).pk_web_htmlHelper(true),
                    "id=\"idSyncRole\" onchange=\"cfg_sync();\""));
    // The option order is not the value order: value 3 comes before value 2.
    EXPECT_TRUE(contains(pk_web_htmlDropDown_vhcmActivator(0).pk_web_htmlHelper(true),
                    "<option value=\"0\" selected=\"selected\">key 0</option><option value=\"1\">key 0 + key 7</option>"
                    "<option value=\"3\">key 7</option><option value=\"2\">key 0 | key 7</option>"));
    // The color depth options carry no value attribute.
    EXPECT_TRUE(contains(pk_web_htmlDropDown_colorDepth(0).pk_web_htmlHelper(true), "<option selected=\"selected\">1Bit"));
}

// Worked cases: 17:58 shows minute 55, the last five-minute step below it, while 17:59 keeps 59.
// The hour 25 wraps to 01, and 7 minutes round down to 05.
TEST_F(Widgets, HourAndMinuteRoundsDownToFiveMinutesButKeeps59) {
    struct Case {
        uint32_t seconds;
        const char* hour;
        const char* minute;
    };
    const Case cases[] = {{17 * 3600 + 58 * 60, "17", "55"}, {17 * 3600 + 59 * 60, "17", "59"},
                          {0, "00", "00"}, {25 * 3600 + 7 * 60, "01", "05"}};
    for (const Case& c : cases) {
        pk_web_htmlDropDown_hourAndMinute t("On", c.seconds);
        const tString html = t.pk_web_htmlHelper();
        // The hour select ends right before the colon and the minute select starts after it, so
        // each half is checked on its own.
        const size_t colon = html.find("</select>:<select");
        ASSERT_NE(colon, tString::npos);
        EXPECT_EQ(selectedText(html.substr(0, colon)), c.hour) << c.seconds;
        EXPECT_EQ(selectedText(html.substr(colon)), c.minute) << c.seconds;
        // 24 hours plus 13 minutes: the twelve five-minute steps 00 to 55 and the extra 59.
        EXPECT_EQ(optionCount(html), 24u + 13u);
        // Without a partner, no consistency script is attached.
        EXPECT_FALSE(contains(html, "onchange"));
    }
}

TEST_F(Widgets, HourAndMinutePartnersCheckEachOther) {
    pk_web_htmlDropDown_hourAndMinute from("From", 3600), to("To", 7200);
    // from gets its partner as the second argument and to as the first, so each script names the
    // other pair in the matching slots and passes null for the rest.
    const tString f = from.pk_web_htmlHelper(nullptr, &to);
    const tString t = to.pk_web_htmlHelper(&from);
    EXPECT_TRUE(contains(f, "onchange=\"util_checkHourMinuteInputs( '" + from.hour().id + "', '" + from.minute().id +
                           "', '" + to.hour().id + "', '" + to.minute().id + "', null, null );\""));
    EXPECT_TRUE(contains(t, "onchange=\"util_checkHourMinuteInputs( '" + to.hour().id + "', '" + to.minute().id +
                           "', null, null, '" + from.hour().id + "', '" + from.minute().id + "');\""));
    EXPECT_TRUE(contains(f, "name=\"cfgHourFrom\""));
    EXPECT_TRUE(contains(f, "name=\"cfgMinuteFrom\""));
}

TEST_F(Widgets, DayTimeFromTheForm) {
    pk_web_htmlDropDown_hourAndMinute t("X", 0);
    struct Case {
        const char* query;
        uint32_t seconds;
    };
    // Worked cases: a missing hour or minute counts as zero, as does -1, out-of-range 99 or -30,
    // and "abc". So "abc" with minute 5 gives 300 seconds.
    const Case cases[] = {
        {"cfgHourX=17&cfgMinuteX=55", 17 * 3600 + 55 * 60},
        {"cfgMinuteX=10", 600},
        {"cfgHourX=-1&cfgMinuteX=-1", 0},
        {"cfgHourX=3", 3 * 3600},
        {"cfgHourX=99&cfgMinuteX=-30", 0},
        {"cfgHourX=abc&cfgMinuteX=5", 300},
    };
    for (const Case& c : cases) {
        const tWebQuery q(c.query);
        EXPECT_EQ(t.getDayTimeSeconds(&q), c.seconds) << c.query;
    }
    // Without a query the time is midnight.
    EXPECT_EQ(t.getDayTimeSeconds(nullptr), 0u);
}

TEST_F(Widgets, DateFromValuesAndFromTheForm) {
    const pk_web_htmlDropDown_date d("S", 24, 12, 2026);
    const tString html = d.pk_web_htmlHelper();
    EXPECT_TRUE(html.startsWith("<select name=\"cfgDateSMDay\" size=\"1\">"));
    EXPECT_TRUE(contains(html, "<option selected=\"selected\">24</option>"));
    EXPECT_TRUE(contains(html, "</select>.<select name=\"cfgDateSMonth\" size=\"1\">"));
    EXPECT_TRUE(html.endsWith("</select>.<input name=\"cfgDateSYear\" type=\"text\" value=\"2026\" size=\"4\" "
                              "maxlength=\"4\"/>"));
    // 43 is 31 days plus 12 months; the year is a text input, not a select.
    EXPECT_EQ(optionCount(html), 43u);

    // The unparsable month "x" and the missing year both read as 0.
    const pk_web_htmlDropDown_date noYear("S", tWebQuery("cfgDateSMDay=3&cfgDateSMonth=x"));
    EXPECT_EQ(noYear.getMDay(), 3);
    EXPECT_EQ(noYear.getMonth(), 0);
    EXPECT_EQ(noYear.getYear(), 0);
}

TEST_F(Widgets, CheckBoxSliderClampsAndRenders) {
    // The value 3 lies below the rendered minimum 10 and is raised to it. Being inactive, the
    // range and text inputs render disabled, and the text script escapes its comparisons as &lt;
    // and &gt;.
    const pk_web_checkBoxSliderInput s("Lum", false, 3, 10, 5, 1);
    EXPECT_EQ(s.value(), 10);
    EXPECT_EQ(s.pk_web_htmlHelper(),
              "<input name=\"activeLum\" type=\"checkbox\" onchange=\"document.getElementById( 'idRangeLum' ).disabled "
              "= !this.checked;document.getElementById( 'idTextLum' ).disabled = !this.checked;\"/>"
              "<input name=\"rangeLum\" id=\"idRangeLum\" min=\"10\" max=\"20\" value=\"10\" type=\"range\" "
              "disabled=\"disabled\" onchange=\"document.getElementById( 'idTextLum' ).value = this.value;\"/>"
              "<input size=\"5\" id=\"idTextLum\" value=\"10\" type=\"text\" disabled=\"disabled\" onchange=\"var oR = "
              "document.getElementById( 'idRangeLum' ); if( Number( this.value ) &lt; Number( oR.min ) ) { this.value = "
              "oR.min; } if( Number( this.value ) &gt; Number( oR.max ) ) { this.value = oR.max; }oR.value = "
              "this.value;\"/>");
    // 99 above the limit 50 is lowered to it.
    EXPECT_EQ(pk_web_checkBoxSliderInput("L", true, 99, 0, 50).value(), 50);

    // The checkbox counts as active only when the form submits activeLum.
    const pk_web_checkBoxSliderInput on("Lum", tWebQuery("activeLum=on&rangeLum=42"));
    EXPECT_TRUE(on.active());
    EXPECT_EQ(on.value(), 42);
    const pk_web_checkBoxSliderInput off("Lum", tWebQuery("rangeLum=x"));
    EXPECT_FALSE(off.active());
    // An unparsable range value reads as -1, and a missing activeLum means inactive.
    EXPECT_EQ(off.value(), -1);
}

// The bool argument is ignored. The entry after the empty one must never be shown.
tStringList images(bool) { return {"/data/a.png", "/data/B.SVG", "c.svg", "", "after-the-end.png"}; }
tStringList systemImages() { return {"/sys/x.PNG", "/sys/y.svg"}; }

TEST_F(Widgets, ImageListsStopAtTheFirstEmptyEntryAndDropPaths) {
    // With the blank option enabled, an empty option leads. "/other/B.SVG" selects "B.SVG" by bare
    // name, though its directory differs, and the letter case stays as listed.
    const tString one = pk_web_htmlDropDown_imageList("img", &images, "/other/B.SVG", true).pk_web_htmlHelper(true);
    EXPECT_EQ(one, "<select name=\"img\" size=\"1\"><option></option><option>a.png</option><option "
                   "selected=\"selected\">B.SVG</option><option>c.svg</option></select>");
    const tString two =
        pk_web_htmlDropDown_imageList2("img", &images, "", {"c.svg"}, true).pk_web_htmlHelper(true);
    EXPECT_EQ(two, "<select name=\"img\" size=\"1\"><option selected=\"selected\"></option><option "
                   "value=\"a.png\">a.png</option><option value=\"B.SVG\">B.SVG</option></select>");
    const tString three =
        pk_web_htmlDropDown_imageList3("img", &systemImages, "y.svg", false, ".png").pk_web_htmlHelper(true);
    EXPECT_EQ(three, "<select name=\"img\" size=\"1\"><option>x.PNG</option></select>");
}

TEST_F(Widgets, FileListsReadTheDirectory) {
    testsupport::TempDir dir;
    dir.file("b.wbf", "");
    dir.file("a.txt", "");
    dir.dir("epson");
    dir.file("epson/w2.wbf", "");
    dir.file("epson/w1.wbf", "");
    dir.file("epson/readme", "");
    // Only the .wbf files of the epson subdirectory appear, sorted by name though w1 was created
    // after w2; readme is skipped, and the selection goes by bare name.
    const tString wf = pk_web_htmlDropDown_waveform(dir.path(), "/elsewhere/w2.wbf").pk_web_htmlHelper(true);
    EXPECT_EQ(wf, "<select name=\"cfgWaveform\" size=\"1\"><option>w1.wbf</option><option "
                  "selected=\"selected\">w2.wbf</option></select>");
    // Only the two plain files are listed; the subdirectory is not.
    EXPECT_EQ(pk_web_htmlDropDown_files("f", dir.path(), "a.txt").optionCount(), 2u);
    EXPECT_EQ(pk_web_htmlDropDown_files("f", dir.path(), "", ".txt").pk_web_htmlHelper(true),
              "<select name=\"f\" size=\"1\"><option>a.txt</option></select>");
    // "one.png" is left out as given. "/q/two.png" selects "two.png" by bare name, and the blank
    // option leads.
    EXPECT_EQ(pk_web_htmlDropDown_filesFromList("f", {"/p/one.png", "/p/two.png"}, "/q/two.png", "one.png", true)
                  .pk_web_htmlHelper(true),
              "<select name=\"f\" size=\"1\"><option></option><option selected=\"selected\">two.png</option></select>");
}

TEST_F(Widgets, FramesChainsAndDisplayModels) {
    tFrameList frames;
    frames.add("left", 0);
    frames.add("news", 17);
    // The option values are the frame numbers, not positions.
    EXPECT_EQ(pk_web_htmlDropDown_frameSelection(frames, 17).pk_web_htmlHelper(true),
              "<select name=\"drpDwnFrameSelection\" size=\"1\"><option value=\"0\">left</option><option "
              "value=\"17\" selected=\"selected\">news</option></select>");

    tImageChainList chains;
    ASSERT_TRUE(chains.addImageChain("main", 4));
    ASSERT_TRUE(chains.addImageChain("sub", 6));
    ASSERT_TRUE(chains.addImageChain("hidden", 8));
    // Chain 8 is left out. With no current chain, the leading blank option is the selected one.
    EXPECT_EQ(pk_web_htmlDropDown_imageChain("c", chains, {8}, true).pk_web_htmlHelper(true),
              "<select name=\"c\" size=\"1\"><option selected=\"selected\"></option><option value=\"4\">main</option>"
              "<option value=\"6\">sub</option></select>");

    // Without a display configuration the select is empty.
    EXPECT_EQ(pk_web_htmlDropDown_displayHwConfig(nullptr).optionCount(), 0u);
    tDisplayConfig model;
    ASSERT_TRUE(model.selectHwConfig(1));
    const tString hw = pk_web_htmlDropDown_displayHwConfig(&model).pk_web_htmlHelper(true);
    // Each hardware configuration of the model gets one option, and the selected index 1 shows its
    // name.
    EXPECT_EQ(optionCount(hw), model.count());
    EXPECT_EQ(selectedText(hw), model.get(1)->name());
}

TEST_F(Widgets, SoundDevicesShowWithoutBlanksAndTheDefaultLast) {
    tString html;
    {
        alsa::ScopedCardList cards({{"bcm2835 Headphones", "hw:0", 0}, {"USB\tAudio", "hw:1", 1}});
        html = pk_web_htmlDropDown_soundOutputDevice(1).pk_web_htmlHelper(true);
    }
    // Space and tab become underscores, "default" is appended last, and index 1 selects the second
    // card.
    EXPECT_EQ(html, "<select name=\"cfgSndOutDevice\" size=\"1\"><option>bcm2835_Headphones</option><option "
                    "selected=\"selected\">USB_Audio</option><option>default</option></select>");
}

TEST_F(Widgets, WithoutSoundCardsTheDefaultDeviceIsOfferedAndChosen) {
    alsa::ScopedCardList none{std::vector<tSoundDevice>()};
    // The stored index of a sign without cards is 0.
    pk_web_htmlDropDown_soundOutputDevice devices(0);
    // Without cards, "default" is the only option, and index 0 selects it.
    EXPECT_EQ(devices.pk_web_htmlHelper(true),
              "<select name=\"cfgSndOutDevice\" size=\"1\"><option selected=\"selected\">default</option></select>");
    // Submitted, it names no card: the action stores the first card.
    EXPECT_EQ(devices.indexOfSelectedOption("default"), 0);
}

TEST_F(Widgets, HostileNamesStayInert) {
    const char* const hostile[] = {"<script>alert(1)</script>.png", "\"onmouseover=alert(1) x.png",
                                   "</textarea><b>.png", "it's \\ a \"file\".png"};
    const std::set<std::string> kAllowed = {"name",     "size", "id",   "onchange", "disabled", "class", "value",
                                            "selected", "type", "checked", "min",    "max",      "maxlength"};
    for (const char* name : hostile) {
        tFrameList frames;
        frames.add(name, 1);
        tImageChainList chains;
        ASSERT_TRUE(chains.addImageChain(name, 1));
        // The hostile name is used as the select's name, its id, its class, and an option's text
        // and value.
        pk_web_htmlDropDown byHand(name, 1);
        byHand.addPlainOption(name, true, name);
        byHand.id = name;
        byHand.addClass(name);
        const tString rendered[] = {
            pk_web_htmlDropDown_frameSelection(frames, 1).pk_web_htmlHelper(true),
            pk_web_htmlDropDown_imageChain("c", chains, {}, false).pk_web_htmlHelper(true),
            pk_web_htmlDropDown_filesFromList("f", {tString("/x/") + name}, "", "", false).pk_web_htmlHelper(true),
            byHand.pk_web_htmlHelper(true),
            pk_web_checkBoxSliderInput(name, true, 1, 0, 5).pk_web_htmlHelper(),
            pk_web_htmlDropDown_date(name, 1, 1, 2000).pk_web_htmlHelper(),
        };
        for (const tString& html : rendered) {
            EXPECT_FALSE(contains(html, "<script>")) << html;
            EXPECT_FALSE(contains(html, "</textarea>")) << html;
            EXPECT_FALSE(contains(html, "<b>")) << html;
            // Every attribute name a browser would read must be in the allowed set; an injected
            // handler such as onmouseover shows up here.
            for (const std::string& attribute : attributeNames(html))
                EXPECT_TRUE(kAllowed.count(attribute)) << attribute << " in " << html;
        }
        // What the browser submits finds its option again.
        EXPECT_EQ(byHand.indexOfSelectedOption(name), 0) << name;
    }
}

} // namespace

namespace {

TEST(SoundOutputs, ACardIsShownAndMatchedWithBlanksAsUnderscores) {
    // Spaces, tabs and the DEL character each become one underscore; "null" shows unchanged.
    EXPECT_EQ(soundOutputShownName("HDA Intel PCH"), "HDA_Intel_PCH");
    EXPECT_EQ(soundOutputShownName("a\tb\x7f"), "a_b_");
    EXPECT_EQ(soundOutputShownName("null"), "null");
}

} // namespace
