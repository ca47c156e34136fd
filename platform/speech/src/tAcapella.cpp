/*
 * Speaks in the language fixed at construction, at 44100 samples a second. init checks once that
 * the voice can speak, and run refuses until that check has passed.
 */
#include "tAcapella.h"

#include "kt/tProcess.h"
#include "speech_synthesis.h"
#include "spoken_output.h"

tAcapella::tAcapella(tLog* log, std::string language) : log_(log), language_(std::move(language)) {}

// An empty text makes synthesize check the language, the rate and eSpeak's start-up without
// producing sound.
bool tAcapella::init() {
    std::vector<int16_t> samples;
    std::string why;
    ready_ = speech::synthesize(language_, "", kSampleRate, 100, 100, samples, &why);
    if (log_) {
        if (ready_) log_->log("snd : acapela voice %s ready (%u Hz)", language_.c_str(), kSampleRate);
        else log_->log("snd : acapela voice %s not available: %s", language_.c_str(), why.c_str());
    }
    return ready_;
}

// A pitch or speed of zero or less means 100 percent; the voice argument is ignored.
bool tAcapella::run(int pitch, int speed, const std::string&, const std::string& text, tAlsaControl* alsa) {
    if (!ready_) return false;
    std::vector<int16_t> samples;
    if (!speech::synthesize(language_, text, kSampleRate, unsigned(pitch > 0 ? pitch : 100),
                            unsigned(speed > 0 ? speed : 100), samples))
        return false;
    return speech::playSamples(samples, alsa);
}
