// The DAB page and "/ajaxDAB" of the running program, on the simulated
// receiver board with a scripted ensemble of one service.
#include <gtest/gtest.h>

#include "json/tJson.h"
#include "web_sign.h"

namespace {

// Deadline in milliseconds for the simulated receiver's start-up scan.
constexpr int kScanMs = 120000;
constexpr int64_t kSid = 4660;
constexpr int64_t kCid = 17;
constexpr int64_t kFrequency = 174928;

class OvraDabPage : public e2e::WebSign {
protected:
    void SetUp() override {
        dir_.dir("work/dab/firmware");
        // Firmware files with filler bytes, so that the receiver start-up finds files under those
        // names.
        dir_.file("work/dab/firmware/rom00_patch.016.bin", std::vector<uint8_t>(64, 0x11));
        dir_.file("work/dab/firmware/dab_radio_5_0_5.bin", std::vector<uint8_t>(3000, 0x22));
        // The stored selection starts at sid 1, cid 2 with frequency 0; the currentSid of 1 in the
        // tests comes from here.
        seed("<device timezone=\"UTC\"/><basic bidMig=\"true\" dabEna=\"true\"/>"
             "<dab userEnabled=\"1\" sid=\"1\" cid=\"2\" freq=\"0\"/>",
             {{"tech", 2, 16777215, "tech-Pass1"}, {"viewer", 1, 1, "viewer-Pass1"}});
        // The simulated board reads its ensemble from the JSON file that writeEnsemble returns.
        start({"OVRA_DAB_FEED_PORT=0", "OVRA_SIM_DAB=" + writeEnsemble()});
        tech_ = sessionOf("tech");
        viewer_ = sessionOf("viewer");
    }

    // One service whose label is markup, carrying a slideshow and SPI.
    std::string writeEnsemble() {
        tJson component;
        component.set("cid", kCid);
        // Markup and an ampersand in the component label test escaping on the HTML page.
        component.set("label", "<b>Info</b>&");
        // Types 2 and 7 come back as "Slideshow [2]<br>SPI [7]" in the uat field.
        component.addToArray("userApplications", int64_t(2));
        component.addToArray("userApplications", int64_t(7));
        tJson service;
        service.set("sid", kSid);
        service.set("label", "Info");
        service.addToArray("components", component);
        tJson script;
        script.set("frequency", kFrequency);
        script.set("eid", int64_t(0x1001));
        script.set("label", "Ensemble");
        script.addToArray("services", service);
        return dir_.file("dab.json", std::string(script.getJson()));
    }

    // Checks the HTTP status and JSON parsing as non-fatal expectations. On failure the test
    // carries on with whatever j holds.
    tJson ajax(const std::string& cookie, const std::string& query) {
        const e2e::WebAnswer a = web_.get("/ajaxDAB?" + query, {"-b", cookie});
        EXPECT_EQ(a.status, 200) << query;
        tJson j;
        EXPECT_TRUE(j.parse(a.body)) << a.body;
        return j;
    }

    // The answer once the start-up scan has found the service (the list
    // cannot be read while the receiver scans).
    tJson waitForServices() {
        EXPECT_TRUE(ovra_->waitForOutput("DAB+: scanning complete", kScanMs)) << output();
        // Asking as the viewer shows that reading the list needs no configuration right.
        return ajax(viewer_, "run=1&listCyclic=1");
    }

    std::string tech_;
    std::string viewer_;
};

TEST_F(OvraDabPage, PageAndPollShowTheScannedEnsemble) {
    const tJson j = waitForServices();
    tJson s;
    ASSERT_TRUE(j.arrayItem("services", 0, s));
    EXPECT_EQ(kSid, s.getInt("serviceId"));
    EXPECT_EQ(kCid, s.getInt("componentId"));
    EXPECT_EQ(kFrequency, s.getInt("frequency"));
    // Labels come padded to 16 characters.
    EXPECT_EQ("<b>Info</b>&    ", s.getString("name"));
    EXPECT_EQ("Slideshow [2]<br>SPI [7]", s.getString("uat"));
    EXPECT_FALSE(j.getString("state").empty());
    EXPECT_EQ(1, j.getInt("currentSid"));
    // Only listCyclic=1 returns the list; the value "true" does not.
    EXPECT_FALSE(ajax(viewer_, "run=1&listCyclic=true").has("services"));

    const e2e::WebAnswer page = web_.get("/dab.html", {"-b", viewer_});
    ASSERT_EQ(page.status, 200);
    // On the HTML page the label is escaped and keeps the padding from the poll.
    EXPECT_NE(page.body.find("<td>&lt;b&gt;Info&lt;/b&gt;&amp;    </td>"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<b>Info</b>"), std::string::npos);
    // The selection link carries sid 4660, cid 17 and frequency 174928 as the script listed them.
    EXPECT_NE(page.body.find("selectService(4660,17,174928);"), std::string::npos);
    EXPECT_NE(page.body.find("</html>"), std::string::npos);
    // Without a session cookie the page redirects instead of answering.
    EXPECT_EQ(web_.get("/dab.html").status, 302);
}

TEST_F(OvraDabPage, SelectionNeedsTheConfigurationRightAndStoresTheListedFrequency) {
    waitForServices();
    tJson j = ajax(viewer_, "run=1&sid=4660&cid=17");
    EXPECT_EQ(1, j.getInt("currentSid"));
    EXPECT_NE(output().find("no configuration right"), std::string::npos);

    // cid 0 matches no listed component, so the selection stays at sid 1.
    j = ajax(tech_, "run=1&sid=4660&cid=0");
    EXPECT_EQ(1, j.getInt("currentSid"));

    // The new selection shows from the next answer on.
    j = ajax(tech_, "run=1&sid=4660&cid=17&freq=1");
    EXPECT_EQ(1, j.getInt("currentSid"));
    j = ajax(tech_, "run=1");
    EXPECT_EQ(kSid, j.getInt("currentSid"));
    EXPECT_EQ(kCid, j.getInt("currentCid"));
    const std::string cfg = config();
    EXPECT_NE(cfg.find("sid=\"4660\""), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("freq=\"174928\""), std::string::npos) << cfg;

    // A rescan looks for the service on the whole band.
    ajax(tech_, "run=1&scan=1&sid=4660&cid=17");
    EXPECT_NE(output().find("dab : rescan advised (ajax)"), std::string::npos);
    EXPECT_NE(config().find("freq=\"0\""), std::string::npos) << config();
}

} // namespace
