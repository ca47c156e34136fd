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

struct tSpeechStore {
    webconfig::tTtsSettings tts;
    tAudio audio;
    int baseRevision = 3;
    int applied = 0;
};
tSpeechStore store;

class Speech : public cfgtest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        store = tSpeechStore();
        device.rights = rightConfig;
        device.role = roleReseller;
        device.basic.audioEna = true;
        tstPkGeneralMethods& m = cfgtest::fakeMethods();
        m.audio_getConfig = [](tAudio* a) {
            *a = store.audio;
            return true;
        };
        m.audio_setConfig = [](tAudio* a) {
            store.audio = *a;
            return true;
        };
        m.getHwCfg = [](tHwConfig* h) {
            h->baseRevision = store.baseRevision;
            return true;
        };
        calls_ = cfgtest::fakeCalls();
        calls_.ttsGet = [](webconfig::tTtsSettings* t) {
            *t = store.tts;
            return true;
        };
        calls_.ttsApply = [](const webconfig::tTtsSettings& t) {
            store.tts = t;
            ++store.applied;
        };
        calls_.ttsVoices = [] { return tStringList{"anna", "<b>voice"}; };
    }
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
    store.tts.voiceName = "anna";
    store.tts.soundHw = 0;
    tString s;
    {
        alsa::ScopedCardList cards({{"USB Audio", "hw:1", 1}});
        s = section();
    }
    EXPECT_EQ(s.strAfter("name=\"nuanVoices\"").strBefor("</select>"),
              " size=\"1\"><option selected=\"selected\">anna</option><option>&lt;b&gt;voice</option>");
    EXPECT_EQ(s.strAfter("name=\"cfgSndOutDevice\"").strBefor("</select>"),
              " size=\"1\" id=\"idTtsHw\"><option selected=\"selected\">USB_Audio</option><option>default</option>");
}

TEST_F(Speech, VolumeSliderEndsByBoardRevision) {
    store.baseRevision = 2;
    EXPECT_TRUE(has(section(), "max=\"60\""));
    store.baseRevision = 3;
    EXPECT_TRUE(has(section(), "max=\"100\""));
}

TEST_F(Speech, StoredTextsAreEscaped) {
    store.tts.testText = "\"><script>";
    const tString s = section();
    EXPECT_FALSE(has(s, "\"><script>"));
    EXPECT_FALSE(has(s, "<b>voice"));
}

TEST_F(Speech, VolumeModulo256AndAtMost100) {
    const struct {
        const char* query;
        uint8_t volume;
    } cases[] = {{"cfgTtsVolume=150", 100}, {"cfgTtsVolume=300", 44}, {"cfgTtsVolume=80", 80}, {"", 80}, {"cfgTtsVolume=50", 50}};
    for (const auto& c : cases) EXPECT_EQ(pk_wa_configTtsTest::volumeOf(tWebQuery(c.query), 80), c.volume) << c.query;
    submit("cfgTtsVolume=150");
    EXPECT_EQ(store.audio.volume, 100);
}

TEST_F(Speech, SubmitStoresRestartsAndSaves) {
    submit("cfgTtsPitch=120&cfgTtsText=a%2Bb+c&nuanVoices=anna&cfgTtsEngineType=0&cfgTtsLang=4&cfgTtsTrigger=2");
    EXPECT_EQ(store.tts.pitch, 120);
    EXPECT_EQ(store.tts.speed, 90);  // not sent: kept
    EXPECT_EQ(store.tts.testText, "a b c");
    EXPECT_EQ(store.tts.voiceName, "anna");
    EXPECT_EQ(store.tts.engine, 0);
    EXPECT_EQ(store.tts.lang, 4);
    EXPECT_EQ(store.tts.trigger, 2);
    EXPECT_EQ(store.applied, 1);
    EXPECT_EQ(device.saves, tStringList{"tts test"});
    // out of range keeps
    submit("cfgTtsPitch=70000&cfgTtsEngineType=4&cfgTtsLang=6&cfgTtsTrigger=-1&nuanVoices=anna");
    EXPECT_EQ(store.tts.pitch, 120);
    EXPECT_EQ(store.tts.engine, 0);
    EXPECT_EQ(store.tts.lang, 4);
    EXPECT_EQ(store.tts.trigger, 2);
    // a test text beyond its length is refused whole
    submit("cfgTtsPitch=100&cfgTtsText=" + tString(407, 'x'));
    EXPECT_EQ(store.tts.pitch, 120);
    EXPECT_EQ(device.footer, tStringList{"speech settings not stored: test text longer than 406"});
}

TEST_F(Speech, AVoiceOrSoundOutputTheSignLacksIsRefused) {
    store.tts.voiceName = "anna";
    store.tts.soundHw = 0;
    submit("cfgTtsPitch=99&nuanVoices=..%2F..%2Fetc");
    submit("cfgTtsPitch=99&cfgSndOutDevice=no+such+card");
    EXPECT_EQ(store.tts.pitch, 90);
    EXPECT_EQ(store.tts.voiceName, "anna");
    EXPECT_EQ(store.applied, 0);
    EXPECT_EQ(device.footer, tStringList({"speech settings not stored: voice not installed",
                                          "speech settings not stored: no such sound output"}));
    // No voice at all, or a form without the field, is taken.
    submit("cfgTtsPitch=99");
    EXPECT_EQ(store.tts.voiceName, "anna");
    submit("nuanVoices=");
    EXPECT_EQ(store.tts.voiceName, "");
    EXPECT_EQ(store.tts.pitch, 99);
}

} // namespace
