/*
 * Tests the keyword helpers on their own and the calamity-mode state machine through a fake method
 * table. Each table entry is a captureless lambda that reaches the fixture's Sign through the
 * global g, which the fixture sets on construction and clears on destruction. Every call is
 * recorded as a string, in order. The thread is never started: run() advances the manual clock and
 * calls step() itself, so each pass and each timeout happens at a known point. Tests compare the
 * recorded calls and the warning picture written to the temporary work directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calamity/calamity_keywords.h"
#include "calamity/pk_calamityMode.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

struct Sign {
    tCalamityModeConfig settings;
    tString workDir, sysImgDir;
    // Each entry is the call's name followed by its arguments, as formatted in table(), so tests
    // compare exact strings.
    std::vector<std::string> calls;  // in order
};

Sign* g = nullptr;

tstPkGeneralMethods table() {
    tstPkGeneralMethods m;
    // Always succeeds, so userEna alone decides whether the mode is enabled.
    m.getCalamityModeConfig = [](tCalamityModeConfig* out) {
        *out = g->settings;
        return true;
    };
    m.workDir = []() -> const tString& { return g->workDir; };
    m.sysImgDir = []() -> const tString& { return g->sysImgDir; };
    m.enterEmergencyMode = [] {
        g->calls.push_back("enterEmergency");
        return true;
    };
    m.addToEmergencyMode = [](const tString& file, uint16_t display) {
        // Only the file name is kept, so expectations do not depend on the temporary directory.
        g->calls.push_back("addToEmergency " + file.fileName() + " " + std::to_string(display));
    };
    m.leaveEmergencyMode = [] { g->calls.push_back("leaveEmergency"); };
    m.clearFramebuffer = [] { g->calls.push_back("clearFramebuffer"); };
    m.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
        // The event is printed as its integer value and the arguments are joined with '|', so
        // speech shows as "event 1 <text>|ttsCalMode".
        g->calls.push_back("event " + std::to_string(int(event)) + " " + args.join("|"));
        return true;
    };
    m.tts_updateTtsTextForImage = [](const tString& image, const tString& text, bool prepare, bool quiet) {
        g->calls.push_back("tts " + image + " " + text + (prepare ? " prepare" : "") + (quiet ? " quiet" : ""));
        return true;
    };
    m.events_addEvent_ = [](const tString& text, uint16_t category, uint8_t level, tStringList*, const tString&) {
        g->calls.push_back("journal " + text + " " + std::to_string(category) + "/" + std::to_string(level));
    };
    return m;
}

// The text element with id idWarnMessage is the one writeWarningPicture fills.
const char kTemplate[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
    "<text id=\"idTitle\">Warnung</text><text id=\"idWarnMessage\">placeholder</text></svg>";

class CalamityMode : public ::testing::Test {
protected:
    CalamityMode() {
        g = &sign;
        // Both directories end with '/' because pk_calamityMode joins paths by concatenation.
        sign.workDir = dir.dir("work") + "/";
        sign.sysImgDir = dir.dir("sys") + "/";
        dir.file("sys/ewf_template.svg", std::string(kTemplate));
        sign.settings.userEna = true;
        sign.settings.refSvgFile = "ewf_template.svg";
        sign.settings.ewfStartTag = "EWF_ALARM";
        // The end tag contains the start tag, which exercises the end-first keyword test.
        sign.settings.ewfEndTag = "EWF_ALARM_ENDE";
    }
    ~CalamityMode() override { g = nullptr; }

    // Passes of 100 ms on the test clock.
    void run(int64_t ms) {
        // Rounds up to whole 100 ms passes: run(4800) makes 48 passes, run(1100) makes 11.
        for (int64_t t = 0; t < ms; t += 100) {
            clock->advanceMs(100);
            mode.step();
        }
    }
    std::string warningText() {
        tXML svg;
        if (!svg.openFile((sign.workDir + "ewf.svg").c_str())) return "<none>";
        svg.registerNamespace("ns", "http://www.w3.org/2000/svg");
        return svg.GetXUTF8("//ns:text[@id='idWarnMessage']");
    }
    size_t count(const std::string& call) {
        size_t n = 0;
        for (const std::string& c : sign.calls) n += c == call;
        return n;
    }

    // Members are built in declaration order, so the clock, the Sign and the table exist before
    // mode, and mode, declared last, is destroyed first.
    kt::ScopedManualClock clock;
    testsupport::TempDir dir;
    Sign sign;
    tstPkGeneralMethods methods = table();
    pk_calamityMode mode{&methods};
};

} // namespace

TEST(CalamityKeywords, RequestOfATitle) {
    struct Case {
        const char* title;
        const char* start;
        const char* end;
        teCalamityRequest expected;
    } cases[] = {
        {"EWF_ALARM hier kommt eine Alarmmeldung", "EWF_ALARM", "EWF_ALARM_ENDE", CAL_REQ_START},
        {"EWF_ALARM_ENDE hier geht eine Alarmmeldung", "EWF_ALARM", "EWF_ALARM_ENDE", CAL_REQ_END},
        {"news: ewf_alarm_ende", "EWF_ALARM", "EWF_ALARM_ENDE", CAL_REQ_END},
        {"Sturm Ewf_Alarm Nord", "EWF_ALARM", "EWF_ALARM_ENDE", CAL_REQ_START},
        {"Wetter", "EWF_ALARM", "EWF_ALARM_ENDE", CAL_REQ_NONE},
        {"", "EWF_ALARM", "EWF_ALARM_ENDE", CAL_REQ_NONE},
        {"EWF_ALARM", "", "", CAL_REQ_NONE},
        {"EWF_ALARM", "EWF_ALARM", "", CAL_REQ_START},
        {"\xff\xfe EWF_ALARM \x01", "ewf_alarm", "", CAL_REQ_START},
    };
    // The ENDE title matches both keywords and must give end. Empty keywords match nothing, and
    // non-text bytes in the title do not stop a match.
    for (const Case& c : cases)
        EXPECT_EQ(calamityRequestOf(c.title, c.start, c.end), c.expected) << c.title;
}

TEST(CalamityKeywords, AlarmTextFollowsTheMarker) {
    EXPECT_EQ(calamityAlarmText("EWF_ALARM Sturm"), " Sturm");
    EXPECT_EQ(calamityAlarmText("Sturm"), "Sturm");
    // A marker at the very end leaves an empty text.
    EXPECT_EQ(calamityAlarmText("x EWF_ALARM"), "");
}

TEST_F(CalamityMode, StartShowsSpeaksAndEndLeaves) {
    // The first pass only moves from off to normal; a start is acted on only in normal.
    run(100);
    EXPECT_EQ(mode.state(), pk_calamityMode::CAL_NORMAL);
    mode.addNotification("EWF_ALARM Hochwasser", "Hochwasser an der Isar <bitte> & meiden");
    run(100);
    ASSERT_EQ(mode.state(), pk_calamityMode::CAL_CALAMITY);
    // The order is enter()'s own, so events 31, 32 and 33 are the two pauses and the flashing, as
    // enter() raises them.
    EXPECT_EQ(sign.calls, (std::vector<std::string>{
                              "enterEmergency", "addToEmergency ewf.svg 0", "event 31 1", "event 32 1",
                              "clearFramebuffer", "event 33 1",
                              "tts ttsCalMode Hochwasser an der Isar <bitte> & meiden prepare",
                              "journal enter calamity mode 1/2"}));
    // The body's XML special characters come back unchanged from the written picture.
    EXPECT_EQ(warningText(), "Hochwasser an der Isar <bitte> & meiden");

    const std::string speak = "event 1 Hochwasser an der Isar <bitte> & meiden|ttsCalMode";
    // Speech is due 5 s after entry: none after 4.8 s, one after 5.1 s, and the next only after a
    // further 60 s.
    run(4800);
    EXPECT_EQ(count(speak), 0u);
    run(300);
    EXPECT_EQ(count(speak), 1u);
    run(59000);
    EXPECT_EQ(count(speak), 1u);
    run(1100);
    EXPECT_EQ(count(speak), 2u);

    sign.calls.clear();
    // The end keyword matches in lower case as well.
    mode.addNotification("ewf_alarm_ende", "");
    run(100);
    EXPECT_EQ(mode.state(), pk_calamityMode::CAL_NORMAL);
    // leave() switches the three events off first, then clears the framebuffer and ends emergency
    // mode.
    EXPECT_EQ(sign.calls, (std::vector<std::string>{"event 31 0", "event 32 0", "event 33 0", "clearFramebuffer",
                                                    "leaveEmergency", "journal leave calamity mode 1/2"}));
}

TEST_F(CalamityMode, OnlyTheLaterOfTwoNotificationsInOnePassCounts) {
    run(100);
    // Both arrive before the next pass, so only "Wetter" is parsed and the start is lost.
    mode.addNotification("EWF_ALARM a", "first");
    mode.addNotification("Wetter", "sunny");
    run(100);
    EXPECT_EQ(mode.state(), pk_calamityMode::CAL_NORMAL);
}

TEST_F(CalamityMode, AStartWhileActiveChangesTheSpokenTextOnly) {
    run(100);
    mode.addNotification("EWF_ALARM", "first");
    run(100);
    // The second start changes only warning_: the mode is not re-entered and the picture keeps
    // "first", while the speech due 5 s after entry says "second".
    mode.addNotification("EWF_ALARM", "second");
    run(5000);
    EXPECT_EQ(count("event 1 second|ttsCalMode"), 1u);
    EXPECT_EQ(warningText(), "first");
    EXPECT_EQ(count("enterEmergency"), 1u);
}

TEST_F(CalamityMode, DisabledModeIgnoresAlarmsAndLeavesAnActiveOne) {
    sign.settings.userEna = false;
    run(100);
    // While disabled the notification is taken and dropped, and nothing is recorded.
    mode.addNotification("EWF_ALARM", "x");
    run(100);
    EXPECT_EQ(mode.state(), pk_calamityMode::CAL_OFF);
    EXPECT_TRUE(sign.calls.empty());

    sign.settings.userEna = true;
    // Re-enabling takes one pass to reach normal before a start counts.
    run(100);
    mode.addNotification("EWF_ALARM", "x");
    run(100);
    ASSERT_EQ(mode.state(), pk_calamityMode::CAL_CALAMITY);
    sign.settings.userEna = false;
    // Disabling during calamity calls leave() once and reaches off only on the following pass.
    run(100);
    EXPECT_EQ(mode.state(), pk_calamityMode::CAL_NORMAL);
    EXPECT_EQ(count("leaveEmergency"), 1u);
    run(100);
    EXPECT_EQ(mode.state(), pk_calamityMode::CAL_OFF);
}

TEST_F(CalamityMode, WithoutTemplateTheModeIsEnteredAllTheSame) {
    // No round produces a picture: the file does not exist, the base name is not usable, or the
    // name is empty.
    for (const char* name : {"missing.svg", "../sys/ewf_template.svg/..", ""}) {
        sign.settings.refSvgFile = name;
        sign.calls.clear();
        // The first round needs this pass to get from off to normal; later rounds are already in
        // normal after the end notification.
        run(100);
        mode.addNotification("EWF_ALARM", "x");
        run(100);
        EXPECT_EQ(mode.state(), pk_calamityMode::CAL_CALAMITY) << name;
        EXPECT_EQ(count("enterEmergency"), 1u);
        EXPECT_EQ(count("addToEmergency ewf.svg 0"), 0u);
        // Entry still pauses the modem and the customer interface and starts flashing, even
        // without a picture.
        EXPECT_EQ(count("event 33 1"), 1u);
        mode.addNotification("EWF_ALARM_ENDE", "");
        run(100);
    }
    // No round left a picture in the work directory.
    EXPECT_FALSE(tFileInfo::exists((sign.workDir + "ewf.svg").c_str()));
}
