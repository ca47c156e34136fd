// The DAB+, calamity, mobile, OpenVPN, speech and key sections of the
// configuration page on the running program: what a reseller sees, what
// their forms store, and the names a crafted request must not get through.
#include <gtest/gtest.h>

#include "web_sign.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Searching again from at + 1 also counts overlapping occurrences.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class OvraConfigComm : public e2e::WebSign {
protected:
    // The render script and the wvdial template are created under work so that a form naming them
    // points at files that exist. Only paths outside those places are expected to be refused.
    void SetUp() override {
        dir_.dir("work/bin");
        dir_.file("work/bin/render.sh", "#!/bin/sh\n");
        dir_.dir("work/mobile");
        dir_.file("work/mobile/wvdial.tmpl", "[Dialer]\n");
        // The seller gets every right, the viewer none, so each test can compare an accepted
        // submission with a refused one.
        seed("<basic bidMig=\"true\" dabEna=\"true\" mobileEna=\"true\" calamityModeEna=\"true\" "
             "vhcmEna=\"true\"/>",
             {{"seller", 64, 16777215, "seller-Pass1"}, {"viewer", 1, 0, "viewer-Pass1"}});
        start();
        seller_ = sessionOf("seller");
        viewer_ = sessionOf("viewer");
    }

    // Always reads the page as the seller, so the viewer's refused actions are checked against
    // what the seller sees.
    std::string page() {
        const e2e::WebAnswer a = web_.get("/config.html", {"-b", seller_});
        EXPECT_EQ(a.status, 200);
        return a.body;
    }
    // Sends a form action; its status.
    int act(const std::string& path, const std::string& cookie) { return web_.get(path, {"-b", cookie}).status; }

    std::string seller_;
    std::string viewer_;
};

TEST_F(OvraConfigComm, ResellerSeesTheSections) {
    const std::string p = page();
    for (const char* anchor : {"idAncDabPlus", "idAncCalModePlus", "idAncMobile", "idAncOpenVpn", "idAncKeyUsage"})
        EXPECT_TRUE(has(p, std::string("<li id=\"navid") + anchor + "\"")) << anchor;
    // Equal counts of opening and closing option tags show that the generated select lists are
    // well formed.
    EXPECT_EQ(count(p, "<option"), count(p, "</option>"));
    EXPECT_TRUE(has(p, "5A (174,928 MHz)"));
    const std::string v = web_.get("/config.html", {"-b", viewer_}).body;
    EXPECT_FALSE(has(v, "idAncDabPlus"));
    EXPECT_FALSE(has(v, "idAncMobile"));
}

TEST_F(OvraConfigComm, DabFormStoresAndRefusesHostilePaths) {
    EXPECT_EQ(act("/config/dabPlus.act?cfgDabFreq=174928&cfgDabRenderScript=" + work_ + "/bin/render.sh", seller_),
              302);
    std::string p = page();
    EXPECT_TRUE(has(p, "value=\"174928\" selected"));
    EXPECT_TRUE(has(p, "value=\"" + work_ + "/bin/render.sh\""));
    // Each query carries a new frequency together with one hostile path. The frequency staying at
    // 174928 shows that the whole submission was dropped, not just the path.
    for (const std::string& q : std::vector<std::string>{"cfgDabRenderScript=/bin/sh", "cfgDabRenderingOuputFile=%2Fetc%2Fpasswd",
                                 "cfgDabOutputDir=/etc", "cfgDabTestFile=" + work_ + "/../x"}) {
        act("/config/dabPlus.act?cfgDabFreq=176640&" + q, seller_);
        EXPECT_TRUE(has(page(), "value=\"174928\" selected")) << q;
    }
    // without the configuration right nothing is stored
    act("/config/dabPlus.act?cfgDabFreq=176640", viewer_);
    EXPECT_TRUE(has(page(), "value=\"174928\" selected"));
}

TEST_F(OvraConfigComm, MobileFormClampsAndRefusesTemplatePaths) {
    act("/config/sms.act?cfgMobPingInterval=5&cfgMobPingTrialCount=12&cfgMobileCfgTemplateFile=wvdial.tmpl&"
        "cfgSmsPin=8642",
        seller_);
    std::string p = page();
    // An interval of 5 is raised to 10, and a trial count of 12 is lowered to 10.
    EXPECT_TRUE(has(p, "name=\"cfgMobPingInterval\" type=\"text\" value=\"10\""));
    EXPECT_TRUE(has(p, "name=\"cfgMobPingTrialCount\" type=\"text\" value=\"10\""));
    // The SMS PIN is stored but never written back into the page.
    EXPECT_FALSE(has(p, "8642"));
    // The out-of-range interval comes with a template path that leaves work/mobile. The interval
    // staying at 10 shows the whole form was refused.
    act("/config/sms.act?cfgMobPingInterval=600&cfgMobileCfgTemplateFile=..%2Fcfg.xml", seller_);
    p = page();
    EXPECT_TRUE(has(p, "name=\"cfgMobPingInterval\" type=\"text\" value=\"10\""));
}

TEST_F(OvraConfigComm, OpenVpnEntriesAreAddedAndRemovedByPosition) {
    act("/addOVPN.act", seller_);
    act("/addOVPN.act", seller_);
    // Index 1 is the second of the two entries just added.
    act("/submitOVPN.act?cfgOvpnIdx=1&cfgOvpnName=second&cfgOvpnServer=vpn.example", seller_);
    EXPECT_EQ(count(page(), "action=\"/remOVPN.act\""), 2u);
    act("/submitOVPN.act?cfgOvpnIdx=1&cfgOvpnName=evil&cfgOvpnCaFile=..%2Fcfg.xml", seller_);
    // Removing index 0 shifts "second" down to position 0; one remove form remaining shows exactly
    // one entry is left.
    act("/remOVPN.act?cfgOvpnIdx=0", seller_);
    const std::string p = page();
    EXPECT_EQ(count(p, "action=\"/remOVPN.act\""), 1u);
    EXPECT_TRUE(has(p, "value=\"second\""));
    EXPECT_FALSE(has(p, "evil"));
    // The viewer's add leaves the count at one.
    act("/addOVPN.act", viewer_);
    EXPECT_EQ(count(page(), "action=\"/remOVPN.act\""), 1u);
}

TEST_F(OvraConfigComm, KeyFormKeepsWhatItDidNotSend) {
    act("/config/ttsKeyUsage.act?cfgkeyUsage0=2&vhcmOpMode=1&cfgActiveTimeVisHandiCappedMode=200", seller_);
    std::string p = page();
    EXPECT_TRUE(has(p, "name=\"vhcmOpMode\" value=\"1\" type=\"radio\" checked"));
    EXPECT_TRUE(has(p, "name=\"cfgActiveTimeVisHandiCappedMode\""));
    // The second submit omits vhcmOpMode, and the radio stays at 1, so fields that were not sent
    // keep their stored values.
    act("/config/ttsKeyUsage.act?cfgkeyUsage0=2", seller_);
    EXPECT_TRUE(has(page(), "name=\"vhcmOpMode\" value=\"1\" type=\"radio\" checked"));
}

} // namespace
