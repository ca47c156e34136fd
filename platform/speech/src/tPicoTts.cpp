/*
 * Takes its language from the lingware file names that init is given, and run speaks in that
 * language at 16000 samples a second. A failed init leaves the language empty, and run then
 * refuses.
 */
#include "tPicoTts.h"

#include <espeak-ng/speak_lib.h>

#include <cstdio>

#include "speech_synthesis.h"
#include "spoken_output.h"

namespace {

// Only checks that the file opens for reading; its contents are not looked at.
bool readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// "…/de-DE_ta.bin" -> "de-DE".
std::string languageOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name without '_' is kept whole, for example "en-GB.bin", which then matches no known
    // language and fails init.
    return name.substr(0, name.find('_'));
}

} // namespace

std::string tPicoTts::version() {
    // "?" stands in the text when eSpeak reports no release.
    const char* release = espeak_Info(nullptr);
    return std::string("eSpeak NG ") + (release ? release : "?");
}

bool tPicoTts::init(const std::string& taFile, const std::string& sgFile) {
    // Cleared first, so a failed init leaves the engine unusable even after an earlier success.
    language_.clear();
    if (!readable(taFile) || !readable(sgFile)) return false;
    const std::string language = languageOf(taFile);
    if (language != languageOf(sgFile) || !speech::knownLanguage(language)) return false;
    language_ = language;
    return true;
}

bool tPicoTts::run(int pitch, int speed, const std::string&, const std::string& text, tAlsaControl* alsa) {
    if (language_.empty()) return false;
    std::vector<int16_t> samples;
    if (!speech::synthesize(language_, text, kSampleRate, unsigned(pitch > 0 ? pitch : 100),
                            unsigned(speed > 0 ? speed : 100), samples))
        return false;
    return speech::playSamples(samples, alsa);
}
