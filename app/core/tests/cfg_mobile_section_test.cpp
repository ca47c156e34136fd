// The mobile communication section of cfg.xml: the ping bounds, the texts
// with defaults for empty values, the log switch every read turns on, the
// written order and the secrets kept out of the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

using Loaded = LoadedConfig;

// Copies the mobile record out through getMobileConfig; this works on a const config, so it can be
// used before and after a reopen.
tMobileConfig mobile(const pk_config& c) {
    tMobileConfig m;
    c.getMobileConfig(&m);
    return m;
}

// Wraps the ping attributes in the mobileCommunication and umtsControl elements, the path the
// reader takes them from.
std::string ping(const char* attrs) {
    return std::string("<mobileCommunication><umtsControl><ping ") + attrs + "/></umtsControl></mobileCommunication>";
}

// interval is held between 10 and 3600 with a default of 15, and trialCount between 1 and 10 with
// a default of 8. The expected counts fit a reading in 8 bits before the bounds: 256 gives 0 and
// then 1, 257 gives 1, and "-1" gives 255 and then 10. Interval 65545 in 16 bits is 9, which is
// raised to 10.
TEST(MobileSection, PingBounds) {
    struct Case {
        std::string body;
        int interval, trialCount;
    };
    const Case cases[] = {
        {"", 15, 8},
        {ping("interval=\"5\" trialCount=\"0\""), 10, 1},
        // Taken as 16 bits first (4464), then bounded.
        {ping("interval=\"70000\" trialCount=\"10\""), 3600, 10},
        {ping("interval=\"3600\" trialCount=\"11\""), 3600, 10},
        {ping("interval=\"10\" trialCount=\"256\""), 10, 1},
        {ping("interval=\"65545\" trialCount=\"257\""), 10, 1},
        {ping("interval=\"often\" trialCount=\"-1\""), 15, 10},
    };
    for (const Case& k : cases) {
        Loaded l(k.body);
        // The first pass checks the values read from the body, the second the values read back
        // after saveConfig_ and reopening, so bounded values must also survive being written.
        for (int pass = 0; pass < 2; ++pass) {
            const tMobileConfig m = mobile(*l.cfg);
            EXPECT_EQ(m.umtsControl.pingInterval, k.interval) << k.body;
            EXPECT_EQ(m.umtsControl.trialCount, k.trialCount) << k.body;
            ASSERT_TRUE(l.cfg->saveConfig_());
            l.cfg = l.open();
        }
    }
}

// A pk_config that was never read keeps its constructor values. Reading a file that has no mobile
// section gives other values for the same fields, and the test pins both sets.
TEST(MobileSection, InitialValuesAndFileDefaultsDiffer) {
    testsupport::TempDir dir;
    pk_config initial(dir.name("cfg.xml"));
    const tMobileConfig i = mobile(initial);
    EXPECT_EQ(i.umtsControl.pingServer, tMobileConfig::DEFAULT_PING_SERVER);
    EXPECT_TRUE(i.umtsControl.pauseIfTraffic);
    EXPECT_FALSE(i.logWvDial);
    EXPECT_EQ(i.umtsControl.creditRequestStr, "");

    // An empty body means every mobile field comes from the reader's file defaults: an empty ping
    // server, pauseIfTraffic off, the log switch on and the two dial strings filled in.
    const tMobileConfig m = mobile(*Loaded("").cfg);
    EXPECT_EQ(m.umtsControl.pingServer, "");
    EXPECT_FALSE(m.umtsControl.pauseIfTraffic);
    EXPECT_TRUE(m.logWvDial);
    EXPECT_EQ(m.umtsControl.creditRequestStr, "*100#");
    EXPECT_EQ(m.umtsControl.atdDialString, "*99***1#");
}

TEST(MobileSection, AllSettingsRoundTrip) {
    // The capture covers both reads and both saves, so the checks at the end show that neither the
    // password nor the PIN reached the log.
    DfiLogCapture log;
    // The password is escaped with &amp; in the XML and must read back as a single &.
    Loaded l("<mobileCommunication ops=\"26201\" forceOps=\"true\" loadOps=\"1\" pin=\"4711\">"
             "<umtsControl userEnabled=\"true\" resetAtMidnight=\"true\" logWvDial=\"false\" creditRequestStr=\"\" "
             "cfgFileTemplate=\"wv.tpl\" password=\"d1al&amp;in\" username=\"sign\" providerDomain=\"apn.example\" "
             "atdDialString=\"*99#\"><ping server=\"10.0.0.1\" interval=\"60\" trialCount=\"3\" "
             "pauseIfTraffic=\"true\"/></umtsControl>"
             "<smsControl userEnabled=\"true\" allowAnySender=\"false\" whiteList=\"+4930;+4940\"/>"
             "</mobileCommunication>");
    for (int pass = 0; pass < 2; ++pass) {
        const tMobileConfig m = mobile(*l.cfg);
        EXPECT_EQ(m.ops, "26201");
        EXPECT_TRUE(m.forceOps);
        EXPECT_TRUE(m.loadOps);
        EXPECT_EQ(m.pin, "4711");
        EXPECT_TRUE(m.umtsControl.userEnabled);
        EXPECT_TRUE(m.umtsControl.resetAtMidnight);
        // The file says "false", yet the value read is true.
        EXPECT_TRUE(m.logWvDial);
        // The empty creditRequestStr is replaced by "*100#" when the file is read.
        EXPECT_EQ(m.umtsControl.creditRequestStr, "*100#");
        EXPECT_EQ(m.cfgFileTemplate, "wv.tpl");
        EXPECT_EQ(m.umtsControl.password, "d1al&in");
        EXPECT_EQ(m.umtsControl.username, "sign");
        EXPECT_EQ(m.umtsControl.providerDomain, "apn.example");
        EXPECT_EQ(m.umtsControl.atdDialString, "*99#");
        EXPECT_EQ(m.umtsControl.pingServer, "10.0.0.1");
        EXPECT_EQ(m.umtsControl.pingInterval, 60);
        EXPECT_EQ(m.umtsControl.trialCount, 3);
        EXPECT_TRUE(m.umtsControl.pauseIfTraffic);
        EXPECT_TRUE(m.smsEnabled);
        EXPECT_FALSE(m.allowAnySender);
        EXPECT_EQ(m.whiteList, "+4930;+4940");
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
    EXPECT_FALSE(log.contains("d1al"));
    EXPECT_FALSE(log.contains("4711"));
}

// Saves the file defaults and compares the raw text. These strings therefore fix the attribute
// order, the indentation and the nesting of umtsControl, ping and smsControl.
TEST(MobileSection, WrittenForm) {
    Loaded l("");
    ASSERT_TRUE(l.cfg->saveConfig_());
    tString text;
    ASSERT_TRUE(text.loadFromFile(l.dir.name("cfg.xml").c_str()));
    // The first string ends where the second begins, at "<umtsControl ". Together they tie the
    // mobileCommunication line to the umtsControl line that follows it.
    const char* lines[] = {
        "<mobileCommunication ops=\"\" forceOps=\"false\" loadOps=\"false\" pin=\"\">\n    <umtsControl ",
        "<umtsControl userEnabled=\"false\" resetAtMidnight=\"false\" logWvDial=\"true\" creditRequestStr=\"*100#\" "
        "password=\"\" username=\"\" providerDomain=\"\" atdDialString=\"*99***1#\" cfgFileTemplate=\"\">\n"
        "      <ping server=\"\" interval=\"15\" trialCount=\"8\" pauseIfTraffic=\"false\"/>\n    </umtsControl>\n"
        "    <smsControl userEnabled=\"false\" allowAnySender=\"false\" whiteList=\"\"/>\n  </mobileCommunication>",
    };
    for (const char* line : lines) EXPECT_TRUE(text.contains(line)) << line << "\n" << text;
}

} // namespace
