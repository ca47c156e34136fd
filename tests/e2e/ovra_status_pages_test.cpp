// The status pages of the running program over HTTP: ovra on the simulated
// board, a real client (curl) logged in as an operator with every right and
// as a viewer with the log and events rights only.
#include <gtest/gtest.h>

#include <regex>

#include "web_sign.h"

namespace {

using Answer = e2e::WebAnswer;

// Starts the program with a log file and a text file in its work directory and signs in an
// operator and a viewer. It then asks for pages and live data with each session's cookie through
// curl. The first test compares what each session gets on the system, info and update pages and
// from the live-data endpoints. The second stores an event selection and reads it back, then
// checks which files the log page lists and that its links serve those files.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OvraStatusPages : public e2e::WebSign {
protected:
    void SetUp() override {
        // The .log file must be listed and served; notes.txt, with another extension, must not
        // appear in the list.
        dir_.file("work/web_test_file.log", "log line");
        dir_.file("work/notes.txt", "not a log");
        // With the rights given here, the viewer gets the log and events pages but not the
        // operator's parts of the system, info and update pages.
        seed("", {{"op", 2, 16777215, "op-Pass1"}, {"viewer", 1, 48, "view-Pass1"}});
        start();
        op_ = sessionOf("op");
        viewer_ = sessionOf("viewer");
    }

    Answer curl(const std::string& path, const std::vector<std::string>& extra = {}) { return web_.get(path, extra); }

    std::string op_;
    std::string viewer_;
};

TEST_F(OvraStatusPages, PagesAndLiveDataByRight) {
    Answer a = curl("/system.html", {"-b", op_});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h1>system</h1>"));
    EXPECT_TRUE(has(a.body, "<h2>EPD Controller State</h2>"));
    EXPECT_TRUE(has(a.body, "<h2>System Volumes</h2>"));
    EXPECT_TRUE(has(a.body, "<tr><td>png</td><td>supported</td><td>supported</td></tr>"));
    EXPECT_TRUE(has(a.body, "<table id=\"idTblPkProc\""));
    a = curl("/system.html", {"-b", viewer_});
    EXPECT_EQ(a.status, 200);
    EXPECT_FALSE(has(a.body, "EPD Controller State"));
    EXPECT_FALSE(has(a.body, "<table id=\"idTblPkProc\""));
    EXPECT_TRUE(has(a.body, "/web/js/smoothie.js"));

    a = curl("/ajaxSystem", {"-b", op_});
    EXPECT_EQ(a.status, 200);
    // The body must begin with a threads array that is not empty: the 13 characters run up to the
    // first thread's opening brace.
    EXPECT_EQ(a.body.compare(0, 13, "{\"threads\":[{"), 0) << a.body;
    EXPECT_TRUE(std::regex_search(
        a.body, std::regex("\"name\":\"[^\"]+\",\"pid\":[0-9]+,\"state\":[0-9]+,\"load\":\"")));
    EXPECT_TRUE(std::regex_search(
        a.body, std::regex("\\],\"cpu\":\"[0-9]+\",\"freeRam\":\"[0-9]+\",\"power\":\"[0-9]+\",\"appRam\":\"[0-9]+\","
                           "\"gyro\":\\{\"ax\":[-0-9.e]+,\"ay\":[-0-9.e]+,\"az\":[-0-9.e]+,\"gx\":[-0-9.e]+,"
                           "\"gy\":[-0-9.e]+,\"gz\":[-0-9.e]+\\},\"totalRam\":\"[1-9][0-9]*\"\\}$")))
        << a.body;
    // For the viewer the threads array is empty, but the other fields still come.
    EXPECT_EQ(curl("/ajaxSystem", {"-b", viewer_}).body.compare(0, 20, "{\"threads\":[],\"cpu\":"), 0);

    a = curl("/info.html", {"-b", viewer_});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h2>firmware versions</h2>"));
    EXPECT_TRUE(has(a.body, "<td>luVorn.base pcp:</td>"));
    // "self info" only for those its command admits.
    EXPECT_FALSE(has(a.body, "ajxSlfInfo"));
    // The command itself is refused to the viewer, not only hidden from the page.
    EXPECT_EQ(curl("/ajaxLuVorn", {"-b", viewer_, "--data", "{\"action\":\"ajxSlfInfo\",\"task\":\"show\"}"}).body,
              "{\"refused\":true}");
    EXPECT_TRUE(has(curl("/info.html", {"-b", op_}).body, "comm_action( 'ajxSlfInfo', {task:'show'}, null );"));
    EXPECT_EQ(curl("/ajaxLuVorn", {"-b", op_, "--data", "{\"action\":\"ajxSlfInfo\",\"task\":\"show\"}"}).body,
              "{}");

    EXPECT_EQ(curl("/update.html", {"-b", viewer_}).status, 403);
    a = curl("/update.html", {"-b", op_});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "action=\"/upload/firmware.act\" enctype=\"multipart/form-data\""));
}

TEST_F(OvraStatusPages, EventSelectionIsStoredAndTheLogListLinksWhatTheFrontServes) {
    // A viewer may store the selection; the action redirects to the events page.
    Answer a = curl("/event/configEvents.act?evntCfgT2C0=on", {"-b", viewer_});
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(e2e::WebClient::header(a, "Location"), "/events.html");
    a = curl("/events.html?sort=idTop", {"-b", viewer_});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<input name=\"evntCfgT2C0\" type=\"checkbox\" checked=\"checked\"/>"));
    EXPECT_TRUE(has(a.body, "<input name=\"evntCfgT1C0\" type=\"checkbox\"/>"));
    EXPECT_TRUE(has(output(), "events cfg")) << output();

    a = curl("/log.html", {"-b", viewer_});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<a href=\"/log/web_test_file.log\">web_test_file.log</a>"));
    EXPECT_TRUE(has(a.body, "<a href=\"/log/events/events.xml\">events/events.xml</a>"));
    EXPECT_FALSE(has(a.body, "notes.txt"));
    EXPECT_FALSE(has(a.body, "/web/log.htm"));
    EXPECT_EQ(curl("/log/web_test_file.log", {"-b", viewer_}).body, "log line");
    EXPECT_TRUE(has(curl("/log/events/events.xml", {"-b", viewer_}).body, "<events>"));
}

} // namespace
