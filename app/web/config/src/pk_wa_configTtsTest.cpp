/*
 * Applies the text-to-speech test form and the audio volume. apply validates the speech fields
 * into a copy and returns refusal text, in which case nothing is stored. handleAction reads the
 * current settings, resolves the selected sound output to an index, and, on success, writes the
 * volume only if it changed before it applies and saves the speech settings.
 */
#include "webconfig/pk_wa_configTtsTest.h"

#include <algorithm>

#include "core/device_events.h"
#include "core/tParam.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web_dropDownLists.h"

namespace {

// The field's value when the form sent a number in min ... max.
bool ttsField(const tWebQuery& form, const char* key, int min, int max, int& value) {
    // The default min - 1 lies just outside the range, so a value that falls back to it is
    // refused.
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

// A missing field keeps current. A non-number uses 80. The value is cut to 8 bits before it is
// clamped to 100, so 150 gives 100.
uint8_t pk_wa_configTtsTest::volumeOf(const tWebQuery& form, uint8_t current) {
    if (!form.valuePresent("cfgTtsVolume")) return current;
    const uint8_t v = static_cast<uint8_t>(form.valueIntDef("cfgTtsVolume", 80));
    if (v == current) return current;
    return v > 100 ? 100 : v;
}

// Fields that are absent or out of range keep their values. The first refused field returns its
// text and leaves tts unchanged.
tString pk_wa_configTtsTest::apply(const tWebQuery& form, int soundIndex, const tStringList& voices,
                                   webconfig::tTtsSettings& tts) {
    webconfig::tTtsSettings t = tts;
    int v = 0;
    if (ttsField(form, "cfgTtsPitch", 0, UINT16_MAX, v)) t.pitch = uint16_t(v);
    if (ttsField(form, "cfgTtsSpeed", 0, UINT16_MAX, v)) t.speed = uint16_t(v);
    if (form.valuePresent("cfgTtsText")) {
        t.testText = form.value("cfgTtsText");
        // The length is checked before '+' is turned into a space. Every '+' in the test text
        // becomes a space.
        if (t.testText.size() > kMaxTestText) return "test text longer than " + tString::fromUInt(kMaxTestText);
        for (char& c : t.testText)
            if (c == '+') c = ' ';
    }
    if (form.valuePresent("nuanVoices")) {
        t.voiceName = form.value("nuanVoices");
        // An empty voice name is accepted without the installed-voices check.
        if (!t.voiceName.empty() && std::find(voices.begin(), voices.end(), t.voiceName) == voices.end())
            return "voice not installed";
    }
    if (ttsField(form, "cfgTtsEngineType", PK_TTS_PICO, PK_TTS_ARISTECH, v)) t.engine = v;
    if (form.valuePresent("cfgSndOutDevice")) {
        // soundIndex is negative when the submitted device is not an option of the drop-down list.
        if (soundIndex < 0) return "no such sound output";
        t.soundHw = unsigned(soundIndex);
    }
    if (ttsField(form, "cfgTtsLang", 0, 5, v)) t.lang = v;
    if (ttsField(form, "cfgTtsTrigger", TTS_TRIGGER_NONE, TTS_TRIGGER_KEY_STROKE, v)) t.trigger = v;
    tts = t;
    return tString();
}

void pk_wa_configTtsTest::handleAction(const char* query) {
    tstPkGeneralMethods& m = *methods_;
    if (!query || !calls_.ttsGet || !calls_.ttsApply) return;
    const tWebQuery form(query);
    webconfig::tTtsSettings tts;
    // A failed read ends the request without storing anything.
    if (!calls_.ttsGet(&tts)) return;
    const int soundIndex = form.valuePresent("cfgSndOutDevice")
                               ? pk_web_htmlDropDown_soundOutputDevice(-1).indexOfSelectedOption(form.value("cfgSndOutDevice"))
                               : -1;
    const tString refusal = apply(form, soundIndex, calls_.ttsVoices ? calls_.ttsVoices() : tStringList(), tts);
    if (!refusal.empty()) {
        if (m.addDeviceEvent) m.addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {"speech settings not stored: " + refusal});
        return;
    }
    tAudio audio;
    if (m.audio_getConfig && m.audio_setConfig && m.audio_getConfig(&audio)) {
        const uint8_t volume = volumeOf(form, audio.volume);
        // The audio config is written only when the volume differs from the stored one.
        if (volume != audio.volume) {
            audio.volume = volume;
            m.audio_setConfig(&audio);
        }
    }
    calls_.ttsApply(tts);
    if (m.saveConfig) m.saveConfig("tts test");
}
