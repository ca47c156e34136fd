/*
 * Checks the speech engines end to end: speech::synthesize over several languages and rates,
 * tPicoTts playing into a tAlsaControl output captured as a WAV file, tAcapella voice lookup with
 * its log, and the ve_tts C interface speaking through a callback. Audio is judged by sample
 * counts and a peak-amplitude test, not by exact content. Each test skips itself under user-mode
 * emulation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "alsa_capture.h"
#include "kt/tProcess.h"
#include "speech_synthesis.h"
#include "tAcapella.h"
#include "tAlsaControl.h"
#include "tPicoTts.h"
#include "testsupport/emulator.h"
#include "testsupport/temp_dir.h"
#include "ve_tts.h"
#include "wav_format.h"

namespace {

// Loud enough to be speech rather than silence or dither.
bool audible(const int16_t* samples, size_t count) {
    // Takes the peak magnitude over all samples. The int conversion lets -32768 become 32768
    // without overflowing int16_t. A peak above 1000 counts as audible, so silent or near-silent
    // output fails.
    int peak = 0;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    return peak > 1000;
}

// Reads the whole file into bytes and parses its header. EXPECT is used rather than ASSERT because
// gtest's ASSERT macros work only in functions returning void.
wav::Format readWav(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    wav::Format format;
    EXPECT_TRUE(wav::parse(bytes.data(), bytes.size(), format)) << path;
    return format;
}

TEST(SpeechSynthesisTest, EachLanguageSpeaksAtTheAskedRate) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    for (const char* language : {"de-DE", "en-GB", "en-US", "es-ES", "fr-FR", "it-IT"}) {
        std::vector<int16_t> at16, at44;
        ASSERT_TRUE(speech::synthesize(language, "Bus 42 in 3 minutes", 16000, 100, 100, at16)) << language;
        ASSERT_TRUE(speech::synthesize(language, "Bus 42 in 3 minutes", 44100, 100, 100, at44)) << language;
        EXPECT_TRUE(audible(at16.data(), at16.size())) << language;
        // A short sentence lasts about one to five seconds at either rate.
        EXPECT_GT(at16.size(), 16000u) << language;
        EXPECT_LT(at16.size(), 5u * 16000u) << language;
        // The same text at 44100 Hz should be 44100 / 16000 ≈ 2.756 times as long. The 0.05
        // tolerance allows roughly 2.71 to 2.81.
        EXPECT_NEAR(double(at44.size()) / at16.size(), 44100.0 / 16000.0, 0.05) << language;
    }
}

TEST(SpeechSynthesisTest, LongerTextsTakeLongerAndUnknownLanguagesFail) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    std::vector<int16_t> shortText, longText;
    ASSERT_TRUE(speech::synthesize("de-DE", "Halt", 22050, 100, 100, shortText));
    ASSERT_TRUE(speech::synthesize("de-DE", "Halt. Der naechste Bus faehrt in zehn Minuten ab.", 22050, 100, 100,
                                   longText));
    EXPECT_GT(longText.size(), 3 * shortText.size());
    std::string why;
    // Besides failing, the call must fill the reason string, and the rejected tag must appear in
    // it.
    EXPECT_FALSE(speech::synthesize("xx-XX", "Halt", 22050, 100, 100, shortText, &why));
    EXPECT_NE(std::string::npos, why.find("xx-XX"));
}

TEST(PicoTtsTest, SpeaksTheLanguageOfItsFilesOnTheOpenOutput) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    testsupport::TempDir dir;
    tPicoTts pico;
    // run fails before a successful init. init then rejects paths from dir.name() rather than
    // dir.file(), and a pair whose language prefixes differ. The matching pair is accepted even
    // though each file holds only "x".
    EXPECT_FALSE(pico.run(100, 100, "", "Hallo", nullptr));
    EXPECT_FALSE(pico.init(dir.name("de-DE_ta.bin"), dir.name("de-DE_sg.bin")));
    EXPECT_FALSE(pico.init(dir.file("de-DE_ta.bin", "x"), dir.file("en-GB_sg.bin", "x")));
    ASSERT_TRUE(pico.init(dir.file("de-DE_ta.bin", "x"), dir.file("de-DE_sg.bin", "x")));

    tAlsaControl alsa;
    alsa.setSampleRate(tPicoTts::kSampleRate);
    // The sample rate is set before the output is opened, and the header check below expects
    // tPicoTts::kSampleRate to come out as 16000.
    ASSERT_TRUE(alsa.initPcmOutputWithName(alsa::captureDevice(dir.name("out.wav")), nullptr));
    ASSERT_TRUE(pico.run(100, 100, "", "Guten Tag", &alsa));
    alsa.releaseResource();
    std::vector<uint8_t> bytes;
    const wav::Format format = readWav(dir.name("out.wav"), bytes);
    EXPECT_EQ(16000u, format.sampleRate);
    // The data chunk is read as 16-bit samples: dataBytes / 2 of them, starting at dataOffset.
    EXPECT_TRUE(audible(reinterpret_cast<const int16_t*>(bytes.data() + format.dataOffset), format.dataBytes / 2));
}

TEST(AcapellaTest, UnknownVoiceIsNotReadyAndLogged) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    std::vector<std::string> lines;
    // Each logged line reaches the lambda with the lines vector as its context pointer and is
    // appended there.
    tLog log(&lines, [](void* p, const char* line) { static_cast<std::vector<std::string>*>(p)->push_back(line); });
    tAcapella missing(&log, "nl-NL");
    EXPECT_FALSE(missing.init());
    EXPECT_FALSE(missing.run(100, 100, "", "Hallo", nullptr));
    tAcapella german(&log);
    EXPECT_TRUE(german.init());
    // Exactly two lines are logged in all; only the second, the German voice's ready message, is
    // checked.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("snd : acapela voice de-DE ready (44100 Hz)", lines[1]);
}

struct Collected {
    std::vector<int16_t> samples;
    std::vector<uint32_t> messages;
    // Lent to the engine on every buffer request: 1000 samples, 2000 bytes.
    int16_t buffer[1000];
};

// Records every message type in order. On a buffer request it lends the one fixed buffer. When
// that buffer is reported done, it appends pcmBytes / 2 samples from it, so each buffer is copied
// before the next request reuses it.
NUAN_ERROR collect(VE_HINSTANCE, void* user, VE_CALLBACKMSG* m) {
    auto* c = static_cast<Collected*>(user);
    c->messages.push_back(m->message);
    auto* out = static_cast<VE_OUTDATA*>(m->param);
    if (m->message == VE_MSG_OUTBUFREQ) {
        out->pcm = c->buffer;
        out->pcmBytes = sizeof c->buffer;
    } else if (m->message == VE_MSG_OUTBUFDONE) {
        c->samples.insert(c->samples.end(), c->buffer, c->buffer + out->pcmBytes / 2);
    }
    return NUAN_OK;
}

TEST(VocalizerTest, InstalledVoiceSpeaksThroughTheCallbackInBuffers) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    testsupport::TempDir dir;
    dir.dir("doc/languages/en-GB/serena");
    // The only resource path is the temporary directory, which holds a voice directory for serena
    // but none for anna, so setting anna fails with NUAN_E_NOTFOUND.
    char paths[1][VE_MAX_STRING] = {};
    std::snprintf(paths[0], sizeof paths[0], "%s", dir.path().c_str());
    VPLATFORM_RESOURCES resources{VPLATFORM_RESOURCES_VERSION, 1, paths};
    VE_INSTALL install{VE_INSTALL_VERSION, nullptr, nullptr, nullptr};
    ASSERT_EQ(NUAN_OK, vplatform_GetInterfaces(&install, &resources));
    VE_HSPEECH speech = nullptr;
    VE_HINSTANCE instance = nullptr;
    ASSERT_EQ(NUAN_OK, ve_ttsInitialize(&install, &speech));
    ASSERT_EQ(NUAN_OK, ve_ttsOpen(speech, install.hHeap, install.hDataClass, &instance));
    VE_PARAM voice{VE_PARAM_VOICE, 0, "anna"};
    EXPECT_EQ(NUAN_E_NOTFOUND, ve_ttsSetParamList(instance, &voice, 1));
    std::snprintf(voice.text, sizeof voice.text, "serena");
    ASSERT_EQ(NUAN_OK, ve_ttsSetParamList(instance, &voice, 1));
    Collected c;
    VE_OUTDEVINFO device{collect, &c};
    const char text[] = "Next stop";
    // The text length is 9, without the terminating zero. Processing before an output device is
    // set must fail with NUAN_E_WRONGSTATE.
    VE_INTEXT in{0, sizeof text - 1, text};
    EXPECT_EQ(NUAN_E_WRONGSTATE, ve_ttsProcessText2Speech(instance, &in));
    ASSERT_EQ(NUAN_OK, ve_ttsSetOutDevice(instance, &device));
    ASSERT_EQ(NUAN_OK, ve_ttsProcessText2Speech(instance, &in));
    EXPECT_EQ(uint32_t(VE_MSG_BEGINPROCESS), c.messages.front());
    EXPECT_EQ(uint32_t(VE_MSG_ENDPROCESS), c.messages.back());
    EXPECT_TRUE(audible(c.samples.data(), c.samples.size()));
    // Needs more than 22050 / 4 = 5512 samples, a quarter second at 22050 Hz.
    EXPECT_GT(c.samples.size(), 22050u / 4);
    EXPECT_EQ(NUAN_OK, ve_ttsClose(instance));
    EXPECT_EQ(NUAN_OK, ve_ttsUnInitialize(speech));
    EXPECT_EQ(NUAN_E_INVALIDHANDLE, ve_ttsClose(nullptr));
    EXPECT_EQ(NUAN_OK, vplatform_ReleaseInterfaces(&install));
    char error[64];
    ASSERT_EQ(NUAN_OK, ve_ttsGetErrorString(NUAN_E_NOTFOUND, error, sizeof error));
    EXPECT_STREQ("voice or resource not found", error);
}

} // namespace
