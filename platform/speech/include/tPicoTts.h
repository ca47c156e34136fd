#pragma once
// Our stand-in for the base library's SVOX Pico engine: it speaks at
// 16000 samples a second in the language its lingware files name
// ("de-DE_ta.bin" and "de-DE_sg.bin"), synthesised by eSpeak NG, and plays
// on the caller's open ALSA output.
#include <string>

class tAlsaControl;

class tPicoTts {
public:
    static constexpr unsigned kSampleRate = 16000;

    // The engine's version: the eSpeak NG release that speaks for it.
    static std::string version();

    // Takes the text-analysis and signal-generation files of one language;
    // false when either is unreadable or they name no language of the sign.
    bool init(const std::string& taFile, const std::string& sgFile);
    // Speaks text (pitch and speed in percent) on alsa's open output; the
    // voice text is not used by this engine.  False when not initialised or
    // synthesis or output fail.
    bool run(int pitch, int speed, const std::string& voice, const std::string& text, tAlsaControl* alsa);

private:
    std::string language_;
};
