// The mobile communication section, its operator table and its action.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "core/mobile_state.h"
#include "testsupport/temp_dir.h"
#include "web/tWebQuery.h"
#include "webconfig/mobile_form.h"
#include "webconfig/pk_wa_configSms.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Backing store for the fake general methods and page calls installed in SetUp. The lambdas reach
// it as a global, and SetUp resets it for each test.
struct tMobileStore {
    tMobileConfig cfg;
    tMobileState state;
    // When false, mobile_getOperatorList fails, and the operator table renders empty.
    bool haveList = true;
    int mode = 0;
    // The scan result, copied into the list's entries. current is the operator reported as
    // current.
    std::vector<tMobileOperator> found;
    tMobileOperator current;
    // The answer of mobilePukRequired, which decides whether the PUK field is rendered.
    bool pukRequired = false;
    tStringList puks;  // handed to the modem control
    // Each device event as its number and its first argument, or empty if it has none.
    std::vector<std::pair<int, tString>> events;
    // Returned by workDir(). Template files are listed from its "mobile" subdirectory.
    tString workDir;
};
tMobileStore mobileStore;

// The short name is the first three characters of the long name, so "Net<One>" gives "Net".
tMobileOperator op(const tString& longName, const tString& numeric, const tString& act, int state) {
    tMobileOperator o;
    o.longName = longName;
    o.shortName = longName.substr(0, 3);
    o.numeric = numeric;
    o.act = act;
    o.state = state;
    return o;
}

class Mobile : public cfgtest::DeviceTest {
protected:
    // The base SetUp runs first. Then the store is reset and the work directory gets
    // mobile/wvdial.tmpl, the fake methods are rebound, and the page is built last so it holds the
    // finished calls_.
    void SetUp() override {
        DeviceTest::SetUp();
        mobileStore = tMobileStore();
        mobileStore.workDir = work_.path();
        work_.dir("mobile");
        work_.file("mobile/wvdial.tmpl", "[Dialer]\n");
        device.rights = rightConfig;
        device.mobileEna = true;
        tstPkGeneralMethods& m = cfgtest::fakeMethods();
        m.getMobileConfig = [](tMobileConfig* c) {
            *c = mobileStore.cfg;
            // The mobile flag comes from device, not the store, so tests toggle mobile through
            // device.mobileEna alone.
            c->mobileEna = device.mobileEna;
        };
        m.setMobileConfig = [](tMobileConfig* c) { mobileStore.cfg = *c; };
        m.getMobileState = [](tMobileState* s) {
            *s = mobileStore.state;
            return true;
        };
        m.mobile_getOperatorList = [](tOperatorList* l) {
            if (!mobileStore.haveList) return false;
            l->mode = mobileStore.mode;
            l->current = mobileStore.current;
            // Each entry is copied into its own unique_ptr, so the list owns its entries.
            for (const auto& o : mobileStore.found) l->entries.push_back(std::make_unique<tMobileOperator>(o));
            return true;
        };
        m.workDir = []() -> const tString& { return mobileStore.workDir; };
        m.addDeviceEvent = [](tePkEvent e, const tStringList& args) {
            mobileStore.events.emplace_back(int(e), args.empty() ? tString() : args[0]);
            // Every event is recorded, but only a footer message with exactly one argument also
            // reaches device.footer.
            if (e == PK_EVENT_WEB_FOOTER_MESSAGE && args.size() == 1) device.footer.push_back(args[0]);
            return true;
        };
        calls_ = cfgtest::fakeCalls();
        calls_.mobilePukRequired = [] { return mobileStore.pukRequired; };
        calls_.mobileSetPuk = [](const tString& puk) {
            mobileStore.puks.push_back(puk);
            return true;
        };
        // A single preset row at index 0, with false after it. Its name and password carry a quote
        // and a script end tag for the escaping test.
        calls_.apnPreset = [](unsigned i, tStringList* row) {
            if (i > 0) return false;
            *row = {"Op'1</script>", "apn.example", "*99#", "user", "pw'x", "*100#"};
            return true;
        };
        page_ = std::make_unique<pk_wp_config>(nullptr, &cfgtest::fakeMethods(), calls_);
    }
    tString section() { return page_->mobileConfig(viewer()); }
    // A fresh action per submit, built on the same fake methods and calls.
    void submit(const tString& query) { pk_wa_configSms(&cfgtest::fakeMethods(), calls_).handleAction(query.c_str()); }

    testsupport::TempDir work_;
    webconfig::tConfigPageCalls calls_;
    std::unique_ptr<pk_wp_config> page_;
};

// With mobile off, the section is empty and the navigation has no entry. With it on, both the list
// entry and its link appear.
TEST_F(Mobile, SectionNeedsMobileCommunication) {
    device.mobileEna = false;
    EXPECT_TRUE(section().empty());
    EXPECT_FALSE(has(content(), "navididAncMobile"));
    device.mobileEna = true;
    EXPECT_TRUE(has(content(), "<li id=\"navididAncMobile\">"));
    EXPECT_TRUE(has(content(), "href=\"#navididAncMobile\""));
}

// Only files inside the mobile subdirectory are offered, so wvdial.conf.1 at the top level is not.
// The stored template is the selected option.
TEST_F(Mobile, TemplatesAreTheFilesOfTheMobileDirectory) {
    work_.file("mobile/wvdial.conf.0", "[Dialer Defaults]\n");
    work_.file("wvdial.conf.1", "[Dialer]\n");
    mobileStore.cfg.cfgFileTemplate = "wvdial.conf.0";
    const std::string options = section().strAfter("name=\"cfgMobileCfgTemplateFile\"").strBefor("</select>");
    EXPECT_EQ(options, " size=\"1\"><option selected=\"selected\">wvdial.conf.0</option><option>wvdial.tmpl</option>");
}

// Neither the stored PIN nor the password is ever rendered. "(set)" marks that one is stored and
// disappears once both are empty.
TEST_F(Mobile, SecretsShowOnlyWhetherTheyAreSet) {
    mobileStore.cfg.pin = "4711";
    mobileStore.cfg.umtsControl.password = "s3cret";
    tString s = section();
    EXPECT_FALSE(has(s, "4711"));
    EXPECT_FALSE(has(s, "s3cret"));
    EXPECT_TRUE(has(s, "(set)"));
    mobileStore.cfg.pin.clear();
    mobileStore.cfg.umtsControl.password.clear();
    EXPECT_FALSE(has(section(), "(set)"));
}

TEST_F(Mobile, PukFieldOnlyWhenTheSimIsBlocked) {
    // The SIM needs no PUK by default, so the field is absent until pukRequired is set.
    EXPECT_FALSE(has(section(), "cfgSmsPuk"));
    mobileStore.pukRequired = true;
    EXPECT_TRUE(has(section(), "name=\"cfgSmsPuk\""));
}

// Preset strings sit in single-quoted script strings, with ', < and > written as \x27, \x3c and
// \x3e. A row therefore can end neither its string nor the script block.
TEST_F(Mobile, PresetsAreScriptStrings) {
    const tString s = section();
    EXPECT_TRUE(has(s, "var arProfiles = new Array({name:'Op\\x271\\x3c/script\\x3e',apn:'apn.example'"));
    EXPECT_TRUE(has(s, "pw:'pw\\x27x'"));
    EXPECT_FALSE(has(s, "</script>',"));
}

// The SIM number is rendered with HTML escaping, and a lac of zero still yields the lac field.
TEST_F(Mobile, IdentityIsEscapedAndEmptyWithoutModem) {
    mobileStore.state.sim.number = "\"><b>";
    mobileStore.state.lac = 0;
    const tString s = section();
    EXPECT_TRUE(has(s, "&quot;&gt;&lt;b&gt;"));
    EXPECT_FALSE(has(s, "\"><b>"));
    EXPECT_TRUE(has(s, "name=\"lac\""));
}

TEST_F(Mobile, OperatorTable) {
    mobileStore.cfg.loadOps = true;
    // "Two" appears twice to check that both duplicates get the selected key's check.
    mobileStore.found = {op("Net<One>", "26201", "7", 2), op("Two", "26202", "2", 3), op("Two", "26202", "2", 3)};
    mobileStore.current = op("Net<One>", "26201", "7", 2);
    mobileStore.current.format = 0;
    tMobileConfig cfg = mobileStore.cfg;
    // The key has the form lan{long}_san{short}_num{numeric}_act{act}, for example
    // lan{Two}_san{Two}_num{26202}_act{2}.
    cfg.ops = webconfig::operatorKey(mobileStore.found[1]);
    tString t = page_->mobileConfigOperatorSelection(cfg);
    EXPECT_TRUE(has(t, "Net&lt;One&gt; (long alphanumeric)"));
    EXPECT_FALSE(has(t, "<One>"));
    EXPECT_TRUE(has(t, "E-UTRAN"));
    EXPECT_TRUE(has(t, "forbidden"));
    EXPECT_TRUE(has(t, "value=\"lan{Two}_san{Two}_num{26202}_act{2}\" type=\"radio\" checked"));
    size_t checked = 0;
    // Counts every checked radio. The search restarts one past each match start, so no match is
    // counted twice.
    for (size_t at = 0; (at = t.find("type=\"radio\" checked", at)) != tString::npos; ++at) ++checked;
    EXPECT_EQ(checked, 2u);  // both entries with the key
    // an operator no longer found checks "auto"
    cfg.ops = "lan{Gone}_san{Gon}_num{1}_act{0}";
    // An unknown key resets cfg.ops to "auto" in the config passed in, and the auto radio is
    // checked.
    t = page_->mobileConfigOperatorSelection(cfg);
    EXPECT_EQ(cfg.ops, "auto");
    EXPECT_TRUE(has(t, "value=\"auto\" type=\"radio\" checked"));
    // an empty scan still shows the current operator and "auto"
    mobileStore.found.clear();
    t = page_->mobileConfigOperatorSelection(cfg);
    EXPECT_TRUE(has(t, "current operator"));
    EXPECT_TRUE(has(t, "auto select"));
    // no table without loading or without a list
    mobileStore.haveList = false;
    EXPECT_TRUE(page_->mobileConfigOperatorSelection(cfg).empty());
    mobileStore.haveList = true;
    cfg.loadOps = false;
    EXPECT_TRUE(page_->mobileConfigOperatorSelection(cfg).empty());
    // With loading on, the section has a cell spanning 24 rows, and that cell goes when loadOps is
    // false.
    EXPECT_TRUE(has(section(), "rowspan=\"24\""));
    mobileStore.cfg.loadOps = false;
    EXPECT_FALSE(has(section(), "rowspan=\"24\""));
}

// Interval is kept within 10 to 3600 and trials within 1 to 10: 5 gives 10, 99999 gives 3600, 0
// gives 1 and 12 gives 10. An unparseable or missing interval gives 15, and missing trials give 4.
TEST_F(Mobile, PingIntervalAndTrialsAreClamped) {
    struct Case {
        const char* query;
        uint16_t interval;
        uint8_t trials;
    };
    const Case cases[] = {
        {"cfgMobPingInterval=5&cfgMobPingTrialCount=0", 10, 1},
        {"cfgMobPingInterval=99999&cfgMobPingTrialCount=12", 3600, 10},
        {"cfgMobPingInterval=junk&cfgMobPingTrialCount=256", 15, 1},
        {"cfgMobPingInterval=600&cfgMobPingTrialCount=9", 600, 9},
        {"", 15, 4},
    };
    for (const Case& c : cases) {
        const tWebQuery q(c.query);
        EXPECT_EQ(webconfig::pingIntervalOf(q), c.interval) << c.query;
        EXPECT_EQ(webconfig::pingTrialsOf(q), c.trials) << c.query;
    }
}

// Empty PIN and password fields keep the stored secrets, and an unsent username is kept. One
// "mobile cfg" save follows, then a stop of the mobile link with its reason, then the footer
// message.
TEST_F(Mobile, SubmitStoresSavesAndRestartsTheLink) {
    mobileStore.cfg.pin = "1234";
    mobileStore.cfg.umtsControl.password = "old";
    mobileStore.cfg.umtsControl.username = "keep";
    submit("cfgSmsPin=&cfgMobileUmtsPassword=&cfgMobileUmtsUserEnable=on&cfgMobileOps=auto&"
           "cfgMobileCfgTemplateFile=wvdial.tmpl&cfgMobPingInterval=60");
    EXPECT_EQ(mobileStore.cfg.pin, "1234");
    EXPECT_EQ(mobileStore.cfg.umtsControl.password, "old");
    EXPECT_EQ(mobileStore.cfg.umtsControl.username, "keep");
    EXPECT_TRUE(mobileStore.cfg.umtsControl.userEnabled);
    EXPECT_EQ(mobileStore.cfg.ops, "auto");
    EXPECT_EQ(mobileStore.cfg.cfgFileTemplate, "wvdial.tmpl");
    EXPECT_EQ(mobileStore.cfg.umtsControl.pingInterval, 60u);
    EXPECT_EQ(device.saves, tStringList{"mobile cfg"});
    ASSERT_EQ(mobileStore.events.size(), 2u);
    EXPECT_EQ(mobileStore.events[0], std::make_pair(int(PK_EVENT_STOP_MOBILE), tString("configuration changed")));
    EXPECT_EQ(mobileStore.events[1].first, int(PK_EVENT_WEB_FOOTER_MESSAGE));
    EXPECT_EQ(mobileStore.events[1].second, "mobile control config saved, restart mobile connection");
    // Non-empty secret fields replace the stored ones.
    submit("cfgSmsPin=9876&cfgMobileUmtsPassword=new");
    EXPECT_EQ(mobileStore.cfg.pin, "9876");
    EXPECT_EQ(mobileStore.cfg.umtsControl.password, "new");
}

// Each stored secret gets a clear box beside "(set)". Ticking it empties the secret, and once the
// secret is empty the box is no longer rendered.
TEST_F(Mobile, StoredSecretsAreClearedOnlyByTheirBox) {
    mobileStore.cfg.pin = "1234";
    mobileStore.cfg.umtsControl.password = "old";
    EXPECT_TRUE(has(section(), "(set)&nbsp;<input name=\"cfgSmsPinClear\" type=\"checkbox\""));
    EXPECT_TRUE(has(section(), "<label for=\"idcfgMobileUmtsPasswordClear\">clear</label>"));
    submit("cfgSmsPin=&cfgSmsPinClear=on&cfgMobileUmtsPassword=&cfgMobileUmtsPasswordClear=on");
    EXPECT_EQ(mobileStore.cfg.pin, "");
    EXPECT_EQ(mobileStore.cfg.umtsControl.password, "");
    EXPECT_FALSE(has(section(), "cfgSmsPinClear"));
}

// With mobile off, the user-enable flag and the username are ignored, while the PIN is still
// stored.
TEST_F(Mobile, WithoutMobileOnlyTheCommonFieldsChange) {
    device.mobileEna = false;
    submit("cfgMobileUmtsUserEnable=on&cfgMobileUmtsUsername=x&cfgSmsPin=1111");
    EXPECT_FALSE(mobileStore.cfg.umtsControl.userEnabled);
    EXPECT_TRUE(mobileStore.cfg.umtsControl.username.empty());
    EXPECT_EQ(mobileStore.cfg.pin, "1111");
}

// A query without cfgSmsPuk hands nothing to the modem control. A cfgSmsPuk field, even an empty
// one, is passed on as sent.
TEST_F(Mobile, PukIsWithdrawnOnlyFromAShownEmptyField) {
    submit("cfgSmsPin=");
    EXPECT_TRUE(mobileStore.puks.empty());
    submit("cfgSmsPuk=12345678");
    submit("cfgSmsPuk=");
    EXPECT_EQ(mobileStore.puks, (tStringList{"12345678", ""}));
}

// A traversal, an absolute path, "..", a file that does not exist, an encoded slash and an encoded
// newline each refuse the whole submit. The PIN is not stored either, one "not stored" event is
// raised and nothing is saved.
TEST_F(Mobile, HostileTemplateNamesAreRefused) {
    mobileStore.cfg.cfgFileTemplate = "wvdial.tmpl";
    for (const char* name : {"../cfg.xml", "/etc/passwd", "..", "missing.tmpl", "a%2Fb", "x%0A"}) {
        SCOPED_TRACE(name);
        mobileStore.events.clear();
        submit(tString("cfgMobileCfgTemplateFile=") + name + "&cfgSmsPin=0000");
        EXPECT_EQ(mobileStore.cfg.cfgFileTemplate, "wvdial.tmpl");
        EXPECT_TRUE(mobileStore.cfg.pin.empty());
        ASSERT_EQ(mobileStore.events.size(), 1u);
        EXPECT_TRUE(has(mobileStore.events[0].second, "mobile settings not stored"));
    }
    EXPECT_TRUE(device.saves.empty());
}

} // namespace
