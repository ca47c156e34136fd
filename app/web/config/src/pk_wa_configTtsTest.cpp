#include "webconfig/pk_wa_configTtsTest.h"

#include "core/device_events.h"
#include "core/tParam.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_dropDownLists.h"

namespace {

// The field's value when the form sent a number in min ... max.
bool field(const tWebQuery& form, const char* key, int min, int max, int& value) {
    if (!form.valuePresent(key)) return false;
    const int v = form.valueIntDef(key, min - 1);
    if (v < min || v > max) return false;
    value = v;
    return true;
}

} // namespace

bool pk_wa_configTtsTest::isAllowed(mg_connection* conn) {
    return methods_->user_hasRight && methods_->user_hasRight(mg_session_getUserId(conn), rightConfig);
}

uint8_t pk_wa_configTtsTest::volumeOf(const tWebQuery& form, uint8_t current) {
    if (!form.valuePresent("cfgTtsVolume")) return current;
    const uint8_t v = static_cast<uint8_t>(form.valueIntDef("cfgTtsVolume", 80));
    if (v == current) return current;
    return v > 100 ? 100 : v;
}

bool pk_wa_configTtsTest::apply(const tWebQuery& form, int soundIndex, webconfig::tTtsSettings& tts) {
    webconfig::tTtsSettings t = tts;
    int v = 0;
    if (field(form, "cfgTtsPitch", 0, UINT16_MAX, v)) t.pitch = uint16_t(v);
    if (field(form, "cfgTtsSpeed", 0, UINT16_MAX, v)) t.speed = uint16_t(v);
    if (form.valuePresent("cfgTtsText")) {
        t.testText = form.value("cfgTtsText");
        if (t.testText.size() > kMaxTestText) return false;
        for (char& c : t.testText)
            if (c == '+') c = ' ';
    }
    t.voiceName = form.value("nuanVoices");
    if (field(form, "cfgTtsEngineType", PK_TTS_PICO, PK_TTS_ARISTECH, v)) t.engine = v;
    if (form.valuePresent("cfgSndOutDevice")) t.soundHw = soundIndex < 0 ? 0u : unsigned(soundIndex);
    if (field(form, "cfgTtsLang", 0, 5, v)) t.lang = v;
    if (field(form, "cfgTtsTrigger", TTS_TRIGGER_NONE, TTS_TRIGGER_KEY_STROKE, v)) t.trigger = v;
    tts = t;
    return true;
}

void pk_wa_configTtsTest::handleAction(const char* query) {
    tstPkGeneralMethods& m = *methods_;
    if (!query || !calls_.ttsGet || !calls_.ttsApply) return;
    const tWebQuery form(query);
    webconfig::tTtsSettings tts;
    if (!calls_.ttsGet(&tts)) return;
    const int soundIndex = form.valuePresent("cfgSndOutDevice")
                               ? pk_web_htmlDropDown_soundOutputDevice(-1).indexOfSelectedOption(form.value("cfgSndOutDevice"))
                               : -1;
    if (!apply(form, soundIndex, tts)) {
        if (m.addDeviceEvent)
            m.addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE,
                             {"speech settings not stored: test text longer than " + tString::fromUInt(kMaxTestText)});
        return;
    }
    tAudio audio;
    if (m.audio_getConfig && m.audio_setConfig && m.audio_getConfig(&audio)) {
        const uint8_t volume = volumeOf(form, audio.volume);
        if (volume != audio.volume) {
            audio.volume = volume;
            m.audio_setConfig(&audio);
        }
    }
    calls_.ttsApply(tts);
    if (m.saveConfig) m.saveConfig("tts test");
}
