// The test page and "/ajaxTest" of the running program on the simulated
// board, for a user with the test right and one without it.
#include <gtest/gtest.h>

#include "web_sign.h"

namespace {

constexpr int kStartMs = 30000;

// Counts overlapping matches, because each search resumes one character after the last hit:
// count("aaa", "aa") is 2.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Both users have role 2. Their right masks differ by the single bit 8388608 (16777215 − 8388607),
// which tech holds and admin lacks.
class OvraTestPage : public e2e::WebSign {
protected:
    // The users are seeded before start(). Sessions can only be opened afterwards, because
    // sessionOf logs in to the running program.
    void SetUp() override {
        seed("", {{"tech", 2, 16777215, "tech-Pass1"}, {"admin", 2, 8388607, "admin-Pass1"}});
        start();
        tech_ = sessionOf("tech");
        admin_ = sessionOf("admin");
    }

    // Expects status 200 even when a request is refused. A refusal shows only as an empty body and
    // a log line, so the tests read output() to tell the two apart.
    std::string ajax(const std::string& cookie, const std::string& query) {
        const e2e::WebAnswer a = web_.get("/ajaxTest?" + query, {"-b", cookie});
        EXPECT_EQ(a.status, 200) << query;
        return a.body;
    }
    // Every poll sends test=1, so any extra query must begin with "&".
    std::string poll(const std::string& query = "") { return ajax(tech_, "test=1" + query); }

    std::string tech_;
    std::string admin_;
};

TEST_F(OvraTestPage, PageShowsTheBenchToTheTestRightOnly) {
    e2e::WebAnswer a = web_.get("/test.html", {"-b", tech_});
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("<script type=\"text/javascript\" src=\"/web/js/test.js\" ></script>"), std::string::npos);
    EXPECT_NE(a.body.find("onclick=\"changeMobileWake(this.checked);\""), std::string::npos);
    EXPECT_NE(a.body.find("onclick=\"comm_action( 'tstHpm', { hpmt : 2, value: 0 }, null );\""), std::string::npos);
    EXPECT_NE(a.body.find("name=\"tstWfId\" value=\"-1\" type=\"radio\" checked=\"checked\"/>&nbsp;auto (-1)"),
              std::string::npos);
    EXPECT_NE(a.body.find("</html>"), std::string::npos);

    // A stored waveform without a button ticks none.
    poll("&wfId=5");
    // The page is fetched again after the poll, because it shows the stored waveform id.
    a = web_.get("/test.html", {"-b", tech_});
    EXPECT_EQ(count(a.body, "type=\"radio\" checked=\"checked\"/>&nbsp;"), 0u);

    // A logged-in user without the test right gets 403; a request with no cookie is redirected to
    // log in instead.
    EXPECT_EQ(web_.get("/test.html", {"-b", admin_}).status, 403);
    EXPECT_EQ(web_.get("/test.html").status, 302);
}

TEST_F(OvraTestPage, LinesSwitchOnTheBoardForTheTestRightOnly) {
    // The board starts with the hub on.
    EXPECT_NE(poll().find("\"usbHubEna\":1"), std::string::npos);
    // The refused request also answers with an empty body, so the log line and the unchanged
    // usbHubEna are the only proof it did nothing.
    EXPECT_EQ(ajax(admin_, "test=3&usbHubEna=0"), "");
    EXPECT_NE(output().find("webI: test request refused, user"), std::string::npos);
    EXPECT_NE(poll().find("\"usbHubEna\":1"), std::string::npos);

    EXPECT_EQ(ajax(tech_, "test=3&usbHubEna=0"), "");
    EXPECT_NE(output().find("test: change usb hub io state to 'off'"), std::string::npos);
    EXPECT_NE(poll().find("\"usbHubEna\":0"), std::string::npos);
    EXPECT_EQ(web_.get("/test.html", {"-b", tech_}).body.find("changeUsbHub(this.checked);\" checked"),
              std::string::npos);

    EXPECT_EQ(ajax(tech_, "test=3&usbHubEna=1"), "");
    EXPECT_NE(output().find("test: change usb hub io state to 'on'"), std::string::npos);
    EXPECT_NE(poll().find("\"usbHubEna\":1"), std::string::npos);
    EXPECT_NE(web_.get("/test.html", {"-b", tech_})
                  .body.find("id=\"idUsbHubEna\" onclick=\"changeUsbHub(this.checked);\" checked=\"checked\"/>"),
              std::string::npos);

    // Any value but 1 is off.
    EXPECT_EQ(ajax(tech_, "test=3&usbHubEna=2"), "");
    // Two matches: the off at test=3&usbHubEna=0 earlier, plus this one for value 2.
    EXPECT_EQ(count(output(), "test: change usb hub io state to 'off'"), 2u);
    EXPECT_NE(poll().find("\"usbHubEna\":0"), std::string::npos);

    EXPECT_EQ(ajax(tech_, "test=4&audioAmplifierEna=1"), "");
    EXPECT_NE(poll().find("\"audioAmplifierEna\":1"), std::string::npos);
}

TEST_F(OvraTestPage, TraceLevelWithoutRequestKindAnswersNothingAndChangesTheLevel) {
    // With no test= key the level still changes for tech. The admin's try leaves no log line at
    // all.
    EXPECT_EQ(ajax(admin_, "svgTrLevel=3"), "");
    EXPECT_EQ(output().find("test: change svg trace level"), std::string::npos);
    EXPECT_EQ(ajax(tech_, "svgTrLevel=3"), "");
    // Waits up to kStartMs, since the level change may be logged after the empty answer arrives.
    EXPECT_TRUE(ovra_->waitForOutput("test: change svg trace level to 3", kStartMs));
    EXPECT_NE(web_.get("/test.html", {"-b", tech_}).body.find("id=\"idSvgTrLevel\" value=\"3\""), std::string::npos);
}

TEST_F(OvraTestPage, PollForcesHeatingAndSavesOnlyChanges) {
    const std::string first = poll("&forceHeat=1&dbg=0&identify=0");
    // The first 11 characters are exactly {"curSys":1, so forcing heat shows in the leading
    // member.
    EXPECT_EQ(first.compare(0, 11, "{\"curSys\":1"), 0) << first << output();
    EXPECT_NE(output().find("test: enable heating"), std::string::npos);
    const std::string members[] = {"curSys", "cur12", "cur34", "dbg", "simTmpEna", "simTmp1", "simTmp2", "simTmp3",
                                   "simTmp4", "identify", "mobileEna", "mobileWakeEna", "usbHubEna", "BBB3VEna",
                                   "audioAmplifierEna", "audioAmplifierUnmuteEna", "wfId", "wfOffset"};
    // Each search starts where the previous key was found, so the loop also checks that the
    // members appear in this order.
    size_t at = 0;
    for (const std::string& m : members) {
        const size_t next = first.find("\"" + m + "\":", at);
        EXPECT_NE(next, std::string::npos) << m << " in " << first;
        at = next;
    }
    EXPECT_EQ(poll("&forceHeat=0").compare(0, 11, "{\"curSys\":0"), 0);

    // The page sends its whole form with every poll.
    const size_t saves = count(output(), "test: save config");
    const std::string change = "&wfId=2&wfOffset=-4&simTmpEna=1&simTmp1=25&simTmp2=25&simTmp3=31&simTmp4=25";
    std::string answer = poll(change);
    EXPECT_NE(answer.find("\"simTmpEna\":1,\"simTmp1\":25,\"simTmp2\":25,\"simTmp3\":31,"), std::string::npos)
        << answer;
    EXPECT_NE(answer.find("\"wfId\":2,\"wfOffset\":-4}"), std::string::npos) << answer;
    EXPECT_NE(output().find("test: change desired waveform id to 2"), std::string::npos);
    EXPECT_NE(output().find("test: change desired temp offset to -4"), std::string::npos);
    EXPECT_NE(output().find("test: activate temperature simulation"), std::string::npos);
    // Seven changed keys in one poll give a single save.
    EXPECT_EQ(count(output(), "test: save config"), saves + 1);
    EXPECT_NE(config().find("testWfId"), std::string::npos) << config();

    poll(change);
    // Repeating identical values changes nothing, so no further save follows.
    EXPECT_EQ(count(output(), "test: save config"), saves + 1);
    // A poll without its keys sets their defaults.
    answer = poll();
    EXPECT_NE(answer.find("\"simTmpEna\":0"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"wfId\":-1,\"wfOffset\":0}"), std::string::npos) << answer;
    EXPECT_NE(output().find("test: change desired waveform id to -1"), std::string::npos);
    EXPECT_EQ(count(output(), "test: save config"), saves + 2);
    // A value out of range is logged and saved like a change but not
    // stored, and the answer shows the stored value.
    answer = poll("&wfOffset=60");
    EXPECT_NE(answer.find("\"wfOffset\":0}"), std::string::npos) << answer;
    EXPECT_NE(output().find("test: change desired temp offset to 60"), std::string::npos);
    EXPECT_EQ(count(output(), "test: save config"), saves + 3);
}

} // namespace
