/*
 * Drives pk_sound end to end against a fake controller that records everything. Controller
 * replaces the command runner, and the free functions wired into the callback table and the
 * parameters callback log each call as a string in Controller::calls. Jobs run on the sound
 * thread, so tests wait on Controller's condition variable, or poll the log capture, until the
 * expected calls appear. volumeFactor doubles as a gate that lets a test queue jobs while one is
 * held. The global controller pointer is set before the sound object exists and cleared after it
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

#include "alsa_capture.h"
#include "core/system_state.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "sound/pk_sound.h"
#include "sound_test_support.h"
#include "testsupport/emulator.h"
#include "testsupport/time_scale.h"

namespace {

// The controller as the sound thread sees it: its callback table, its
// speech settings and the outside programs, all recording.
struct Controller : kt::CommandRunner {
    // Guards every field below, because the sound thread reads and writes them through the
    // callbacks.
    std::mutex m;
    // Notified after each recorded call, when the gate opens, and when the gate is reached.
    std::condition_variable changed;
    // One entry per observed call, such as "enter 8", "run aritts_play.sh" or "hold 0". Tests
    // count entries.
    std::vector<std::string> calls;
    // Full argument vectors, in call order, for both run and start; programCall reads them.
    std::vector<std::vector<std::string>> programs;
    // Stays at -1 until the amplifier is first switched on. It is overwritten on each later
    // switch-on.
    int64_t amplifierOnMs = -1;
    // Stays at -1 until the first started sample, and is then never overwritten.
    int64_t firstSampleMs = -1;
    // Speech settings.
    uint16_t pitch = 100;
    uint16_t speed = 100;
    uint8_t volume = 80;
    std::string device = "null";
    uint32_t factor = 100;
    bool live = false;
    // While closed, the sound thread stops at the start of a job.
    bool gateOpen = true;
    // Set by volumeFactor when the sound thread arrives at the gate, and never reset.
    bool atGate = false;

    void add(const std::string& call) {
        std::lock_guard<std::mutex> l(m);
        calls.push_back(call);
        changed.notify_all();
    }
    size_t count(const std::string& call) {
        std::lock_guard<std::mutex> l(m);
        return size_t(std::count(calls.begin(), calls.end(), call));
    }
    // Waits up to 60 s, scaled by testsupport::scaledMs, and reports whether done became true.
    // done runs with m held.
    bool waitUntil(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> l(m);
        return changed.wait_for(l, std::chrono::milliseconds(testsupport::scaledMs(60000)), done);
    }
    void open() {
        std::lock_guard<std::mutex> l(m);
        gateOpen = true;
        changed.notify_all();
    }
    // Every program returns status 0 at once, so the play script counts as ended as soon as it is
    // called.
    kt::CommandResult run(const std::vector<std::string>& argv, int) override {
        std::lock_guard<std::mutex> l(m);
        programs.push_back(argv);
        calls.push_back("run " + tString(argv[0]).fileName());
        changed.notify_all();
        return {0, ""};
    }
    bool start(const std::vector<std::string>& argv) override {
        std::lock_guard<std::mutex> l(m);
        programs.push_back(argv);
        calls.push_back("start " + tString(argv[0]).fileName());
        changed.notify_all();
        return true;
    }
    // The extra string argument is ignored.
    bool start(const std::vector<std::string>& argv, const std::string&) override { return start(argv); }
};

Controller* controller = nullptr;

// Blocks for up to 60 s while gateOpen is false, and returns at once when it is open. The factor
// returned is the one the volume test varies.
uint32_t volumeFactor(const tString&) {
    std::unique_lock<std::mutex> l(controller->m);
    controller->atGate = true;
    controller->changed.notify_all();
    controller->changed.wait_for(l, std::chrono::seconds(60), [] { return controller->gateOpen; });
    return controller->factor;
}

// Only the first started sample is timed, for the amplifier delay check.
void audioPlay(bool started) {
    if (started) {
        std::lock_guard<std::mutex> l(controller->m);
        if (controller->firstSampleMs < 0) controller->firstSampleMs = kt::clock().monotonicMs();
    }
    controller->add(started ? "audio 1" : "audio 0");
}

bool enableAmplifier(bool on) {
    if (on) {
        std::lock_guard<std::mutex> l(controller->m);
        controller->amplifierOnMs = kt::clock().monotonicMs();
    }
    controller->add(on ? "amplifier 1" : "amplifier 0");
    return true;
}

tstPkGeneralMethods methodsTable() {
    tstPkGeneralMethods m;
    m.getVolumeMultiplierForDevice = volumeFactor;
    m.audio_play = audioPlay;
    // The request prints as its number, so the sound request shows as "enter 8".
    m.enterHighPowerMode = [](teHighPowerRequest r) { controller->add("enter " + std::to_string(r)); };
    m.leaveHighPowerMode = [](teHighPowerRequest r) { controller->add("leave " + std::to_string(r)); };
    m.gpioHold = [](bool hold) { controller->add(hold ? "hold 1" : "hold 0"); };
    m.enableAudioAmplifier = enableAmplifier;
    m.unmuteAudioAmplifier = [](bool on) {
        controller->add(on ? "unmute 1" : "unmute 0");
        return true;
    };
    // Reports live mode only for CFG_BOOL_NUAN_LIVE; every other flag reads false.
    m.get_globalBool = [](teCfgValueBool index) { return index == CFG_BOOL_NUAN_LIVE && controller->live; };
    m.events_addEvent_ = [](const tString& text, uint16_t category, uint8_t level, tStringList* sub,
                            const tString&) {
        std::string line = "event " + text + " " + std::to_string(category) + "/" + std::to_string(level);
        // Details are appended with " | ", giving the line that the failed-preparation test
        // matches.
        for (const tString& s : *sub) line += " | " + s;
        controller->add(line);
    };
    m.removeFiles = [](const tString& directory, const tString& pattern) {
        controller->add("remove " + directory + pattern);
    };
    return m;
}

// Each null pointer skips its field; pwmAudio asks only for the device.
void parameters(uint16_t* pitch, uint16_t* speed, uint8_t* volume, tString* device) {
    std::lock_guard<std::mutex> l(controller->m);
    if (pitch) *pitch = controller->pitch;
    if (speed) *speed = controller->speed;
    if (volume) *volume = controller->volume;
    if (device) *device = controller->device;
}

class SoundTest : public ::testing::Test {
protected:
    // Points the global controller and the command runner at this fixture's sim before any sound
    // object exists. It installs the voice serena for en-GB and Pico lingware for en-GB. work ends
    // in "/" because pk_sound appends paths such as "tts/nuance" without a separator.
    SoundTest() {
        controller = &sim;
        kt::setCommandRunner(&sim);
        work = dir.dir("work") + "/";
        soundtest::installVoice(dir, "work/tts/nuance", "en-GB", "serena");
        dir.dir("work/lingware/en-GB");
        dir.file("work/lingware/en-GB/en-GB_ta.bin", "ta");
        dir.file("work/lingware/en-GB/en-GB_sg.bin", "sg");
    }
    // The sound object goes first, so its thread can no longer call into controller.
    ~SoundTest() override {
        sound.reset();
        kt::setCommandRunner(nullptr);
        controller = nullptr;
    }
    // Kept apart from the constructor so a test can set sim fields first, such as a pwmsp device.
    void create() { sound = std::make_unique<pk_sound>(&methods, work, parameters); }
    bool waitFor(const std::string& call, size_t times = 1) {
        // waitUntil runs this with sim.m held, so reading calls here is guarded.
        return sim.waitUntil([&] { return size_t(std::count(sim.calls.begin(), sim.calls.end(), call)) >= times; });
    }
    bool waitForLine(const std::string& line) {
        // Polls the log every 10 ms for up to 60 s.
        for (int i = 0; i < 6000; ++i) {
            if (log.indexOf(line) >= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Returns an empty vector when fewer programs have been recorded.
    std::vector<std::string> programCall(size_t index) {
        std::lock_guard<std::mutex> l(sim.m);
        return index < sim.programs.size() ? sim.programs[index] : std::vector<std::string>();
    }

    DfiLogCapture log;
    testsupport::TempDir dir;
    std::string work;
    Controller sim;
    tstPkGeneralMethods methods = methodsTable();
    std::unique_ptr<pk_sound> sound;
};

// Construction alone wipes finished and partial wave files left in temp, then logs ready.
TEST_F(SoundTest, StartDeletesLeftoverWaveFilesAndSaysReady) {
    create();
    EXPECT_EQ(1u, sim.count("remove " + work + "temp/*.wav"));
    EXPECT_EQ(1u, sim.count("remove " + work + "temp/*.wav~"));
    EXPECT_GE(log.indexOf("snd : ready"), 0);
}

// While "first" is held at the gate, only "second" for two.png survives of the four adds. Its
// repeat, the text still playing and the empty text are all dropped, and the duplicate message
// appears exactly once. Argument 1 of each play call is the safe image name.
TEST_F(SoundTest, OneJobPerTextAndThePlayingTextIsIgnored) {
    create();
    sound->initEngine(PK_TTS_ARISTECH, PK_TTS_LANG_GERMAN, "");
    // A closed gate holds the first job inside volumeFactor.
    sim.gateOpen = false;
    sound->addTtsJob("first", "one.png");
    ASSERT_TRUE(sim.waitUntil([&] { return sim.atGate; }));
    sound->addTtsJob("second", "two.png");
    sound->addTtsJob("second", "three.png");
    sound->addTtsJob("first", "four.png");
    sound->addTtsJob("", "five.png");
    sim.open();
    sound->addTtsJob("last", "six.png");
    ASSERT_TRUE(waitFor("run aritts_play.sh", 3));
    ASSERT_TRUE(waitFor("hold 0", 3));
    EXPECT_EQ("one", programCall(0)[1]);
    EXPECT_EQ("two", programCall(1)[1]);
    EXPECT_EQ("six", programCall(2)[1]);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(1, int(std::count(lines.begin(), lines.end(), "snd : don't add job twice")));
}

TEST_F(SoundTest, ScriptEngineMapsVolumeWaitsForThePlayScriptAndAsksForItsOwnPower) {
    create();
    sound->initEngine(PK_TTS_ARISTECH, PK_TTS_LANG_GERMAN, "");
    struct Case {
        uint8_t volume;
        uint32_t factor;
        const char* played;
    };
    // The last case shows the device factor at work: volume 100 with factor 70 plays at 70, and
    // the adaptation from 100 to 70 is logged.
    const Case cases[] = {{30, 100, "50"}, {60, 100, "100"}, {100, 70, "70"}};
    size_t n = 0;
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> l(sim.m);
            sim.volume = c.volume;
            sim.factor = c.factor;
        }
        sound->addTtsJob("text " + std::to_string(n), "stop.png");
        ++n;
        // Each job ends with "hold 0", so waiting for the n-th one pairs argv n-1 with this case.
        ASSERT_TRUE(waitFor("hold 0", n));
        const std::vector<std::string> argv = programCall(n - 1);
        ASSERT_EQ(3u, argv.size());
        EXPECT_EQ(work + "bin/aritts_play.sh", argv[0]);
        EXPECT_EQ("stop", argv[1]);
        EXPECT_EQ(c.played, argv[2]) << int(c.volume);
    }
    EXPECT_GE(log.indexOf("snd : adapt device volume from 100 to 70"), 0);
    // The outputs are released only after the play script has ended, and
    // high power is asked with the sound bit alone.
    std::vector<std::string> calls;
    {
        std::lock_guard<std::mutex> l(sim.m);
        calls = sim.calls;
    }
    // The slice starts at the first job's "hold 1" and must be contiguous; 8 is the sound
    // requester number.
    const auto at = std::find(calls.begin(), calls.end(), "hold 1");
    ASSERT_NE(calls.end(), at);
    EXPECT_EQ((std::vector<std::string>{"hold 1", "enter 8", "run aritts_play.sh", "leave 8", "hold 0"}),
              std::vector<std::string>(at, at + 5));
}

// The text carries quotes, $( ) and backticks and must reach the script as one unchanged argument.
// The image names test the path strip, the space replacement and the leading-dash rule, where
// "-rf.png" gives "_rf". wait false uses start, wait true uses run, and each call is bracketed by
// one enter/leave pair.
TEST_F(SoundTest, ScriptPreparationGetsTextAndSafeNameAsArguments) {
    create();
    sound->initEngine(PK_TTS_ARISTECH, PK_TTS_LANG_GERMAN, "");
    const std::string text = "Say \"hi\"; $(reboot) `id`";
    sound->prepareTtsJob(text, "../up/evil name.png", false);
    sound->prepareTtsJob(text, "-rf.png", true);
    EXPECT_EQ(1u, sim.count("start aritts_prepare.sh"));
    EXPECT_EQ(1u, sim.count("run aritts_prepare.sh"));
    EXPECT_EQ((std::vector<std::string>{work + "bin/aritts_prepare.sh", text, "evil_name"}), programCall(0));
    EXPECT_EQ("_rf", programCall(1)[2]);
    EXPECT_EQ(2u, sim.count("enter 8"));
    EXPECT_EQ(2u, sim.count("leave 8"));
}

TEST_F(SoundTest, EachEnginePlaysSpeechAtItsRate) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    struct Case {
        tePkTtsEngineType engine;
        unsigned rate;
    };
    // Each engine writes to its own capture file, and initEngine switches engines between jobs.
    const Case cases[] = {{PK_TTS_PICO, 16000}, {PK_TTS_ACAPELLA, 44100}, {PK_TTS_NUANCE, 22050}};
    create();
    size_t n = 0;
    for (const Case& c : cases) {
        const std::string out = dir.name("out" + std::to_string(n) + ".wav");
        {
            std::lock_guard<std::mutex> l(sim.m);
            sim.device = alsa::captureDevice(out);
        }
        // tePkTtsLang(1) indexes "en-GB", the only lingware the fixture installs. "serena_(en-GB)"
        // gives Nuance the voice "serena".
        sound->initEngine(c.engine, tePkTtsLang(1), "serena_(en-GB)");
        sound->addTtsJob("Good morning, the next bus leaves in five minutes", "stop.png");
        ++n;
        ASSERT_TRUE(waitFor("audio 0", n)) << c.engine;
        ASSERT_TRUE(waitFor("hold 0", n)) << c.engine;
        soundtest::Wave wave;
        ASSERT_TRUE(soundtest::readWave(out, wave)) << c.engine;
        EXPECT_EQ(c.rate, wave.format.sampleRate) << c.engine;
        EXPECT_TRUE(soundtest::audible(wave.samples)) << c.engine;
        // One sentence: a second or more, well under ten.
        EXPECT_GT(wave.samples.size(), c.rate) << c.engine;
        EXPECT_LT(wave.samples.size(), 10 * c.rate) << c.engine;
    }
}

TEST_F(SoundTest, AmplifierOnlyForPwmAudioAndTheFirstSampleASecondAfterIt) {
    kt::ScopedManualClock clock;
    // The capture name contains "pwmsp", which is what pwmAudio looks for.
    sim.device = alsa::captureDevice(dir.name("pwmsp.wav"));
    create();
    sound->initEngine(PK_TTS_PICO, tePkTtsLang(1), "");
    // This switches the amplifier on, so the job's own enable only logs "allready enabled" and a
    // single "amplifier 1" is seen.
    sound->prepareAudioOutput();
    sound->addTtsJob("Hello", "stop.png");
    ASSERT_TRUE(waitFor("amplifier 0"));
    EXPECT_GE(sim.firstSampleMs - sim.amplifierOnMs, 1000);
    EXPECT_EQ(1u, sim.count("amplifier 1"));
    EXPECT_EQ(1u, sim.count("unmute 1"));
    EXPECT_EQ(1u, sim.count("unmute 0"));
    EXPECT_GE(log.indexOf("snd : audio amplifier allready enabled"), 0);
    EXPECT_GE(log.indexOf("snd : audio amplifier delay elapsed"), 0);

    // A device without "pwmsp" leaves the amplifier alone, so every count stays at one.
    sim.device = alsa::captureDevice(dir.name("speaker.wav"));
    sound->prepareAudioOutput();
    sound->addTtsJob("Hello again", "stop.png");
    ASSERT_TRUE(waitFor("hold 0", 2));
    EXPECT_EQ(1u, sim.count("amplifier 1"));
    EXPECT_EQ(1u, sim.count("unmute 1"));
}

TEST_F(SoundTest, EleventhPreparedFileRemovesTheOldest) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    create();
    sound->initEngine(PK_TTS_NUANCE, PK_TTS_LANG_GERMAN, "serena_(en-GB)");
    // Eleven texts for one image get numbered files. The 11th deletes the first, leaving ten wave
    // files in temp.
    for (int i = 0; i < 11; ++i) sound->prepareTtsJob("Stop number " + std::to_string(i), "stop.png", true);
    std::vector<std::string> files;
    for (const std::string& line : log.lines())
        if (line.rfind("Nuan: prepare file '", 0) == 0) files.push_back(line.substr(20, line.size() - 21));
    ASSERT_EQ(11u, files.size());
    EXPECT_FALSE(tFileInfo::exists(files[0].c_str()));
    for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(tFileInfo::exists(files[i].c_str())) << files[i];
    EXPECT_EQ(10u, tFileInfo::getFileList((work + "temp").c_str(), false, ".wav").size());
    EXPECT_GE(log.indexOf("snd : remove old tts entry"), 0);

    // The same text again is not synthesised twice, and playing it takes
    // the prepared file.
    sound->prepareTtsJob("Stop number 5", "other.png", true);
    EXPECT_GE(log.indexOf("snd : tts allready prepared"), 0);
    sound->addTtsJob("Stop number 5", "stop.png");
    // files[5] holds "Stop number 5", and its file is still present, so it is played with live
    // false.
    ASSERT_TRUE(waitForLine("Nuan: play file '" + files[5] + "' (live: false)"));
}

TEST_F(SoundTest, PlainImageFileIsNeverReusedForAnotherText) {
    create();
    sound->initEngine(PK_TTS_NUANCE, PK_TTS_LANG_GERMAN, "serena");
    // This stop.wav comes from no preparation, so the job must synthesise the fresh text rather
    // than play it.
    dir.file("work/temp/stop.wav", "stale speech of an old text");
    sound->addTtsJob("Fresh words", "stop.png");
    ASSERT_TRUE(waitFor("audio 0"));
    EXPECT_GE(log.indexOf("Nuan: process : 'Fresh words'"), 0);
    EXPECT_LT(log.indexOf("Nuan: required text allready synthesized, just play"), 0);
}

TEST_F(SoundTest, LiveNuancePreparesNothingAndSpeaksToTheCard) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    // Live mode turns preparation into a no-op and sends speech straight to the capture device at
    // 22050 Hz, leaving temp without wave files.
    sim.live = true;
    const std::string out = dir.name("live.wav");
    sim.device = alsa::captureDevice(out);
    create();
    sound->initEngine(PK_TTS_NUANCE, PK_TTS_LANG_GERMAN, "serena");
    sound->prepareTtsJob("Platform two", "stop.png", true);
    EXPECT_GE(log.indexOf("snd : no tts preparation required/possible"), 0);
    sound->addTtsJob("Platform two", "stop.png");
    ASSERT_TRUE(waitFor("audio 0"));
    soundtest::Wave wave;
    ASSERT_TRUE(soundtest::readWave(out, wave));
    EXPECT_EQ(22050u, wave.format.sampleRate);
    EXPECT_TRUE(soundtest::audible(wave.samples));
    EXPECT_TRUE(tFileInfo::getFileList((work + "temp").c_str(), false, ".wav").empty());
}

TEST_F(SoundTest, FailedPreparationIsAJournalEventAndLeavesNoFile) {
    create();
    // The voice "nobody" is not installed. The event carries what getError gives for the returned
    // code, and temp must stay empty, without even a "~" file.
    sound->initEngine(PK_TTS_NUANCE, PK_TTS_LANG_GERMAN, "nobody_(de-DE)");
    sound->prepareTtsJob("Hello", "stop.png", true);
    EXPECT_EQ(1u, sim.count("event synthesize tts failed 1/1 | string: 'Hello' | error: unknown Error"));
    EXPECT_TRUE(tFileInfo::getFileList((work + "temp").c_str(), false, "").empty());
}

TEST_F(SoundTest, MissingEngineDropsTheJobAndTheQueueGoesOn) {
    create();
    // With no engine chosen, the job is logged as not initialised and still ends with "hold 0", so
    // a later job on the script engine runs.
    sound->addTtsJob("nobody speaks", "stop.png");
    ASSERT_TRUE(waitForLine("snd : system not initialized"));
    ASSERT_TRUE(waitFor("hold 0"));
    sound->initEngine(PK_TTS_ARISTECH, PK_TTS_LANG_GERMAN, "");
    sound->addTtsJob("script speaks", "stop.png");
    ASSERT_TRUE(waitFor("run aritts_play.sh"));
}

TEST_F(SoundTest, InstalledVoicesAreListedWithTheirLanguage) {
    // A second installed voice. Both voices must be listed as "<voice>_(<language>)", with de-DE
    // before en-GB.
    soundtest::installVoice(dir, "work/tts/nuance", "de-DE", "anna");
    create();
    EXPECT_EQ((tStringList{"anna_(de-DE)", "serena_(en-GB)"}), sound->nuance_getAvailableVoices());
}

} // namespace
