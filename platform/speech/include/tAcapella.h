#pragma once
// Our stand-in for the Acapela engine (libbabile): it speaks at 44100
// samples a second, synthesised by eSpeak NG, and plays on the caller's
// open ALSA output.  Its language is fixed when it is created.
#include <string>

class tAlsaControl;
class tLog;

class tAcapella {
public:
    static constexpr unsigned kSampleRate = 44100;

    // log (not owned) lives as long as this object.
    explicit tAcapella(tLog* log, std::string language = "de-DE");
    // Checks that the voice can speak; false when it cannot.
    bool init();
    // As tPicoTts::run.
    bool run(int pitch, int speed, const std::string& voice, const std::string& text, tAlsaControl* alsa);

private:
    tLog* log_;
    std::string language_;
    bool ready_ = false;
};
