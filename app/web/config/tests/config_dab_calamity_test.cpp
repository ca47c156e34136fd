// The DAB+ section and its action, and the calamity mode section.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "core/cfg_structs.h"
#include "testsupport/temp_dir.h"
#include "web/tWebQuery.h"
#include "webconfig/dab_form.h"
#include "webconfig/pk_wa_configDabPlus.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Fake device state that the callbacks installed in SetUp read and write; SetUp resets it before
// each test.
struct tDabStore {
    tDabConfig dab;
    tCalamityModeConfig calamity;
    tString workDir;
    tStringList images;
};
tDabStore store;

class DabCalamity : public cfgtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        store = tDabStore();
        // Keeps a trailing slash, as the controller names it, while w() builds paths without it.
        store.workDir = work_.path() + "/";  // as the controller names it
        // A directory and a script inside the work directory, so tests can tell existing, missing
        // and directory paths apart.
        work_.dir("bin/sub");
        work_.file("bin/render.sh", "#!/bin/sh\n");
        tstPkGeneralMethods& m = cfgtest::fakeMethods();
        m.getDabConfig = [](tDabConfig* d) {
            *d = store.dab;
            return true;
        };
        m.setDabConfig = [](tDabConfig* d) {
            store.dab = *d;
            return true;
        };
        m.workDir = []() -> const tString& { return store.workDir; };
        m.getCalamityModeConfig = [](tCalamityModeConfig* c) {
            *c = store.calamity;
            return true;
        };
        m.listSystemImages = [] { return store.images; };
        // A reseller with the config right passes the DAB section's reseller and config right
        // conditions, so the dabEna switch alone decides.
        device.rights = rightConfig;
        device.role = roleReseller;
    }
    // A fresh action object handles each query string.
    void submit(const tString& query) { pk_wa_configDabPlus(&cfgtest::fakeMethods()).handleAction(query.c_str()); }
    tString w(const tString& entry) const { return work_.path() + "/" + entry; }

    testsupport::TempDir work_;
};

// Both the list item and the navigation link need dabEna; a non-reseller admin sees neither.
TEST_F(DabCalamity, DabSectionNeedsTheSwitch) {
    EXPECT_FALSE(has(content(), "navididAncDabPlus"));
    device.basic.dabEna = true;
    EXPECT_TRUE(has(content(), "<li id=\"navididAncDabPlus\">"));
    EXPECT_TRUE(has(content(), "href=\"#navididAncDabPlus\""));
    device.role = roleAdmin;  // not a reseller
    EXPECT_FALSE(has(content(), "navididAncDabPlus"));
}

// The channel list has 35 options with comma decimals in the labels. A frequency that matches no
// channel, 0 or one kHz off a channel, marks none.
TEST_F(DabCalamity, ChannelTableMarksTheStoredFrequency) {
    device.basic.dabEna = true;
    store.dab.freq = 174928;
    tString section = frame().dabPlusConfig(viewer());
    size_t options = 0;
    for (size_t at = 0; (at = section.find("<option", at)) != tString::npos; ++at) ++options;
    EXPECT_EQ(options, 35u);
    EXPECT_TRUE(has(section, "value=\"174928\" selected"));
    EXPECT_TRUE(has(section, "5A (174,928 MHz)"));
    EXPECT_TRUE(has(section, "12D (229,072 MHz)"));
    EXPECT_TRUE(has(section, "10N (210,096 MHz)"));
    EXPECT_TRUE(has(section, "<form action=\"/dab/test.act\""));
    // A frequency of no channel marks none of the channels.
    for (uint32_t freq : {0u, 174929u}) {
        store.dab.freq = freq;
        section = frame().dabPlusConfig(viewer());
        for (const char* kHz : {"174928", "229072", "210096"})
            EXPECT_FALSE(has(section, tString("value=\"") + kHz + "\" selected")) << freq;
    }
}

// A quote and angle brackets in a stored path must reach the page escaped, not as markup.
TEST_F(DabCalamity, DabSectionEscapesStoredPaths) {
    device.basic.dabEna = true;
    store.dab.outFile = "a\"><script>x";
    const tString section = frame().dabPlusConfig(viewer());
    EXPECT_FALSE(has(section, "<script>x"));
    EXPECT_TRUE(has(section, "a&quot;&gt;&lt;script&gt;x"));
}

// Fields missing from the form behave differently. The unchecked MOT and DLS boxes become false,
// while interval, timeout and script keep their stored values. The save is recorded as "dab cfg"
// with no footer message.
TEST_F(DabCalamity, SubmitStoresTheFormAndKeepsWhatIsMissing) {
    store.dab.interval = 60;
    store.dab.timeout = 60;
    store.dab.script = w("bin/render.sh");
    store.dab.recvMot = store.dab.recvDLS = true;
    submit("cfgDabSid=4660&cfgDabCid=2&cfgDabFreq=174928&cfgDabUserEnable=on&cfgDabRenderingOuputFile=dab.png");
    EXPECT_EQ(store.dab.sid, 4660u);
    EXPECT_EQ(store.dab.cid, 2u);
    EXPECT_EQ(store.dab.freq, 174928u);
    EXPECT_TRUE(store.dab.userEnabled);
    EXPECT_FALSE(store.dab.recvMot);
    EXPECT_FALSE(store.dab.recvDLS);
    EXPECT_EQ(store.dab.interval, 60u);
    EXPECT_EQ(store.dab.timeout, 60u);
    EXPECT_EQ(store.dab.script, w("bin/render.sh"));
    EXPECT_EQ(store.dab.outFile, "dab.png");
    EXPECT_EQ(device.saves, tStringList{"dab cfg"});
    EXPECT_TRUE(device.footer.empty());
}

// Paths inside the work directory are taken as given. A second submit with empty texts clears
// them.
TEST_F(DabCalamity, SubmitTakesPathsInsideTheWorkDirectory) {
    submit("cfgDabRenderScript=" + w("bin/render.sh") + "&cfgDabOutputDir=" + w("out") + "&cfgDabTestFile=" +
           w("test/dab.xml") + "&cfgDabRenderingTimeout=30&cfgDabRenderingInterval=1");
    EXPECT_EQ(store.dab.script, w("bin/render.sh"));
    EXPECT_EQ(store.dab.directory, w("out"));
    EXPECT_EQ(store.dab.test, w("test/dab.xml"));
    EXPECT_EQ(store.dab.timeout, 30u);
    EXPECT_EQ(store.dab.interval, 1u);
    // empty texts switch the settings off
    submit("cfgDabRenderScript=&cfgDabOutputDir=&cfgDabTestFile=&cfgDabRenderingOuputFile=");
    EXPECT_TRUE(store.dab.script.empty());
    EXPECT_TRUE(store.dab.directory.empty());
    EXPECT_TRUE(store.dab.test.empty());
}

// Each case must refuse the whole submission. userEnable stays off and the frequency keeps its
// marker, with one footer message and no save. The cases include paths outside or escaping the
// work directory, a missing file, a directory or relative path, and numbers that are zero,
// non-numeric or past their range.
TEST_F(DabCalamity, HostileFieldsAreRefusedAndChangeNothing) {
    const tString wd = work_.path();
    const tString cases[] = {
        "cfgDabRenderScript=/bin/sh",
        "cfgDabRenderScript=" + wd + "/bin/../../x",
        "cfgDabRenderScript=" + wd + "/bin/missing.sh",
        "cfgDabRenderScript=" + wd + "/bin/sub",
        "cfgDabRenderScript=" + wd + "/bin/sub/x",
        "cfgDabRenderScript=" + wd + "/render.sh",
        "cfgDabRenderScript=bin/render.sh",
        "cfgDabOutputDir=/etc",
        "cfgDabOutputDir=" + wd + "/../etc",
        "cfgDabOutputDir=" + wd + "x",
        "cfgDabRenderingOuputFile=../passwd",
        "cfgDabRenderingOuputFile=/etc/passwd",
        "cfgDabRenderingOuputFile=..",
        "cfgDabRenderingOuputFile=a%0Ab",
        "cfgDabTestFile=/etc/passwd",
        "cfgDabTestFile=" + wd,
        "cfgDabTestFile=" + wd + "/a/../../b",
        "cfgDabSid=x",
        "cfgDabFreq=-1",
        "cfgDabCid=4294967296",
        "cfgDabRenderingTimeout=65536",
        "cfgDabRenderingTimeout=0",
        "cfgDabRenderingInterval=0",
    };
    // A value that no case sets, so any partial store would show.
    store.dab.freq = 7;
    for (const tString& c : cases) {
        SCOPED_TRACE(c);
        device.footer.clear();
        submit(c + "&cfgDabUserEnable=on");
        EXPECT_FALSE(store.dab.userEnabled);
        EXPECT_EQ(store.dab.freq, 7u);
        ASSERT_EQ(device.footer.size(), 1u);
        EXPECT_TRUE(has(device.footer[0], "dab settings not stored"));
    }
    EXPECT_TRUE(device.saves.empty());
}

// Only the .svg names are offered, matched regardless of case, and the stored reference is marked
// selected. Stored text is escaped, and the section is linked only with calamityModeEna. A stored
// reference that is not in the list marks nothing.
TEST_F(DabCalamity, CalamitySectionOffersSvgImagesOnly) {
    store.images = {"warn.svg", "logo.png", "ALARM.SVG"};
    store.calamity.refSvgFile = "ALARM.SVG";
    store.calamity.ewfStartTag = "<b>\"start";
    EXPECT_FALSE(has(content(), "navididAncCalModePlus"));
    device.basic.calamityModeEna = true;
    const tString section = frame().calamityModeConfig(viewer());
    EXPECT_TRUE(has(section, "<li id=\"navididAncCalModePlus\">"));
    EXPECT_TRUE(has(section, "warn.svg"));
    EXPECT_FALSE(has(section, "logo.png"));
    EXPECT_TRUE(has(section, "selected"));
    EXPECT_TRUE(has(section, "id=\"idCfgCalModeRefImage\""));
    EXPECT_TRUE(has(section, "&lt;b&gt;&quot;start"));
    EXPECT_TRUE(has(section, "comm_action('setCalModeConfig'"));
    EXPECT_TRUE(has(content(), "href=\"#navididAncCalModePlus\""));
    store.calamity.refSvgFile = "gone.svg";
    EXPECT_FALSE(has(frame().calamityModeConfig(viewer()), " selected"));
}

} // namespace
