#pragma once
// What the controller asks of the sound and speech thread: preparing and
// queueing speech jobs, readying the audio output before an update that
// will be spoken, and (re)initialising the speech engine.  The sound thread
// implements it; tests give a recording double.
#include "core/cfg_values.h"
#include "kt/tString.h"

class tSoundJobs {
public:
    virtual ~tSoundJobs() = default;
    // Pre-synthesises text for image (prepare: also ready the output).
    virtual void prepareTtsJob(const tString& text, const tString& image, bool prepare) = 0;
    // Queues text to be spoken; id names the image or pseudo image.
    virtual void addTtsJob(const tString& text, const tString& id) = 0;
    virtual void prepareAudioOutput() = 0;
    virtual void initEngine(tePkTtsEngineType type, tePkTtsLang language, const tString& voice) = 0;
    virtual void pico_setLanguage(tePkTtsLang language) = 0;
    virtual tStringList nuance_getAvailableVoices() = 0;
};
