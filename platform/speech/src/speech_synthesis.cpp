/*
 * Maps the sign's six language tags onto eSpeak NG voice names and turns text into 16-bit samples
 * at a caller's rate. All eSpeak work runs under one mutex, because the voice, the parameters and
 * the callback target are process-wide. eSpeak is started on the first call only; its output rate
 * is kept in nativeRate, and -1 there makes every later call fail without trying to start it
 * again. The collect callback gathers samples at eSpeak's own rate, and resample interpolates them
 * to the rate that was asked for.
 */
#include "speech_synthesis.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <mutex>

namespace speech {
namespace {

// Pairs a language tag of the sign with the eSpeak NG voice name that speaks it.
struct Language {
    const char* name;
    const char* espeak;
};
// knownLanguage and synthesize accept exactly these six tags, compared case-sensitively.
constexpr Language kLanguages[] = {{"de-DE", "de"},    {"en-GB", "en-gb"}, {"en-US", "en-us"},
                                   {"es-ES", "es"},    {"fr-FR", "fr"},    {"it-IT", "it"}};

// Held for every eSpeak call and every access to nativeRate.
std::mutex engineLock;
int nativeRate = 0;  // eSpeak's own rate once initialised, -1 when it failed

const char* espeakName(const std::string& language) {
    for (const Language& l : kLanguages)
        if (language == l.name) return l.espeak;
    return nullptr;
}

// eSpeak calls this with each block of samples it makes; the user data given to espeak_Synth
// arrives as events->user_data and points at the vector being filled. Returning 0 lets synthesis
// go on.
int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;
}

// Linear interpolation: output sample i sits at input position i*from/to. From 22050 to 44100, 100
// input samples give 200; i=3 sits at 1.5, so it is the mean of in[1] and in[2]. The last input
// sample repeats past the end, and the 64-bit product keeps size*to from overflowing.
std::vector<int16_t> resample(const std::vector<int16_t>& in, unsigned from, unsigned to) {
    if (from == to || in.empty()) return in;
    const size_t count = size_t(uint64_t(in.size()) * to / from);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double at = double(i) * from / to;
        const size_t k = size_t(at);
        const double f = at - double(k);
        const int a = in[std::min(k, in.size() - 1)];
        const int b = in[std::min(k + 1, in.size() - 1)];
        out[i] = int16_t(a + (b - a) * f);
    }
    return out;
}

} // namespace

bool knownLanguage(const std::string& language) { return espeakName(language) != nullptr; }

bool synthesize(const std::string& language, const std::string& text, unsigned sampleRate, unsigned pitchPercent,
                unsigned speedPercent, std::vector<int16_t>& samples, std::string* why) {
    // Cleared first, so every failing return leaves samples empty.
    samples.clear();
    const char* voice = espeakName(language);
    if (!voice) {
        if (why) *why = "unknown language " + language;
        return false;
    }
    if (sampleRate < 8000 || sampleRate > 48000) {
        if (why) *why = "unsupported sample rate";
        return false;
    }
    std::lock_guard<std::mutex> l(engineLock);
    if (nativeRate == 0) {
        // espeakINITIALIZE_DONT_EXIT makes eSpeak report missing data as an error instead of
        // ending the process.
        nativeRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (nativeRate <= 0) nativeRate = -1;
        else espeak_SetSynthCallback(collect);
    }
    if (nativeRate < 0) {
        if (why) *why = "eSpeak NG could not start (voice data missing?)";
        return false;
    }
    espeak_VOICE wanted{};
    wanted.languages = voice;
    if (espeak_SetVoiceByProperties(&wanted) != EE_OK) {
        if (why) *why = std::string("no eSpeak NG voice for ") + voice;
        return false;
    }
    // eSpeak's own scales: 175 words a minute and pitch 50 are its normal.
    espeak_SetParameter(espeakRATE, int(std::clamp(175u * speedPercent / 100u, 80u, 450u)), 0);
    // Speed 150 percent gives rate 262 words a minute; pitch 300 percent gives 150, clamped to
    // 100.
    espeak_SetParameter(espeakPITCH, int(std::clamp(50u * pitchPercent / 100u, 0u, 100u)), 0);
    std::vector<int16_t> native;
    // In synchronous mode this returns only when the whole text is synthesised, with collect
    // called on this thread; the length includes the terminating zero.
    const espeak_ERROR rc = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                         espeakCHARS_AUTO, nullptr, &native);
    if (rc != EE_OK) {
        if (why) *why = "eSpeak NG synthesis failed";
        return false;
    }
    // Equal rates or empty output, as with an empty text, come back unchanged.
    samples = resample(native, unsigned(nativeRate), sampleRate);
    return true;
}

} // namespace speech
