#pragma once
// The sound thread: it owns the chosen speech engine, queues speech jobs
// (one per text), plays them one after another on the thread "sound",
// synthesises the speech of images ahead of time into wave files and
// drives the audio amplifier of boards with PWM audio.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/sound_jobs.h"
#include "kt/tCriticalSection.h"
#include "kt/tProcess.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

class tAcapella;
class tAlsaControl;
class tNuance;
class tPicoTts;
struct tstPkGeneralMethods;

class pk_sound : public tSoundJobs, public tLog, public tThread {
public:
    // The controller's answer for the speech settings (each filled when
    // not null).
    using ParameterCallback = void (*)(uint16_t* pitch, uint16_t* speed, uint8_t* volume, tString* device);

    // methods (not owned) outlives this object.  Deletes the wave files
    // left in the temporary directory and starts the thread.
    pk_sound(tstPkGeneralMethods* methods, const tString& workDirectory, ParameterCallback parameters);
    ~pk_sound() override;

    void prepareTtsJob(const tString& text, const tString& image, bool wait) override;
    void addTtsJob(const tString& text, const tString& image) override;
    void prepareAudioOutput() override;
    void initEngine(tePkTtsEngineType type, tePkTtsLang language, const tString& voice) override;
    void pico_setLanguage(tePkTtsLang language) override;
    tStringList nuance_getAvailableVoices() override;

    // Master volume of the device's cards; with openDevice the device is
    // opened once first (some cards show their mixer only then).
    void setVolume(uint8_t volume, const tString& device, bool openDevice);

protected:
    int loop() override;

private:
    struct Job {
        tString text;
        uint16_t pitch = 0;
        uint16_t speed = 0;
        uint8_t volume = 0;
        tString device;
        tString image;
    };
    struct PreparedFile {
        tString text;
        tString file;
    };

    bool takeJob(Job& job);
    void play(const Job& job);
    void runEngine(const Job& job);
    void playScript(const Job& job, uint8_t volume);
    bool loadPicoLanguage(tePkTtsLang language);
    void clear();
    tString nuanceDirectory() const;
    tString scriptPath(const char* name) const;

    // Wave files of images.
    tString getFileName(const tString& image) const;
    tString getNuanceFileName(const tString& image, bool numbered);
    tString preparedFileFor(const tString& text);
    void keepPreparedFile(const tString& text, const tString& file);

    // The amplifier of PWM audio.
    bool pwmAudio();
    void enableAmplifier();
    void waitAmplifierReady();
    void disableAmplifier();

    void enterHighPower();
    void leaveHighPower();
    bool nuanceLive() const;

    tstPkGeneralMethods* methods_;  // not owned, see constructor
    std::unique_ptr<tAlsaControl> alsa_;
    uint8_t lastSecond_ = 0;
    tString lingwareDirectory_;
    tString tempDirectory_;
    tString workDirectory_;
    ParameterCallback parameters_;

    tCriticalSection jobLock_{"_sj"};
    std::vector<Job> jobs_;
    Job playing_;  // under jobLock_

    std::mutex preparedLock_;
    std::vector<PreparedFile> prepared_;

    std::mutex amplifierLock_;
    tTimeout amplifierTimer_{tTimeout::MILLISECONDS};

    // The engine objects (at most one exists) and the engine type: changed
    // by initEngine while the thread may play, so both take this lock.
    std::mutex engineLock_;
    std::unique_ptr<tPicoTts> pico_;
    std::unique_ptr<tAcapella> acapela_;
    std::unique_ptr<tNuance> nuance_;
    std::atomic<int> engine_{PK_TTS_NUANCE};

    static uint16_t su16Idx;
};
