/*
 * Tests pk_keyControl through stub callbacks that read scripted key levels and settings from a
 * shared Sign record and record each action the controller asks for. The fixture points g_sign at
 * its own record and builds the controller lazily, using a method table whose lambdas also go
 * through g_sign. It then steps the controller in 20 ms passes on a manual clock, and press()
 * holds a key for a given time before releasing it for two more passes. The cases cover slideshow
 * steps, image chains, illumination per mode, vhcm modes and hold time, demo keys, test-state key
 * bits, usage texts and calls made while the controller runs its own thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/cfg_structs.h"
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "dfi_log_capture.h"
#include "keys/pk_keyControl.h"
#include "kt/clock.h"

namespace {

// The controller as the key thread sees it: scripted key levels and
// configuration, recorded actions.
struct Sign {
    // Key levels returned by keyPressed, indexed by key number; true while held.
    bool level[PK_UI_KEY_COUNT] = {};
    // Usage code per key, cast to tePkKeyUsage by getKeyInfo; the codes follow the KeyUsageText
    // cases, e.g. 1 is slideshow next and 7 to 9 are the demo procedures.
    int usage[PK_UI_KEY_COUNT] = {};
    int vhcmActivationMode = 0;
    uint32_t illuminationMode = 2;
    // Light time used when a release only switches the light on (20 s in the key-stroke test);
    // defaultImageTime_s (15) is used when the light is already on.
    uint8_t onTime_s = 20;
    uint16_t defaultImageTime_s = 15;
    int vhcmTime_s = 60;
    // activateVhcm refuses any hold shorter than this, so a 4000 ms press activates the mode and a
    // 200 ms press does not.
    int64_t vhcmHoldMs = 3000;  // hold that activates the mode

    // Each entry holds the index before the call and the step, e.g. {0,1} and then {1,-1}, because
    // showByIndex advances the index.
    std::vector<std::pair<short, int>> slideshowSteps;  // index before, step
    std::vector<teUpdateSource> slideshowSources;
    std::vector<int> demos;
    std::vector<int> lights;
    std::vector<int> keystrokes;
    std::vector<long long> vhcmAsked;
    std::vector<std::string> shown;
    int vhcmActivations = 0;
};

// Set by the fixture constructor and cleared by its destructor; the thread test sets and clears it
// itself, because every stub reads through it.
Sign* g_sign = nullptr;

// Only the level is scripted; the second argument is ignored.
bool keyPressed(tePkUserInterface key, unsigned) { return g_sign->level[key]; }
bool showByIndex(short& index, int8_t step, uint16_t, teUpdateSource source) {
    g_sign->slideshowSteps.emplace_back(index, step);
    g_sign->slideshowSources.push_back(source);
    // Writes the moved index back so the controller's current index follows, which is why a later
    // step starts from 1.
    index = static_cast<short>(index + step);
    return true;
}
bool activateVhcm(long long heldMs, uint16_t) {
    g_sign->vhcmAsked.push_back(heldMs);
    // The requested hold time is recorded even when it is refused; only holds of vhcmHoldMs or
    // longer count as activations.
    if (heldMs < g_sign->vhcmHoldMs) return false;
    ++g_sign->vhcmActivations;
    return true;
}
void notifyKeyPress(uint8_t key) { g_sign->keystrokes.push_back(key); }

tstPkGeneralMethods table() {
    tstPkGeneralMethods m;
    m.getKeyInfo = [](tePkUserInterface key) {
        tstKeyInfo info;
        info.usage = static_cast<tePkKeyUsage>(g_sign->usage[key]);
        return info;
    };
    m.getVhcm = [](tVhcm* out) {
        out->activationMode = g_sign->vhcmActivationMode;
        return true;
    };
    m.auxCntrl_getCfg = [](tAuxControl* out) {
        out->opMode = g_sign->illuminationMode;
        out->onTime_s = g_sign->onTime_s;
    };
    m.pcdi_getCfg = [](tPcdiParam* out) { out->defaultImageFallbackTime = g_sign->defaultImageTime_s; };
    // Only the vhcm active time is scripted; any other integer setting reads as 0.
    m.get_globalInt = [](teCfgVlaueInt index) { return index == CFG_INT_VHCM_ACTIVE_TIME ? g_sign->vhcmTime_s : 0; };
    m.kq_demo = [](int procedure) { g_sign->demos.push_back(procedure); };
    m.illumination_activate = [](uint16_t s) {
        g_sign->lights.push_back(s);
        return true;
    };
    m.getImageInImageChain = [](int8_t entry, int8_t chain, int* chainId, int* entryId) {
        *chainId = chain;
        *entryId = entry;
        // Only entry 1 has an image; any other entry gives an empty name, and the chain test
        // expects nothing to be shown for it.
        return tString(entry == 1 ? "next.png" : "");
    };
    m.showImageToDisplay = [](const tString& file, uint16_t, bool, bool, bool, bool, teUpdateSource, const tString&) {
        g_sign->shown.push_back(file);
        return true;
    };
    return m;
}

class KeyControl : public ::testing::Test {
protected:
    KeyControl() { g_sign = &sign; }
    ~KeyControl() override { g_sign = nullptr; }

    // Built on first use so a test can set sign first; the case loops call control.reset() to get
    // a fresh controller for each new Sign.
    pk_keyControl& keys() {
        if (!control) {
            // methods is a member because its address goes to the controller, so it has to outlive
            // control.
            methods = table();
            control = std::make_unique<pk_keyControl>(&keyPressed, &showByIndex, &activateVhcm, &notifyKeyPress,
                                                      &methods);
        }
        return *control;
    }
    // Passes of 20 ms on the test clock.
    void run(int64_t ms) {
        // Each pass covers 20 ms: run(100) is five passes, and run(10) is still one pass, since t
        // starts at 0.
        for (int64_t t = 0; t < ms; t += 20) {
            clock->advanceMs(20);
            keys().step();
        }
    }
    void press(unsigned key, int64_t holdMs) {
        sign.level[key] = true;
        run(holdMs);
        sign.level[key] = false;
        // Two released passes so the release is handled before the caller checks the results.
        run(40);
    }

    // Declared first so it is destroyed after control, which members destroy in reverse order.
    kt::ScopedManualClock clock;
    Sign sign;
    tstPkGeneralMethods methods;
    std::unique_ptr<pk_keyControl> control;
};

} // namespace

TEST_F(KeyControl, SlideshowKeyStepsOnceWithKeySourceAndCountsOneKeystroke) {
    sign.usage[3] = 1;
    sign.illuminationMode = 0;
    DfiLogCapture log;
    press(3, 200);
    ASSERT_EQ(sign.slideshowSteps.size(), 1u);
    EXPECT_EQ(sign.slideshowSteps[0], std::make_pair(short{0}, 1));
    EXPECT_EQ(sign.slideshowSources[0], UPD_SRC_SLIDESHOW_KEY);
    EXPECT_EQ(sign.keystrokes, std::vector<int>{3});
    EXPECT_TRUE(log.contains("keyC: key[3] pressed"));
    EXPECT_TRUE(log.contains("keyC: key[3] released"));
    EXPECT_TRUE(log.contains("keyC: key[3] trigger slideshow next (current idx: 0)"));

    sign.usage[3] = 2;
    // Ten seconds of passes let the controller read the settings again; usage 2 then steps by -1
    // from index 1.
    run(10000);  // the settings are read again
    press(3, 100);
    ASSERT_EQ(sign.slideshowSteps.size(), 2u);
    EXPECT_EQ(sign.slideshowSteps[1], std::make_pair(short{1}, -1));
}

TEST_F(KeyControl, ImageChainKeysShowTheChainImage) {
    sign.usage[2] = 3;
    sign.usage[4] = 4;
    press(2, 100);
    press(4, 100);  // no image: nothing shown
    EXPECT_EQ(sign.shown, std::vector<std::string>{"next.png"});
    EXPECT_EQ(sign.keystrokes, (std::vector<int>{2, 4}));
}

TEST_F(KeyControl, KeyStrokeIlluminationFirstReleaseOnlySwitchesTheLightOn) {
    sign.usage[0] = 1;
    sign.illuminationMode = 3;
    // Light off: the release only switches the light on for onTime_s (20) and does not step the
    // slideshow.
    keys().setIlluminationState(0, 0);
    press(0, 100);
    EXPECT_TRUE(sign.slideshowSteps.empty());
    EXPECT_EQ(sign.lights, std::vector<int>{20});

    // Light on: the release steps the slideshow and keeps the light on for defaultImageTime_s
    // (15).
    keys().setIlluminationState(1, 0);
    press(0, 100);
    EXPECT_EQ(sign.slideshowSteps.size(), 1u);
    EXPECT_EQ(sign.lights, (std::vector<int>{20, 15}));
}

TEST_F(KeyControl, IlluminationByMode) {
    struct Case {
        uint32_t mode;
        uint8_t lightOn;
        uint8_t flag;
        std::vector<int> lights;
        size_t steps;
    };
    // Rows are mode, light state, flag, expected light times and steps; e.g. mode 2 with the light
    // on gives {15}, and with it off gives nothing.
    const Case cases[] = {
        {2, 0, 0, {}, 1},  {2, 1, 0, {15}, 1}, {3, 0, 1, {}, 1},
        {3, 1, 1, {15}, 1}, {1, 1, 0, {}, 1},   {0, 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        // A fresh record and controller per case, so neither recorded actions nor controller state
        // carry over.
        sign = Sign();
        control.reset();
        sign.usage[5] = 1;
        sign.illuminationMode = c.mode;
        keys().setIlluminationState(c.lightOn, c.flag);
        press(5, 100);
        EXPECT_EQ(sign.lights, c.lights) << "mode " << c.mode << " light " << int(c.lightOn);
        EXPECT_EQ(sign.slideshowSteps.size(), c.steps) << "mode " << c.mode;
    }
}

TEST_F(KeyControl, VhcmModeOneNeedsBothKeysAndActivatesOnce) {
    sign.vhcmActivationMode = 1;
    sign.usage[0] = 1;
    sign.usage[7] = 1;
    sign.illuminationMode = 0;
    // In mode 1, key 0 held alone for 4000 ms never asks for vhcm and steps like an ordinary
    // slideshow key.
    press(0, 4000);
    EXPECT_TRUE(sign.vhcmAsked.empty());
    EXPECT_EQ(sign.slideshowSteps.size(), 1u);  // key 0 alone acts as a slideshow key

    sign.slideshowSteps.clear();
    sign.keystrokes.clear();
    DfiLogCapture log;
    sign.level[0] = true;
    // Key 0 leads by one second, yet only the later key 7 press starts the counted hold.
    run(1000);
    sign.level[7] = true;
    run(4000);
    sign.level[0] = false;
    sign.level[7] = false;
    run(100);
    EXPECT_EQ(sign.vhcmActivations, 1);
    EXPECT_TRUE(log.contains("keyC: key[0,7] vhcm activated: handled"));
    EXPECT_TRUE(sign.slideshowSteps.empty());
    EXPECT_EQ(sign.keystrokes, std::vector<int>{0});
    // Counted from the later press of the two.
    EXPECT_LT(sign.vhcmAsked.front(), 100);
}

TEST_F(KeyControl, VhcmActivationModesChooseTheKeys) {
    struct Case {
        int mode;
        unsigned key;
        bool activates;
    };
    // Mode 0 takes key 0 only, modes 2 takes either key, mode 3 takes key 7 only, and mode 4 takes
    // neither.
    const Case cases[] = {{0, 0, true}, {0, 7, false}, {2, 0, true}, {2, 7, true},
                          {3, 7, true}, {3, 0, false}, {4, 0, false}};
    for (const Case& c : cases) {
        sign = Sign();
        control.reset();
        sign.vhcmActivationMode = c.mode;
        sign.illuminationMode = 2;
        keys().setIlluminationState(1, 0);
        // 4000 ms is longer than the 3000 ms hold, so activation depends only on the mode and the
        // key.
        press(c.key, 4000);
        EXPECT_EQ(sign.vhcmActivations, c.activates ? 1 : 0) << "mode " << c.mode << " key " << c.key;
        // The light follows the mode's own time.
        EXPECT_EQ(sign.lights, c.activates ? std::vector<int>{60} : std::vector<int>{15}) << "mode " << c.mode;
    }
}

TEST_F(KeyControl, DemoKeyShortAndLongPress) {
    sign.usage[7] = 7;
    press(7, 1000);
    EXPECT_EQ(sign.demos, std::vector<int>{1});

    sign.demos.clear();
    // A hold of 3000 ms gives procedure 2 instead of the procedure 1 given by a 1000 ms hold.
    press(7, 3000);
    // Procedure 2 once per press, nothing on release.
    EXPECT_EQ(sign.demos, std::vector<int>{2});
}

TEST_F(KeyControl, OtherDemoKeysAndInvalidUsage) {
    sign.usage[1] = 8;
    sign.usage[2] = 9;
    sign.usage[3] = 10;
    DfiLogCapture log;
    press(1, 100);
    press(2, 100);
    press(3, 100);
    // Usage 8 gives procedure 2 and usage 9 gives procedure 3; usage 10 runs nothing and is logged
    // as invalid.
    EXPECT_EQ(sign.demos, (std::vector<int>{2, 3}));
    EXPECT_TRUE(log.contains("keyC: key[3] invalid trigger (10)"));
}

TEST_F(KeyControl, TestBitCountsAsPressedUntilClearedAtTheLatestAfter300s) {
    sign.usage[4] = 1;
    keys().setTestState(4, true);
    // Key numbers 12 and -1 lie outside the keys, and neither adds a step.
    keys().setTestState(12, true);  // ignored
    keys().setTestState(-1, true);
    run(100);
    keys().setTestState(4, false);
    run(40);
    EXPECT_EQ(sign.slideshowSteps.size(), 1u);

    keys().setTestState(4, true);
    // A test bit that is never cleared still ends after 300 s: 299 s pass without a second step,
    // and two more seconds produce it.
    run(299000);
    EXPECT_EQ(sign.slideshowSteps.size(), 1u);
    run(2000);
    EXPECT_EQ(sign.slideshowSteps.size(), 2u);
}

TEST(KeyUsageText, Texts) {
    pk_lang lang(PK_LANG_ENGLISH);
    struct Case {
        int usage;
        const char* text;
    };
    const Case cases[] = {{0, "none"},
                          {1, "slideshow: next image"},
                          {6, "image chain: chain down"},
                          {7, "kq_demo procedure 1"},
                          {8, "kq_demo procedure 2"},
                          {9, "kq_demo procedure 3"},
                          {10, "invalid"},
                          {-1, "invalid"}};
    for (const Case& c : cases) EXPECT_EQ(pk_keyControl::usageText(c.usage), tString(c.text)) << c.usage;
}

// The web test page and the auxiliary controller call from their own
// threads while the key thread polls.
TEST(KeyControlThread, TestKeyFromAnotherThreadWhileRunning) {
    Sign sign;
    g_sign = &sign;
    sign.usage[6] = 9;
    tstPkGeneralMethods methods = table();
    // Static so the lambda without captures can reach it; reset because a static keeps its value
    // across runs.
    static std::atomic<int> demos{0};
    demos = 0;
    methods.kq_demo = [](int) { ++demos; };
    const auto waitFor = [](const std::function<bool()>& done) {
        // Polls up to 1000 times at 10 ms, about ten seconds, then reports the final check.
        for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    DfiLogCapture log;
    {
        // Inner scope so the controller is destroyed before g_sign is cleared.
        pk_keyControl keys(&keyPressed, &showByIndex, &activateVhcm, &notifyKeyPress, &methods);
        keys.start();
        // Called from the test thread while the started controller polls on its own thread.
        keys.setTestState(6, true);
        keys.setIlluminationState(1, 0);
        keys.resetKeyIndex();
        ASSERT_TRUE(waitFor([&] { return log.contains("keyC: key[6] pressed"); }));
        keys.setTestState(6, false);
        EXPECT_TRUE(waitFor([] { return demos.load() == 1; }));
    }
    g_sign = nullptr;
}
