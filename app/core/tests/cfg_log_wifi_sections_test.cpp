// The log and Wi-Fi sections of cfg.xml: file defaults, the positional
// event flags and the round trip through a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cfg_fixture.h"
#include "core/pk_config.h"
#include "dfi_log_capture.h"
#include "kt/tXML.h"
#include "testsupport/temp_dir.h"

namespace {

struct LoadedWithLog : LoadedConfig {
    using LoadedConfig::LoadedConfig;
    // The result of getLogConfig is ignored, so a failing getter yields a default-constructed
    // config.
    tLogConfig log() {
        tLogConfig l;
        cfg->getLogConfig(&l);
        return l;
    }
};

TEST(LogSection, MissingValuesTakeTheFileDefaults) {
    LoadedWithLog l("");
    const tLogConfig g = l.log();
    EXPECT_EQ(g.fileSize, 5000000u);
    EXPECT_EQ(g.fileCount, 12);
    EXPECT_EQ(g.slowInterval, 300u);
    EXPECT_EQ(g.fastInterval, 10u);
    EXPECT_FALSE(g.sysLog);
    EXPECT_FALSE(g.envLog);
    // Every category flag is on when the file has none.
    for (bool f : g.categoryFlags) EXPECT_TRUE(f);
}

TEST(LogSection, EventFlagsByPositionAndRoundTrip) {
    // Flags go by position, three per logEvent element: attribute catj of element k is flag 3k +
    // j. cat0 of the first element is flag 0 and goes off. cat2 of the second element is flag 5
    // and goes off. cat1="2" counts as on, and the unreadable "x" leaves flag 6 at its default.
    LoadedWithLog l("<log fileSize=\"1000\" fileCount=\"3\" sysLog=\"true\" envLog=\"false\">"
             "<interval slow=\"60\" fast=\"5\"/>"
             "<logEvent cat0=\"0\" cat1=\"2\"/><logEvent cat2=\"0\"/><logEvent cat0=\"x\"/></log>");
    for (int pass = 0; pass < 2; ++pass) {
        const tLogConfig g = l.log();
        EXPECT_EQ(g.fileSize, 1000u);
        EXPECT_EQ(g.fileCount, 3);
        EXPECT_EQ(g.slowInterval, 60u);
        EXPECT_EQ(g.fastInterval, 5u);
        EXPECT_TRUE(g.sysLog);
        EXPECT_FALSE(g.envLog);
        const bool expected[tLogConfig::CATEGORY_FLAGS] = {false, true, true, true, true, false, true, true, true,
                                                           true,  true, true, true, true, true,  true, true, true,
                                                           true,  true, true};
        for (int i = 0; i < tLogConfig::CATEGORY_FLAGS; ++i) EXPECT_EQ(g.categoryFlags[i], expected[i]) << i;
        ASSERT_TRUE(l.cfg->saveConfig_());
        l.cfg = l.open();
    }
    tXML xml;
    ASSERT_TRUE(xml.openFile(l.dir.name("cfg.xml").c_str()));
    // The 21 flags are written back as seven elements of three.
    EXPECT_EQ(xml.GetXCnt("/ovra/log/logEvent"), 7);
    EXPECT_EQ(xml.GetXAttr("cat0", "/ovra/log/logEvent[1]"), "0");
    // The "2" read for cat1 is written back as "1".
    EXPECT_EQ(xml.GetXAttr("cat1", "/ovra/log/logEvent[1]"), "1");
}

TEST(WifiSection, PassphraseRoundTripsAndIsNeverLogged) {
    DfiLogCapture log;
    // The attribute name is used as spelled; the entities in it are decoded on reading and encoded
    // again on saving.
    LoadedWithLog l("<wifi passphasePlain=\"s3cr&amp;t &lt;x&gt;\"/>");
    EXPECT_EQ(l.cfg->wifi_getPassphrasePlain(), "s3cr&t <x>");
    ASSERT_TRUE(l.cfg->saveConfig_());
    EXPECT_EQ(l.open()->wifi_getPassphrasePlain(), "s3cr&t <x>");
    // No log line may contain any part of the passphrase.
    EXPECT_FALSE(log.contains("s3cr"));
    // Without a wifi element, the passphrase is empty.
    EXPECT_EQ(LoadedWithLog("").cfg->wifi_getPassphrasePlain(), "");
}

} // namespace
