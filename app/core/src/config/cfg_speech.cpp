// Speech output and the sound device.
#include "config/cfg_section.h"

namespace {

// Rows are read and written in this order, and rows naming the same element become attributes of
// one element. Volume is clamped after narrowing: 300 keeps its low byte 44, while 200 becomes
// 100.
const tCfgAttr kSpeech[] = {
    CFG_ROW("tts_general", "engineType", ttsEngine, PK_TTS_NUANCE),
    CFG_ROW("tts", "pitch", ttsPitch, 90),
    CFG_ROW("tts", "speed", ttsSpeed, 90),
    CFG_TEXT("tts", "testText", ttsTestText, "", true),
    CFG_ROW("tts", "sndHw", ttsSndHw, 0),
    // The lower 8 bits, at most 100 percent.
    tCfgAttr{"tts", "volume", tCfgType::U8, CFG_REF(audio.volume), 80, "", true, 0, 100},
    CFG_ROW("tts", "lang", ttsLang, PK_TTS_LANG_GERMAN),
    CFG_ROW("tts", "trigger", ttsTrigger, TTS_TRIGGER_NONE),
    CFG_TEXT("tts_nuance/german", "voiceName", ttsVoiceName, "", false),
    CFG_TEXT("sound", "defaultDevice", soundDefaultDevice, "", true),
    tCfgAttr{"tafo", nullptr, tCfgType::Text, nullptr},
};

} // namespace

// Has no reader or writer of its own, so the table alone handles the section, at read step 10.
extern const tCfgSection cfgSectionSpeech = {"speech", 10, kSpeech, sizeof kSpeech / sizeof kSpeech[0], nullptr, nullptr};
