// The key usage section and its action.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "core/tFrameList.h"
#include "core/tParam.h"
#include "webconfig/active_keys.h"
#include "webconfig/pk_wa_configKeyUsage.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// The key settings the fake controller holds; the fakes in SetUp read and write only these.
struct tKeyStore {
    tstKeyInfo keys[PK_UI_KEY_COUNT];
    bool gesture = false;
    uint8_t activity = 0;
    uint16_t threshold = 800;
    // option3 holds the key stroke activation time and option4 the active time, judging by the
    // integer getters and setters below.
    int option3 = 3, option4 = 15;
    tVhcm vhcm;
    // Indices of written keys in order, so a test can see which keys an action touched.
    tStringList setKeys;  // keys written
};
// Global because the fakes are captureless lambdas; SetUp resets it before each test.
tKeyStore keyStore;

class Keys : public cfgtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        keyStore = tKeyStore();
        // Every key starts with the "up" event, so a changed event is easy to see.
        for (auto& k : keyStore.keys) k.event = PK_KEY_EVENT_UP;
        keyStore.vhcm.opMode = 1;
        keyStore.vhcm.activationMode = 3;
        device.rights = rightConfig;
        // fakeMethods() returns a shared instance, and this changes it in place for the following
        // section and action calls.
        tstPkGeneralMethods& m = cfgtest::fakeMethods();
        m.getKeyInfo = [](tePkUserInterface k) { return keyStore.keys[k]; };
        m.getSystemState = [](tSystemState* s) { s->proximityActivity = keyStore.activity; };
        m.getFrameList = [](tFrameList*, bool) { return 0; };
        // The active time reads option4; any other key reads option3.
        m.get_globalInt = [](teCfgVlaueInt i) { return i == CFG_INT_VHCM_ACTIVE_TIME ? keyStore.option4 : keyStore.option3; };
        m.set_globalInt = [](teCfgVlaueInt i, int v) {
            // Outside 1 to 60 and 1 to 300 the value is dropped, so the store keeps the old one.
            if (i == CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME && v >= 1 && v <= 60) keyStore.option3 = v;
            if (i == CFG_INT_VHCM_ACTIVE_TIME && v >= 1 && v <= 300) keyStore.option4 = v;
        };
        m.getVhcm = [](tVhcm* v) {
            *v = keyStore.vhcm;
            return true;
        };
        m.setVhcm = [](tVhcm* v) {
            keyStore.vhcm = *v;
            return true;
        };
        calls_ = cfgtest::fakeCalls();
        calls_.gestureSensor = [] { return keyStore.gesture; };
        calls_.proximityThreshold = [] { return keyStore.threshold; };
        // Clamped to 80 to 32000: a submitted 5 becomes 80.
        calls_.setProximityThreshold = [](uint16_t v) { keyStore.threshold = v < 80 ? 80 : v > 32000 ? 32000 : v; };
        calls_.setKey = [](int k, const tstKeyInfo& info) {
            keyStore.keys[k] = info;
            keyStore.setKeys.push_back(tString::fromInt(k));
        };
        calls_.globalIntBounds = [](teCfgVlaueInt i, int* min, int* max) {
            *min = 1;
            *max = i == CFG_INT_VHCM_ACTIVE_TIME ? 300 : 60;
            return true;
        };
    }
    // A fresh action for every query, built from the shared methods and this fixture's calls.
    void submit(const tString& q) { pk_wa_configKeyUsage(&cfgtest::fakeMethods(), calls_).handleAction(q.c_str()); }
    // Renders only the key usage section, not the whole page.
    tString section() { return pk_wp_config(nullptr, &cfgtest::fakeMethods(), calls_).getKeyConfig(viewer()); }

    webconfig::tConfigPageCalls calls_;
};

tString joined(const std::vector<uint16_t>& keys) {
    tString t;
    // Each key is followed by a space, trailing one included.
    for (uint16_t k : keys) t += tString::fromUInt(k) + " ";
    return t;
}

TEST_F(Keys, ActiveKeys) {
    // Key 0 is always active; the flags add keys 1 to 5 and keys 7, 9, 10 and 11.
    EXPECT_EQ(joined(getActiveKeys(false, false)), "0 ");
    EXPECT_EQ(joined(getActiveKeys(true, false)), "0 1 2 3 4 5 ");
    EXPECT_EQ(joined(getActiveKeys(false, true)), "0 7 9 10 11 ");
    EXPECT_EQ(joined(getActiveKeys(true, true)), "0 1 2 3 4 5 7 9 10 11 ");
    tSystemState s;
    // Proximity activity 1, 2 and 3 count as aux active; 4 does not.
    for (uint8_t a : {1, 2, 3}) {
        s.proximityActivity = a;
        EXPECT_TRUE(webconfig::auxActive(s)) << int(a);
    }
    s.proximityActivity = 4;
    EXPECT_FALSE(webconfig::auxActive(s));
}

TEST_F(Keys, OnlyKeyZeroWithoutSensorAndAux) {
    const tString s = section();
    EXPECT_TRUE(has(s, "name=\"cfgkeyUsage0\""));
    EXPECT_FALSE(has(s, "name=\"cfgkeyUsage1\""));
    EXPECT_FALSE(has(s, "cfgProxyApproachTriggerValue"));
    EXPECT_FALSE(has(s, "vhcmOpMode"));
    EXPECT_TRUE(has(s, pk_lang::get(383)));
    // Key 1 is not shown, so only key 0 is written, along with its logical display.
    submit("cfgkeyUsage0=3&cfgkeyUsage1=4&cfgKey0Ld=2");
    EXPECT_EQ(keyStore.setKeys, tStringList{"0"});
    EXPECT_EQ(keyStore.keys[0].usage, 3);
    EXPECT_EQ(keyStore.keys[0].logicalDisplay, 2);
    EXPECT_EQ(device.saves, tStringList{"key cfg"});
}

TEST_F(Keys, SubmitKeepsWhatTheFormDidNotSend) {
    // the event drop-downs are disabled, so a browser never sends them
    submit("cfgkeyUsage0=2");
    EXPECT_EQ(keyStore.keys[0].event, PK_KEY_EVENT_UP);
    // no VHCM part and no sensor: mode, options and threshold stay
    keyStore.threshold = 1234;
    submit("cfgkeyUsage0=2");
    EXPECT_EQ(keyStore.vhcm.opMode, 1);
    EXPECT_EQ(keyStore.vhcm.activationMode, 3);
    EXPECT_EQ(keyStore.option3, 3);
    EXPECT_EQ(keyStore.option4, 15);
    EXPECT_EQ(keyStore.threshold, 1234);
}

TEST_F(Keys, OutOfRangeValuesLeaveTheSettings) {
    keyStore.keys[0].usage = tePkKeyUsage(4);
    // Usage 10 and -1 and "x" are refused, event 2 is refused, and logical display 65536 does not
    // fit 16 bits; none of them changes key 0.
    for (const char* q : {"cfgkeyUsage0=10", "cfgkeyUsage0=-1", "cfgkeyUsage0=x", "cfgkeyEvnt0=2", "cfgKey0Ld=65536"})
        submit(q);
    EXPECT_EQ(keyStore.keys[0].usage, 4);
    EXPECT_EQ(keyStore.keys[0].event, PK_KEY_EVENT_UP);
    EXPECT_EQ(keyStore.keys[0].logicalDisplay, 0);
    // Event 0 is valid and stores "down".
    submit("cfgkeyEvnt0=0");
    EXPECT_EQ(keyStore.keys[0].event, PK_KEY_EVENT_DOWN);
}

TEST_F(Keys, GestureRowsAndThreshold) {
    keyStore.gesture = true;
    keyStore.threshold = 900;
    const tString s = section();
    EXPECT_TRUE(has(s, "name=\"cfgkeyUsage5\""));
    EXPECT_TRUE(has(s, "name=\"cfgkeyUsage6\""));
    EXPECT_TRUE(has(s, "name=\"cfgProxyApproachTriggerValue\""));
    EXPECT_TRUE(has(s, "value=\"900\""));
    submit("cfgProxyApproachTriggerValue=5&cfgkeyUsage6=2");
    // Key 6 is shown in the section but is not in the list of written keys.
    EXPECT_EQ(keyStore.threshold, 80);
    EXPECT_EQ(keyStore.setKeys, (tStringList{"0", "1", "2", "3", "4", "5"}));  // never key 6
    submit("cfgProxyApproachTriggerValue=99999");
    // 99999 is expected to leave the stored 80 unchanged rather than clamp it.
    EXPECT_EQ(keyStore.threshold, 80);
}

TEST_F(Keys, VisuallyHandicappedMode) {
    device.basic.vhcmEna = true;
    const tString s = section();
    EXPECT_TRUE(has(s, pk_lang::get(382)));
    EXPECT_TRUE(has(s, "name=\"vhcmOpMode\" value=\"1\" type=\"radio\" checked"));
    EXPECT_TRUE(has(s, "name=\"cfgActiveTimeVisHandiCappedMode\""));
    submit("vhcmOpMode=7&cfgVhcmActivator=1&cfgKeyStrokeDurForEnaVisHandiCappedMode=0&"
           "cfgActiveTimeVisHandiCappedMode=200");
    EXPECT_EQ(keyStore.vhcm.opMode, 2);
    EXPECT_EQ(keyStore.vhcm.activationMode, 1);
    EXPECT_EQ(keyStore.option3, 3);  // 0 lies below its range
    // 200 lies within 1 to 300 and is stored.
    EXPECT_EQ(keyStore.option4, 200);
    // A mode of -1 and an activator of 9 are both refused, keeping 2 and 1.
    submit("vhcmOpMode=-1&cfgVhcmActivator=9");
    EXPECT_EQ(keyStore.vhcm.opMode, 2);
    EXPECT_EQ(keyStore.vhcm.activationMode, 1);
}

} // namespace
