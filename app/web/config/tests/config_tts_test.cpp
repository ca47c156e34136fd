// The speech section and its action.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "core/tParam.h"
#include "tAlsaControl.h"
#include "web/tWebQuery.h"
#include "webconfig/pk_wa_configTtsTest.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Backs the speech and audio entries this fixture installs. applied counts the ttsApply calls.
struct tSpeechStore {
    webconfig::tTtsSettings tts;
    tAudio audio;
    int baseRevision = 3;
    int applied = 0;
};
// Global because the installed lambdas capture nothing and can reach only globals.
tSpeechStore speechStore;

class Speech : public cfgtest::DeviceTest {
protected:
    // The requester is a reseller with the configuration right and audio on. The shared methods
    // table's audio and hardware entries are replaced with speechStore-backed ones, and getHwCfg
    // now fills only baseRevision.
    void SetUp() override {
        DeviceTest::SetUp();
        speechStore = tSpeechStore();
        device.rights = rightConfig;
        device.role = roleReseller;
        device.basic.audioEna = true;
        tstPkGeneralMethods& m = cfgtest::fakeMethods();
        m.audio_getConfig = [](tAudio* a) {
            *a = speechStore.audio;
            return true;
        };
        m.audio_setConfig = [](tAudio* a) {
            speechStore.audio = *a;
            return true;
        };
        m.getHwCfg = [](tHwConfig* h) {
            h->baseRevision = speechStore.baseRevision;
            return true;
        };
        // A fresh copy of the calls per test, with the speech calls over speechStore. One voice
        // carries markup so that escaping can be checked.
        calls_ = cfgtest::fakeCalls();
        calls_.ttsGet = [](webconfig::tTtsSettings* t) {
            *t = speechStore.tts;
            return true;
        };
        calls_.ttsApply = [](const webconfig::tTtsSettings& t) {
            speechStore.tts = t;
            ++speechStore.applied;
        };
        calls_.ttsVoices = [] { return tStringList{"anna", "<b>voice"}; };
    }
    // Builds a new action or page per call on calls_, so each one sees the current speech store.
    void submit(const tString& q) { pk_wa_configTtsTest(&cfgtest::fakeMethods(), calls_).handleAction(q.c_str()); }
    tString section() { return pk_wp_config(nullptr, &cfgtest::fakeMethods(), calls_).ttsCfg(viewer()); }

    webconfig::tConfigPageCalls calls_;
};

TEST_F(Speech, SectionNeedsAudio) {
    device.basic.audioEna = false;
    EXPECT_TRUE(section().empty());
    device.basic.audioEna = true;
    EXPECT_TRUE(has(section(), "<form action=\"/config/ttsCfg.act\""));
    EXPECT_TRUE(has(content(), "navididAncTTS"));
}

TEST_F(Speech, SectionOffersTheInstalledVoicesAndTheSoundDevices) {
    speechStore.tts.voiceName = "anna";
    speechStore.tts.soundHw = 0;
    tString s;
    {
        alsa::ScopedCardList cards({{"USB Audio", "hw:1", 1}});
        // The section is rendered while the scoped card list exists.
        s = section();
    }
    // The voice markup is escaped and the stored voice is selected. The card "USB Audio" is listed
    // as USB_Audio and selected for soundHw 0, followed by default.
    EXPECT_EQ(s.strAfter("name=\"nuanVoices\"").strBefor("</select>"),
              " size=\"1\"><option selected=\"selected\">anna</option><option>&lt;b&gt;voice</option>");
    EXPECT_EQ(s.strAfter("name=\"cfgSndOutDevice\"").strBefor("</select>"),
              " size=\"1\" id=\"idTtsHw\"><option selected=\"selected\">USB_Audio</option><option>default</option>");
}

TEST_F(Speech, VolumeSliderEndsByBoardRevision) {
    speechStore.baseRevision = 2;
    // Revision 2 caps the slider at 60; revision 3 allows 100.
    EXPECT_TRUE(has(section(), "max=\"60\""));
    speechStore.baseRevision = 3;
    EXPECT_TRUE(has(section(), "max=\"100\""));
}

TEST_F(Speech, StoredTextsAreEscaped) {
    speechStore.tts.testText = "\"><script>";
    const tString s = section();
    EXPECT_FALSE(has(s, "\"><script>"));
    EXPECT_FALSE(has(s, "<b>voice"));
}

TEST_F(Speech, VolumeModulo256AndAtMost100) {
    const struct {
        const char* query;
        uint8_t volume;
    } cases[] = {{"cfgTtsVolume=150", 100}, {"cfgTtsVolume=300", 44}, {"cfgTtsVolume=80", 80}, {"", 80}, {"cfgTtsVolume=50", 50}};
    // volumeOf reduces the value modulo 256 and then caps it at 100. So 300 gives 44, 150 gives
    // 100, and an absent field returns the passed default 80.
    for (const auto& c : cases) EXPECT_EQ(pk_wa_configTtsTest::volumeOf(tWebQuery(c.query), 80), c.volume) << c.query;
    submit("cfgTtsVolume=150");
    EXPECT_EQ(speechStore.audio.volume, 100);
}

TEST_F(Speech, SubmitStoresRestartsAndSaves) {
    // Every field sent is within range and stored; the action applies once and saves once.
    submit("cfgTtsPitch=120&cfgTtsText=a%2Bb+c&nuanVoices=anna&cfgTtsEngineType=0&cfgTtsLang=4&cfgTtsTrigger=2");
    EXPECT_EQ(speechStore.tts.pitch, 120);
    EXPECT_EQ(speechStore.tts.speed, 90);  // not sent: kept
    EXPECT_EQ(speechStore.tts.testText, "a b c");
    EXPECT_EQ(speechStore.tts.voiceName, "anna");
    EXPECT_EQ(speechStore.tts.engine, 0);
    EXPECT_EQ(speechStore.tts.lang, 4);
    EXPECT_EQ(speechStore.tts.trigger, 2);
    EXPECT_EQ(speechStore.applied, 1);
    EXPECT_EQ(device.saves, tStringList{"tts test"});
    // out of range keeps
    submit("cfgTtsPitch=70000&cfgTtsEngineType=4&cfgTtsLang=6&cfgTtsTrigger=-1&nuanVoices=anna");
    EXPECT_EQ(speechStore.tts.pitch, 120);
    EXPECT_EQ(speechStore.tts.engine, 0);
    EXPECT_EQ(speechStore.tts.lang, 4);
    EXPECT_EQ(speechStore.tts.trigger, 2);
    // a test text beyond its length is refused whole
    submit("cfgTtsPitch=100&cfgTtsText=" + tString(407, 'x'));
    EXPECT_EQ(speechStore.tts.pitch, 120);
    EXPECT_EQ(device.footer, tStringList{"speech settings not stored: test text longer than 406"});
}

TEST_F(Speech, AVoiceOrSoundOutputTheSignLacksIsRefused) {
    speechStore.tts.voiceName = "anna";
    speechStore.tts.soundHw = 0;
    // A path-like voice is not in the installed list, and the unknown card is not a sound output.
    // Each post adds one footer message, and neither applies.
    submit("cfgTtsPitch=99&nuanVoices=..%2F..%2Fetc");
    submit("cfgTtsPitch=99&cfgSndOutDevice=no+such+card");
    EXPECT_EQ(speechStore.tts.pitch, 90);
    EXPECT_EQ(speechStore.tts.voiceName, "anna");
    EXPECT_EQ(speechStore.applied, 0);
    EXPECT_EQ(device.footer, tStringList({"speech settings not stored: voice not installed",
                                          "speech settings not stored: no such sound output"}));
    // No voice at all, or a form without the field, is taken.
    submit("cfgTtsPitch=99");
    EXPECT_EQ(speechStore.tts.voiceName, "anna");
    // The earlier pitch-only post was stored, which is why pitch reads 99. An empty nuanVoices
    // clears the voice name.
    submit("nuanVoices=");
    EXPECT_EQ(speechStore.tts.voiceName, "");
    EXPECT_EQ(speechStore.tts.pitch, 99);
}

} // namespace
