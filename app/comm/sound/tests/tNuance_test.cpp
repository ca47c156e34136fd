/*
 * Tests tNuance and tNuanceData against a temporary install directory that SetUp gives the en-GB
 * voice "serena". Each test checks return values and the exact log lines gathered by a LineLog.
 * They cover the parameter list, the WAV files prepare writes and the partial name beside them,
 * and how long texts are logged. They also cover playing a finished file, live output, and a
 * failed initialisation being retried at the next use. Played audio goes to alsa::captureDevice,
 * and the tests read it back with readWave.
 */
#include <gtest/gtest.h>

#include "alsa_capture.h"
#include "kt/tFile.h"
#include "nuance_data.h"
#include "sound/tNuance.h"
#include "sound_test_support.h"
#include "tAlsaControl.h"
#include "testsupport/emulator.h"

namespace {

using soundtest::LineLog;

class NuanceTest : public ::testing::Test {
protected:
    // Every test starts with only en-GB/serena installed; a test that needs another voice installs
    // it itself.
    void SetUp() override { soundtest::installVoice(dir, "nuance", "en-GB", "serena"); }
    std::string install() const { return dir.name("nuance"); }

    testsupport::TempDir dir;
    LineLog lines;
    tAlsaControl alsa;
};

TEST_F(NuanceTest, ParameterListIsSentInItsFixedOrderWithTheVoiceLast) {
    tNuanceData data(lines.log());
    ASSERT_TRUE(data.init(install(), &alsa, "serena"));
    unsigned count = 0;
    const VE_PARAM* p = data.parameters(&count);
    ASSERT_EQ(7u, count);
    // Only the order and numbers of the first six entries are checked; the seventh carries the
    // voice as text.
    const uint32_t ids[] = {19, 11, 20, 7, 4, 8};
    const uint16_t values[] = {1, 1, 3, 2, 22, 80};
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(ids[i], p[i].id) << i;
        EXPECT_EQ(values[i], p[i].number) << i;
    }
    EXPECT_EQ(2u, p[6].id);
    EXPECT_STREQ("serena", p[6].text);
    EXPECT_TRUE(lines.has("Nuan: set install path: '" + install() + "'"));
    EXPECT_TRUE(lines.has("Nuan: Vocalizer Expressive v3.3.1"));
}

TEST_F(NuanceTest, PreparedFileHasTheExactHeaderAndReplacesNoPartialFile) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    tNuance nuance(lines.log());
    ASSERT_TRUE(nuance.init(install(), &alsa, "serena"));
    const std::string file = dir.name("next.wav");
    ASSERT_EQ(0, nuance.prepare(file, "Next stop, central station"));
    EXPECT_FALSE(tFileInfo::exists((file + "~").c_str()));
    soundtest::Wave wave;
    ASSERT_TRUE(soundtest::readWave(file, wave));
    // The file size minus the 44-byte header is the data size. The expected header for 1 channel,
    // 22050 Hz and 16 bits is built from it and compared byte by byte.
    const uint32_t dataBytes = uint32_t(wave.bytes.size() - 44);
    const std::vector<uint8_t> expected = wav::header(1, 22050, 16, dataBytes);
    EXPECT_EQ(expected, std::vector<uint8_t>(wave.bytes.begin(), wave.bytes.begin() + 44));
    EXPECT_EQ(44u, wave.format.dataOffset);
    EXPECT_TRUE(soundtest::audible(wave.samples));
    // More than half a second at 22050 Hz, that is over 11025 samples.
    EXPECT_GT(wave.samples.size(), 22050u / 2);
    // byteps is 22050 × 1 channel × 2 bytes = 44100, and fsz is the data size plus the 44 header
    // bytes.
    EXPECT_TRUE(lines.has("Nuan: RIFF header (sr: 22050, ch: 1, bps: 16, dbs: " + std::to_string(dataBytes) +
                          ", byteps: 44100, fsz: " + std::to_string(dataBytes + 44) + ")"));
}

TEST_F(NuanceTest, PreparationWritesBesideTheNameFirst) {
    tNuance nuance(lines.log());
    ASSERT_TRUE(nuance.init(install(), &alsa, "serena"));
    // The partial name is taken by a directory: nothing can be written,
    // and the final name never appears.
    const std::string file = dir.name("busy.wav");
    dir.dir("busy.wav~");
    EXPECT_EQ(1, nuance.prepare(file, "Hello"));
    EXPECT_FALSE(tFileInfo::exists(file.c_str()));
    EXPECT_TRUE(lines.has("Nuan: Can't open " + file + "~"));
}

TEST_F(NuanceTest, LongTextsAreLoggedByTheirEnds) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    tNuance nuance(lines.log());
    ASSERT_TRUE(nuance.init(install(), &alsa, "serena"));
    const std::string head(48, 'a');
    const std::string tail(48, 'z');
    // 48 + 104 + 48 = 200 bytes. The log keeps the first and last 48 and names the full length
    // between them, while the ten-byte text below is logged whole.
    const std::string text = head + std::string(104, 'm') + tail;
    ASSERT_EQ(0, nuance.prepare(dir.name("long.wav"), text));
    EXPECT_TRUE(lines.has("Nuan: process : '" + head + "[...(200 bytes)...]" + tail + "'"));
    ASSERT_EQ(0, nuance.prepare(dir.name("short.wav"), "Short text"));
    EXPECT_TRUE(lines.has("Nuan: process : 'Short text'"));
}

TEST_F(NuanceTest, ExistingFileIsPlayedAsItIs) {
    // A second of silence-free tone in a file that is already there.
    std::vector<int16_t> tone(8000);
    // A square wave with a period of 40 samples and an amplitude of 5000, well above audible's
    // threshold of 1000.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(i % 40 < 20 ? 5000 : -5000);
    std::vector<uint8_t> bytes = wav::header(1, 8000, 16, uint32_t(tone.size() * 2));
    // Each sample is appended low byte first, matching how readWave decodes it.
    for (int16_t s : tone) bytes.push_back(uint8_t(s)), bytes.push_back(uint8_t(uint16_t(s) >> 8));
    const std::string file = dir.file("ready.wav", bytes);
    tNuance nuance(lines.log());
    ASSERT_TRUE(nuance.init(install(), &alsa, "serena"));
    const std::string out = dir.name("out.wav");
    ASSERT_EQ(0, nuance.play(file, "whatever", alsa::captureDevice(out), false));
    EXPECT_TRUE(lines.has("Nuan: required text allready synthesized, just play"));
    soundtest::Wave played;
    ASSERT_TRUE(soundtest::readWave(out, played));
    EXPECT_EQ(8000u, played.format.sampleRate);
    // Identical samples at the file's own 8000 Hz show the existing file was played as it is,
    // whatever text is passed.
    EXPECT_EQ(tone, played.samples);
}

TEST_F(NuanceTest, LivePlaySpeaksStraightToTheSoundCard) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    tNuance nuance(lines.log());
    ASSERT_TRUE(nuance.init(install(), &alsa, "serena"));
    // The capture file's rate follows this setting, checked below as 22050.
    alsa.setSampleRate(22050);
    const std::string out = dir.name("live.wav");
    ASSERT_EQ(0, nuance.play("", "Mind the gap", alsa::captureDevice(out), true));
    EXPECT_TRUE(lines.has("Nuan: play file '' (live: true)"));
    EXPECT_TRUE(lines.has("Nuan: end direct output"));
    soundtest::Wave played;
    ASSERT_TRUE(soundtest::readWave(out, played));
    EXPECT_EQ(22050u, played.format.sampleRate);
    EXPECT_TRUE(soundtest::audible(played.samples));
}

TEST_F(NuanceTest, FailedInitialisationIsReportedAndRetriedAtTheNextUse) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    tNuance nuance(lines.log());
    // With no init done yet there is nothing to retry, so prepare returns -1 and logs that it
    // can't run.
    EXPECT_EQ(-1, nuance.prepare(dir.name("x.wav"), "Hello"));
    EXPECT_TRUE(lines.has("Nuan: not inited, can't run"));

    // No voice directory exists for anna, so init fails with the text for 0x80000003. The next
    // prepare then tries to initialise again and fails too.
    EXPECT_FALSE(nuance.init(install(), &alsa, "anna"));
    EXPECT_TRUE(lines.has("Nuan: Error (ve_ttsSetParamList) : 0x80000003 (voice or resource not found)"));
    EXPECT_EQ(-1, nuance.prepare(dir.name("x.wav"), "Hello"));
    EXPECT_TRUE(lines.has("Nuan: not inited, reinit"));
    EXPECT_TRUE(lines.has("Nuan: reinit, failed"));

    // Once the voice directory exists, the next prepare's reinit succeeds and the file is written.
    soundtest::installVoice(dir, "nuance", "de-DE", "anna");
    EXPECT_EQ(0, nuance.prepare(dir.name("x.wav"), "Hallo"));
    EXPECT_TRUE(tFileInfo::exists(dir.name("x.wav").c_str()));

    // An empty voice fails the check of required options.
    EXPECT_FALSE(nuance.init(install(), &alsa, ""));
    EXPECT_TRUE(lines.has("Nuan: no language and/or voice specified"));
    EXPECT_TRUE(lines.has("Nuan: checking required options failed"));
}

TEST_F(NuanceTest, ErrorTextsAndVersion) {
    tNuance nuance(lines.log());
    EXPECT_EQ("voice or resource not found", nuance.getError(int(0x80000003u)));
    EXPECT_EQ("unknown Error", nuance.getError(-1));
    EXPECT_EQ("unknown Error", nuance.getError(1));
    EXPECT_EQ("1.0.0.0", tNuance::version());
}

} // namespace
