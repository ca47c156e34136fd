// The schedule page and its forms on the running program, which keeps the
// local schedule files of its work directory, and the DAB rendering test
// form of the configuration page with a real rendering script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "web_sign.h"
#include "testsupport/time_scale.h"

namespace {

// Runs the program with two schedule files, a DAB test file and a rendering script that only
// appends its arguments to args.txt, and signs in a technician and a viewer. The first test reads
// the schedule page and sends its forms, checking after each the schedule files and cfg.xml in the
// work directory, and that the viewer is refused. The second test starts the DAB test from the
// configuration page and reads the script's arguments back from args.txt.
constexpr int kRenderMs = 60000;

// The page's two forms of an entry as a browser sends them: 24.12.2026,
// 18:30, no image, logical display 0.
const std::string kEntryForm = "&cfgDateSchedMDay=24&cfgDateSchedMonth=12&cfgDateSchedYear=2026"
                               "&cfgHourSched=18&cfgMinuteSched=30&currentImage=&drpDwnFrameSelection=0";

class OvraSchedulePage : public e2e::WebSign {
protected:
    void SetUp() override {
        dir_.dir("work/render");
        dir_.file("work/Planung_1.txt",
                  "\r\nanzeige.ld:0;mode:date,14.12.2026:25380=a.png\r\nanzeige.ld:0;mode:dayly,36000=<i>&.png\r\n");
        dir_.file("work/Planung_2.txt", "\r\n");
        dir_.file("work/test.mot", "test data");
        // Each call of the script writes its arguments as one line of args.txt, which the DAB test
        // reads back; chmod makes the script executable.
        const std::string script = dir_.file("work/render.sh", "#!/bin/sh\necho \"$@\" >> " + work_ + "/args.txt\n");
        ::chmod(script.c_str(), 0755);
        // The configuration names Planung_2.txt as the current schedule and points the DAB
        // renderer at the script, the render directory and test.mot.
        seed("<device timezone=\"UTC\"/><basic bidMig=\"true\"/><schedule current=\"Planung_2.txt\"/>"
             "<operation mode=\"3\"/><dab script=\"" + script + "\" directory=\"" + work_ +
                 "/render\" outFile=\"out.txt\" test=\"" + work_ + "/test.mot\" timeout=\"20\"/>",
             {{"tech", 2, 16777215, "tech-Pass1"}, {"viewer", 1, 1, "viewer-Pass1"}});
        start();
        tech_ = sessionOf("tech");
        viewer_ = sessionOf("viewer");
    }

    // A form sent by the technician; the action returns to its page.
    void send(const std::string& pathAndQuery, const char* back = "/schedule.html") {
        const e2e::WebAnswer a = web_.get(pathAndQuery, {"-b", tech_});
        // Refused values also answer with this redirect, so the tests check the files and not the
        // answer.
        EXPECT_EQ(a.status, 302) << pathAndQuery;
        EXPECT_EQ(e2e::WebClient::header(a, "Location"), back) << pathAndQuery;
    }

    std::string file(const std::string& name) const {
        // A missing file yields an empty string, so the DAB test can poll args.txt before the
        // script has created it.
        std::ifstream in(work_ + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& name) const { return std::ifstream(work_ + "/" + name).good(); }

    std::string tech_;
    std::string viewer_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(OvraSchedulePage, ThePageShowsTheFilesAndTheFormsChangeThem) {
    e2e::WebAnswer page = web_.get("/schedule.html", {"-b", tech_});
    ASSERT_EQ(page.status, 200) << output();
    EXPECT_TRUE(has(page.body, "<option>Planung_1.txt</option>\r\n<option selected>Planung_2.txt</option>"));
    EXPECT_TRUE(has(page.body, "<input name=\"name\" value=\"Planung_1\" type=\"text\"/>.txt"));
    EXPECT_TRUE(has(page.body, "<input name=\"name\" value=\"Planung_2\" type=\"text\"/>.txt"));
    EXPECT_TRUE(has(page.body, "&lt;i&gt;&amp;.png"));
    EXPECT_FALSE(has(page.body, "<i>&.png"));
    EXPECT_TRUE(has(page.body, "</html>"));
    EXPECT_NE(web_.get("/schedule.html", {"-b", viewer_}).status, 200);
    EXPECT_EQ(web_.get("/sched/remove.act?idSched=1", {"-b", viewer_}).status, 403);
    EXPECT_TRUE(exists("Planung_1.txt"));

    // An entry saved as the page shows it keeps its time (07:03 shows as 07:00).
    send("/sched/change.act?idSched=1&idEntry=1&selSchedExec=date&cfgDateSchedMDay=14&cfgDateSchedMonth=12"
         "&cfgDateSchedYear=2026&cfgHourSched=7&cfgMinuteSched=0&currentImage=a.png&drpDwnFrameSelection=0");
    // The file still holds 25380, although the form sent 07:00.
    EXPECT_TRUE(has(file("Planung_1.txt"), "anzeige.ld:0;mode:date,14.12.2026:25380=a.png\r\n"));

    send("/sched/change.act?idSched=1&idEntry=2&selSchedExec=weekly&monday=on&sunday=on" + kEntryForm);
    // 18:30 from kEntryForm is 18*3600 + 30*60 = 66600. Monday and Sunday together give the day
    // field 65, which is 1 + 64. The empty currentImage leaves nothing after the equals sign.
    EXPECT_TRUE(has(file("Planung_1.txt"), "anzeige.ld:0;mode:weekly,65:66600=\r\n")) << file("Planung_1.txt");
    send("/sched/change.act?idSched=1&idEntry=2&selSchedExec=dayly" + kEntryForm);
    EXPECT_TRUE(has(file("Planung_1.txt"), "anzeige.ld:0;mode:dayly,66600=\r\n")) << file("Planung_1.txt");
    const std::string before = file("Planung_1.txt");
    // Entry number 0 and an image path that leaves the work directory are both refused; comparing
    // with before shows that neither wrote the file.
    send("/sched/change.act?idSched=1&idEntry=0&selSchedExec=weekly" + kEntryForm);
    send("/sched/change.act?idSched=1&idEntry=2&selSchedExec=dayly&currentImage=..%2Fcfg.xml" + kEntryForm);
    EXPECT_EQ(file("Planung_1.txt"), before);

    // A rename to a taken name is refused; the current schedule follows
    // its file's new name.
    send("/sched/changeName.act?id=1&name=Planung_2.txt");
    EXPECT_EQ(file("Planung_1.txt"), before);
    // The name is sent without .txt and the file gets that extension; the old file is gone.
    send("/sched/changeName.act?id=2&name=week");
    EXPECT_FALSE(exists("Planung_2.txt"));
    EXPECT_TRUE(exists("week.txt"));
    EXPECT_TRUE(has(file("cfg.xml"), "current=\"week.txt\"")) << file("cfg.xml");

    // The current schedule is stored only when it exists.
    send("/sched/currentSchedule.act?currentSchedule=");
    send("/sched/currentSchedule.act?currentSchedule=Planung_9.txt");
    EXPECT_TRUE(has(file("cfg.xml"), "current=\"week.txt\""));
    send("/sched/currentSchedule.act?currentSchedule=Planung_1.txt");
    EXPECT_TRUE(has(file("cfg.xml"), "current=\"Planung_1.txt\"")) << file("cfg.xml");

    send("/sched/addEntryNew.act?idSched=2");
    // A new entry is stored at 14400 seconds, which is 04:00.
    EXPECT_TRUE(has(file("week.txt"), ":14400=\r\n")) << file("week.txt");
    send("/sched/entryRemove.act?idSched=2&idEntry=1");
    EXPECT_EQ(file("week.txt"), "\r\n");
    send("/sched/remove.act");
    EXPECT_TRUE(exists("week.txt"));
    send("/sched/remove.act?idSched=2");
    EXPECT_FALSE(exists("week.txt"));
    page = web_.get("/schedule.html", {"-b", tech_});
    // Only Planung_1.txt is left in the list, and it is selected as the current schedule.
    EXPECT_TRUE(has(page.body, "<option selected>Planung_1.txt</option>\r\n</select>")) << page.body;
}

TEST_F(OvraSchedulePage, TheDabTestRendersTheTestFileAndKeepsIt) {
    EXPECT_EQ(web_.get("/dab/test.act", {"-b", viewer_}).status, 403);
    // The test form of the configuration page returns to that page, not to the schedule page.
    send("/dab/test.act", "/config.html");
    std::string args;
    testsupport::waitUntil(
        [&] {
            args = file("args.txt");
            return has(args, "test.mot");
        },
        kRenderMs, 100);
    // The script is given a copy in the work directory's temp folder, and the test file itself
    // keeps its content.
    EXPECT_TRUE(has(args, work_ + "/temp/test.mot")) << args << output();
    EXPECT_EQ(file("test.mot"), "test data");
}

} // namespace
