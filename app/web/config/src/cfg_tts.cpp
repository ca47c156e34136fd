// The speech section: the engines' settings, sound output, trigger, volume
// and a test sentence, sent to "/config/ttsCfg.act"; its test button speaks
// the sentence at once through the JSON command "playTts" without saving.
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "webconfig/pk_wa_configTtsTest.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_dropDownChoices.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

namespace {

// The script reads its values through the element ids idTtsText, idTtsVolume, idTtsPitch,
// idTtsSpeed and idTtsHw. These must match the ids given to the inputs and to sound.id in ttsCfg,
// or the test sends empty or NaN values. The values go through comm_action and not through the
// form, so the form is not submitted.
const char* const kTtsScript =
    "<script type=\"text/javascript\">\r\n"
    "function playTts() {\r\n"
    "  var text = document.getElementById('idTtsText').value;\r\n"
    "  var vol = Number(document.getElementById('idTtsVolume').value);\r\n"
    "  var pitch = Number(document.getElementById('idTtsPitch').value);\r\n"
    "  var speed = Number(document.getElementById('idTtsSpeed').value);\r\n"
    "  console.log('play tts text: ' + text);\r\n"
    "  comm_action('playTts', {tts: text, vol: vol, pitch: pitch, speed: speed,\r\n"
    "                          hw: document.getElementById('idTtsHw').value}, null);\r\n"
    "}\r\n"
    "</script>\r\n";

// A labelled two-cell row: the phrase followed by a colon, then the given control.
tString row(tePkLangPhrase phrase, const tString& content) { return H::tr(H::td(pk_lang::get(phrase) + ":") + H::td(content)); }

// A heading row whose cell spans both columns.
tString heading(tePkLangPhrase phrase) { return H::tr(H::th(pk_lang::get(phrase), 2)); }

} // namespace

// Returns nothing when audio is disabled. Each of the three settings sources falls back to its
// default when its getter is missing or reports failure, so the form always renders.
tString pk_wp_config::ttsCfg(const tCfgViewer& viewer) const {
    if (!viewer.basic.audioEna) return tString();
    webconfig::tTtsSettings tts;
    if (!calls_.ttsGet || !calls_.ttsGet(&tts)) tts = webconfig::tTtsSettings();
    tAudio audio;
    if (!methods_->audio_getConfig || !methods_->audio_getConfig(&audio)) audio = tAudio();
    tHwConfig hw;
    if (!methods_->getHwCfg || !methods_->getHwCfg(&hw)) hw = tHwConfig();
    // The volume slider's upper end depends on the hardware revision. For example, baseRevision 3
    // allows 1 to 100, while revision 2 or a default hw allows 1 to 60.
    const int maxVolume = hw.baseRevision > 2 ? 100 : 60;

    pk_web_htmlDropDown_soundOutputDevice sound(int(tts.soundHw));
    sound.id = "idTtsHw";
    pk_web_htmlDropDown_ttsLang lang(tts.lang);
    pk_web_htmlDropDown_ttsTrigger trigger(tts.trigger);
    pk_web_htmlDropDown_ttsEngineType engine(tts.engine);
    // With no ttsVoices callback the voice list is empty. The stored voice is preselected by its
    // name.
    pk_web_htmlDropDown voices("nuanVoices", calls_.ttsVoices ? calls_.ttsVoices() : tStringList(), tts.voiceName, 1);

    tString rows = heading(534);
    rows += row(123, H::inputTextInt("cfgTtsPitch", tts.pitch, 3, 0, false, "idTtsPitch"));
    rows += row(165, H::inputTextInt("cfgTtsSpeed", tts.speed, 3, 0, false, "idTtsSpeed"));
    rows += row(70, lang.pk_web_htmlHelper(true));
    rows += heading(536);
    rows += row(539, voices.pk_web_htmlHelper(true));
    rows += heading(537);
    rows += row(540, engine.pk_web_htmlHelper(true));
    rows += row(163, sound.pk_web_htmlHelper(true));
    rows += row(529, trigger.pk_web_htmlHelper(true));
    rows += row(164, H::inputRange("cfgTtsVolume", audio.volume, 1, maxVolume, 1, "idTtsVolume"));
    // The test text field is 30 characters wide and limited to pk_wa_configTtsTest::kMaxTestText
    // characters. The button next to it has type "button", so clicking it calls playTts instead of
    // submitting the form.
    rows += row(538, H::inputText("cfgTtsText", tts.testText, 30, int(pk_wa_configTtsTest::kMaxTestText), false,
                                  "idTtsText") +
                         "<button type=\"button\" onclick=\"playTts();\">test</button>");
    rows += H::tr(H::td(H::submitDefault(), 2));
    // The form's action is taken from pk_wa_configTtsTest::kPath and is sent as GET. The script is
    // appended after the form.
    return section("idAncTTS", 189,
                   "<form action=\"" + tString(pk_wa_configTtsTest::kPath) +
                       "\" accept-charset=\"UTF-8\" method=\"GET\">" + H::table(rows) + "</form>" + kTtsScript);
}
