// The job queue and the thread that plays it.
#include "sound/pk_sound.h"

#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "kt/tFile.h"
#include "sound/tNuance.h"
#include "tAcapella.h"
#include "tAlsaControl.h"
#include "tPicoTts.h"

namespace {

// A job's settings until the controller's speech settings fill them.
constexpr uint16_t kDefaultPitch = 80;
// Kept by a job when parameters_ is null.
constexpr uint16_t kDefaultSpeed = 100;
constexpr uint8_t kDefaultVolume = 67;
// The play script gets this long before the outputs are released anyway.
constexpr int kPlayScriptMs = 120000;

// The owner pointer is ignored; every line goes to the program log.
void toProgramLog(void*, const char* line) { dfi_ovra_log("%s", line); }

} // namespace

// A work directory without a trailing slash gets one ("w" becomes "w/"), so lingware, temp/ and
// bin/ are appended directly.
pk_sound::pk_sound(tstPkGeneralMethods* methods, const tString& workDirectory, ParameterCallback parameters)
    : tLog(nullptr, toProgramLog),
      tThread(false, "sound"),
      methods_(methods),
      alsa_(std::make_unique<tAlsaControl>([this](const std::string& text) { log("snd : alsa: %s", text.c_str()); })),
      workDirectory_(workDirectory.endsWith("/") ? workDirectory : tString(workDirectory + "/")),
      parameters_(parameters) {
    lingwareDirectory_ = workDirectory_ + "lingware";
    tempDirectory_ = workDirectory_ + "temp/";
    tFileInfo::makeDirectories(tempDirectory_.c_str());
    // Wave files of an earlier run, finished or cut short, speak old texts.
    if (methods_->removeFiles) {
        methods_->removeFiles(tempDirectory_, "*.wav");
        methods_->removeFiles(tempDirectory_, "*.wav~");
    }
    // The thread starts last, after the directories and members it uses are set.
    start();
    log("snd : ready");
}

pk_sound::~pk_sound() {
    // The thread is stopped before the engines are cleared under engineLock_, so no play still
    // uses them.
    stopAndWaitForExit(450);
    std::lock_guard<std::mutex> l(engineLock_);
    clear();
}

// The controller is asked for settings even for an empty text, which is then dropped.
void pk_sound::addTtsJob(const tString& text, const tString& image) {
    Job job;
    job.pitch = kDefaultPitch;
    job.speed = kDefaultSpeed;
    job.volume = kDefaultVolume;
    if (parameters_) parameters_(&job.pitch, &job.speed, &job.volume, &job.device);
    job.text = text;
    job.image = image;
    if (text.empty()) return;
    tLockGuard guard(jobLock_, "addTtsJob");
    // A text already playing or queued is refused even if its image differs.
    if (playing_.text == text) return;
    const bool queued =
        std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.text == text; });
    if (queued) {
        log("snd : don't add job twice");
        return;
    }
    jobs_.push_back(std::move(job));
}

// Jobs run first in, first out. The taken job becomes playing_ under the same lock, so addTtsJob
// sees it as busy from this point.
bool pk_sound::takeJob(Job& job) {
    tLockGuard guard(jobLock_, "getUnhandledPlayJob");
    if (jobs_.empty()) return false;
    playing_ = jobs_.front();
    jobs_.erase(jobs_.begin());
    job = playing_;
    return true;
}

int pk_sound::loop() {
    if (!stayIdle(150)) return 0;
    // At most once a second the backlog is counted under the lock and logged outside it.
    if (tim_secondChanged(lastSecond_)) {
        size_t waiting = 0;
        {
            tLockGuard guard(jobLock_, "loop");
            waiting = jobs_.size();
        }
        if (waiting) log("snd : %u unhandled tts jobs", unsigned(waiting));
    }
    Job job;
    if (!takeJob(job)) return 1;
    play(job);
    // Clearing playing_ after play lets the same text be queued again.
    tLockGuard guard(jobLock_, "loop");
    playing_ = Job();
    return 1;
}

void pk_sound::play(const Job& job) {
    log("snd : play tts job: %s (device: %s)", job.text.c_str(), job.device.c_str());
    // The engine is read once, so a concurrent initEngine cannot mix engines within one job.
    const int engine = engine_.load();
    unsigned volume = job.volume;
    // For Aristech, a volume of 30 becomes 50, and 60 or more becomes 100.
    if (engine == PK_TTS_ARISTECH) volume = std::min(100u, volume * 100u / 60u);
    const uint32_t factor =
        methods_->getVolumeMultiplierForDevice ? methods_->getVolumeMultiplierForDevice(job.device) : 100;
    if (factor != 100) {
        // With volume 80 and factor 150 the result is capped at 100; with volume 50 and factor 80
        // it is 40.
        const unsigned adapted = unsigned(std::min<uint64_t>(100, uint64_t(volume) * factor / 100));
        log("snd : adapt device volume from %u to %d", volume, int(adapted));
        volume = adapted;
    }
    switch (engine) {
    case PK_TTS_PICO: alsa_->setSampleRate(tPicoTts::kSampleRate); break;
    case PK_TTS_ACAPELLA: alsa_->setSampleRate(tAcapella::kSampleRate); break;
    case PK_TTS_NUANCE: alsa_->setSampleRate(22050); break;
    case PK_TTS_ARISTECH: break;
    default: log("snd : invalid tts engine selection"); break;
    }
    setVolume(uint8_t(volume), job.device, true);
    // The amplifier, GPIO hold and high power are set up in this order before speaking, then
    // undone in reverse.
    waitAmplifierReady();
    if (methods_->gpioHold) methods_->gpioHold(true);
    enterHighPower();
    // The script path does not take engineLock_.
    if (engine == PK_TTS_ARISTECH) playScript(job, uint8_t(volume));
    else runEngine(job);
    leaveHighPower();
    if (methods_->gpioHold) methods_->gpioHold(false);
    disableAmplifier();
}

void pk_sound::runEngine(const Job& job) {
    // Held for the whole utterance, so initEngine cannot replace or delete the engine mid-speech.
    std::lock_guard<std::mutex> l(engineLock_);
    const bool tellPlaying = methods_->audio_play != nullptr;
    if (pico_ || acapela_) {
        unsigned bufferBytes = 0;
        // A failure to open is only logged, and the engine still runs.
        if (!alsa_->initPcmOutputWithName(job.device, &bufferBytes))
            log("snd : can't open sound output %s", job.device.c_str());
        if (tellPlaying) methods_->audio_play(true);
        const bool spoken = pico_ ? pico_->run(job.pitch, job.speed, "", job.text, alsa_.get())
                                  : acapela_->run(job.pitch, job.speed, "", job.text, alsa_.get());
        if (tellPlaying) methods_->audio_play(false);
        if (!spoken) log("snd : tts output failed");
        // Released whatever the outcome.
        alsa_->releaseResource();
    } else if (nuance_) {
        const bool live = nuanceLive();
        tString file = tempDirectory_ + getFileName(job.image) + ".wav";
        if (!live) {
            // A file prepared ahead of time for this very text is preferred.
            const tString prepared = preparedFileFor(job.text);
            if (!prepared.empty()) {
                file = prepared;
            } else if (tFileInfo::exists(file.c_str())) {
                // The image's plain file holds the speech of whatever text
                // it had last; this text is synthesised afresh.
                tFile::removeFile(file.c_str());
            }
        }
        if (tellPlaying) methods_->audio_play(true);
        const int rc = nuance_->play(file, job.text, job.device, live);
        if (tellPlaying) methods_->audio_play(false);
        if (rc != 0) log("snd : tts output failed (%s)", nuance_->getError(rc).c_str());
    } else {
        log("snd : system not initialized");
    }
}

void pk_sound::playScript(const Job& job, uint8_t volume) {
    const tString name = getFileName(job.image);
    log("snd : play pre converted audio file for image %s", name.c_str());
    // The script gets the image's file name and the volume, and is given kPlayScriptMs to finish.
    const kt::CommandResult result =
        kt::commandRunner().run({scriptPath("aritts_play.sh"), name, std::to_string(volume)}, kPlayScriptMs);
    if (result.status != 0) log("snd : aritts play failed (%d)", result.status);
}

// workDirectory_ always ends with "/", so the result is "<work>/bin/<name>".
tString pk_sound::scriptPath(const char* name) const { return workDirectory_ + "bin/" + name; }
