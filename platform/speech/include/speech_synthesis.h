#pragma once
// The synthesiser behind our speech engine stand-ins: eSpeak NG speaks a
// text in one of the sign's six languages at the rate an engine delivers.
// eSpeak NG keeps its state process-wide, so calls are serialised here.
#include <cstdint>
#include <string>
#include <vector>

namespace speech {

// True for "de-DE", "en-GB", "en-US", "es-ES", "fr-FR" and "it-IT".
bool knownLanguage(const std::string& language);

// Mono 16-bit samples of text spoken in language at sampleRate; pitch and
// speed are percent of the voice's own (100: unchanged).  False (with why)
// when the language is unknown or the synthesiser cannot run.
bool synthesize(const std::string& language, const std::string& text, unsigned sampleRate, unsigned pitchPercent,
                unsigned speedPercent, std::vector<int16_t>& samples, std::string* why = nullptr);

} // namespace speech
