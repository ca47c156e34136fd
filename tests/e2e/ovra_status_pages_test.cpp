// The status pages of the running program over HTTP: ovra on the simulated
// board, a real client (curl) logged in as an operator with every right and
// as a viewer with the log and events rights only.
#include <gtest/gtest.h>

#include <regex>

#include "kt/tString.h"
#include "ovra_process.h"
#include "web_client.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kStartMs = 30000;

using Answer = e2e::WebAnswer;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OvraStatusPages : public ::testing::Test {
protected:
    OvraStatusPages() : root_(dir_.dir("root")), work_(dir_.dir("work")), port_(e2e::freePort()), web_(port_, work_) {
        dir_.dir("root/tmp");
        dir_.file("work/web_test_file.log", "log line");
        dir_.file("work/notes.txt", "not a log");
        dir_.file("work/cfg.xml",
                   "<?xml version=\"1.0\"?><ovra><users>"
                   "<user name=\"op\" role=\"2\" rights=\"16777215\" pwMatchRules=\"true\" passphraseCipher=\"" +
                       tString("op-Pass1").sha1() +
                       "\"/>"
                       "<user name=\"viewer\" role=\"1\" rights=\"48\" pwMatchRules=\"true\" passphraseCipher=\"" +
                       tString("view-Pass1").sha1() + "\"/></users></ovra>");
    }

    void start() {
        ovra_ = std::make_unique<e2e::OvraProcess>(
            std::vector<std::string>{"-path" + work_},
            std::vector<std::string>{"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                                     "OVRA_WEB_PORTS=" + std::to_string(port_)},
            dir_.name("out.txt"));
        ASSERT_TRUE(ovra_->waitForOutput("web : start web server ... o.k.", kStartMs)) << ovra_->output();
    }

    Answer curl(const std::string& path, const std::vector<std::string>& extra = {}) { return web_.get(path, extra); }
    std::string login(const std::string& user, const std::string& password) { return web_.login(user, password); }

    std::string output() const { return ovra_->output(); }

    testsupport::TempDir dir_;
    std::string root_;
    std::string work_;
    int port_;
    e2e::WebClient web_;
    std::unique_ptr<e2e::OvraProcess> ovra_;
};

TEST_F(OvraStatusPages, PagesAndLiveDataByRight) {
    start();
    const std::string op = login("op", "op-Pass1");
    const std::string viewer = login("viewer", "view-Pass1");
    ASSERT_FALSE(op.empty()) << output();
    ASSERT_FALSE(viewer.empty()) << output();

    Answer a = curl("/system.html", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h1>system</h1>"));
    EXPECT_TRUE(has(a.body, "<h2>EPD Controller State</h2>"));
    EXPECT_TRUE(has(a.body, "<h2>System Volumes</h2>"));
    EXPECT_TRUE(has(a.body, "<tr><td>png</td><td>supported</td><td>supported</td></tr>"));
    EXPECT_TRUE(has(a.body, "<table id=\"idTblPkProc\""));
    a = curl("/system.html", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_FALSE(has(a.body, "EPD Controller State"));
    EXPECT_FALSE(has(a.body, "<table id=\"idTblPkProc\""));
    EXPECT_TRUE(has(a.body, "/web/js/smoothie.js"));

    a = curl("/ajaxSystem", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body.compare(0, 13, "{\"threads\":[{"), 0) << a.body;
    EXPECT_TRUE(std::regex_search(
        a.body, std::regex("\"name\":\"[^\"]+\",\"pid\":[0-9]+,\"state\":[0-9]+,\"load\":\"")));
    EXPECT_TRUE(std::regex_search(
        a.body, std::regex("\\],\"cpu\":\"[0-9]+\",\"freeRam\":\"[0-9]+\",\"power\":\"[0-9]+\",\"appRam\":\"[0-9]+\","
                           "\"gyro\":\\{\"ax\":[-0-9.e]+,\"ay\":[-0-9.e]+,\"az\":[-0-9.e]+,\"gx\":[-0-9.e]+,"
                           "\"gy\":[-0-9.e]+,\"gz\":[-0-9.e]+\\}\\}$")))
        << a.body;
    EXPECT_EQ(curl("/ajaxSystem", {"-b", viewer}).body.compare(0, 20, "{\"threads\":[],\"cpu\":"), 0);

    a = curl("/info.html", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<h2>firmware versions</h2>"));
    EXPECT_TRUE(has(a.body, "<td>luVorn.base pcp:</td>"));

    EXPECT_EQ(curl("/update.html", {"-b", viewer}).status, 403);
    a = curl("/update.html", {"-b", op});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "action=\"/upload/firmware.act\" enctype=\"multipart/form-data\""));
}

TEST_F(OvraStatusPages, EventSelectionIsStoredAndTheLogListLinksWhatTheFrontServes) {
    start();
    const std::string viewer = login("viewer", "view-Pass1");
    ASSERT_FALSE(viewer.empty()) << output();

    Answer a = curl("/event/configEvents.act?evntCfgT2C0=on", {"-b", viewer});
    EXPECT_EQ(a.status, 302);
    EXPECT_EQ(e2e::WebClient::header(a, "Location"), "/events.html");
    a = curl("/events.html?sort=idTop", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<input name=\"evntCfgT2C0\" type=\"checkbox\" checked=\"checked\"/>"));
    EXPECT_TRUE(has(a.body, "<input name=\"evntCfgT1C0\" type=\"checkbox\"/>"));
    EXPECT_TRUE(has(output(), "events cfg")) << output();

    a = curl("/log.html", {"-b", viewer});
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(has(a.body, "<a href=\"/log/web_test_file.log\">web_test_file.log</a>"));
    EXPECT_TRUE(has(a.body, "<a href=\"/log/events/events.xml\">events/events.xml</a>"));
    EXPECT_FALSE(has(a.body, "notes.txt"));
    EXPECT_FALSE(has(a.body, "/web/log.htm"));
    EXPECT_EQ(curl("/log/web_test_file.log", {"-b", viewer}).body, "log line");
    EXPECT_TRUE(has(curl("/log/events/events.xml", {"-b", viewer}).body, "<events>"));
}

} // namespace
