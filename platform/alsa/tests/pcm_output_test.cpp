/*
 * Plays through ALSA's file plugin and checks that samples, rate and channels reach the written
 * WAVE file, that failures answer false and are told, and that device names resolve to cards. It
 * also checks that the WAVE header writer and parser agree on the layout and that malformed input
 * is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "alsa_capture.h"
#include "tAlsaControl.h"
#include "testsupport/temp_dir.h"
#include "wav_format.h"

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> tone(unsigned rate, unsigned count) {
    std::vector<int16_t> samples(count);
    for (unsigned i = 0; i < count; ++i) samples[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    return samples;
}

TEST(PcmOutputTest, PlayedSamplesArriveInTheCaptureFileAtTheRate) {
    testsupport::TempDir dir;
    // The name holds a space, which the single quotes in captureDevice keep inside the FILE
    // argument.
    const std::string out = dir.name("pwmsp out.wav");
    tAlsaControl alsa;
    alsa.setSampleRate(16000);
    unsigned bytes = 0;
    ASSERT_TRUE(alsa.initPcmOutputWithName(alsa::captureDevice(out), &bytes));
    EXPECT_GT(bytes, 0u);
    const std::vector<int16_t> samples = tone(16000, 8000);
    int rc = 1;
    ASSERT_TRUE(alsa.play(samples.data(), samples.size(), &rc));
    EXPECT_EQ(0, rc);
    // The output is closed before the file is read, so every sample has been written through.
    alsa.releaseResource();

    const std::vector<uint8_t> file = readAll(out);
    wav::Format format;
    ASSERT_TRUE(wav::parse(file.data(), file.size(), format));
    EXPECT_EQ(16000u, format.sampleRate);
    EXPECT_EQ(1u, format.channels);
    EXPECT_EQ(16u, format.bitsPerSample);
    // 8000 mono samples at 2 bytes each give 16000 data bytes.
    EXPECT_EQ(samples.size() * 2, format.dataBytes);
    // Sample 100 starts at byte 200 of the data, since each mono sample takes 2 bytes.
    EXPECT_EQ(samples[100], int16_t(file[format.dataOffset + 200] | file[format.dataOffset + 201] << 8));
}

TEST(PcmOutputTest, PlayFileKeepsTheFilesRateAndChannels) {
    testsupport::TempDir dir;
    const std::vector<int16_t> samples = tone(44100, 4410);
    // The 4410 samples are read as interleaved stereo, 2205 frames, and the header declares 8820
    // data bytes.
    std::vector<uint8_t> file = wav::header(2, 44100, 16, uint32_t(samples.size() * 2));
    for (int16_t s : samples) {
        file.push_back(uint8_t(s));
        file.push_back(uint8_t(uint16_t(s) >> 8));
    }
    const std::string in = dir.file("in.wav", file);
    const std::string out = dir.name("out.wav");
    tAlsaControl alsa;
    ASSERT_TRUE(alsa.playFile(in, alsa::captureDevice(out)));
    const std::vector<uint8_t> played = readAll(out);
    wav::Format format;
    ASSERT_TRUE(wav::parse(played.data(), played.size(), format));
    EXPECT_EQ(44100u, format.sampleRate);
    EXPECT_EQ(2u, format.channels);
    EXPECT_EQ(samples.size() * 2, format.dataBytes);
}

TEST(PcmOutputTest, FailuresAreToldAndAnswerFalse) {
    testsupport::TempDir dir;
    std::vector<std::string> told;
    tAlsaControl alsa([&](const std::string& text) { told.push_back(text); });
    // Only 16 bytes, so after the preamble there is no room for a chunk and parse fails with no
    // format chunk.
    EXPECT_FALSE(alsa.playFile(dir.file("bad.wav", "RIFF....WAVEjunk"), "null"));
    EXPECT_FALSE(alsa.playFile(dir.name("missing.wav"), "null"));
    EXPECT_FALSE(alsa.initPcmOutputWithName("no_such_device_here", nullptr));
    int rc = 0;
    const int16_t sample = 1;
    // No output is open because the init failed, so rc is set but nothing is told; the three texts
    // come from the two files and the init.
    EXPECT_FALSE(alsa.play(&sample, 1, &rc));
    EXPECT_NE(0, rc);
    EXPECT_EQ(3u, told.size());
}

TEST(PcmOutputTest, ListHardwareTakesTheNamedCardElseAll) {
    alsa::ScopedCardList cards({{"PWM", "hw:0", 0}, {"USB Audio", "hw:2", 2}});
    tAlsaControl alsa;
    std::vector<int> found;
    // "plughw:2,0" resolves through the hw: prefix to card 2, while "default" names no card and
    // yields every listed card in order.
    ASSERT_TRUE(alsa.listHardware(found, "plughw:2,0"));
    EXPECT_EQ(std::vector<int>({2}), found);
    ASSERT_TRUE(alsa.listHardware(found, "default"));
    EXPECT_EQ(std::vector<int>({0, 2}), found);
}

TEST(WavFormatTest, HeaderIsTheCanonicalFortyFourBytes) {
    const std::vector<uint8_t> h = wav::header(1, 22050, 16, 1000);
    // 36 + 1000 = 1036 gives 0x0c,0x04; 22050 gives 0x22,0x56; a block align of 2 makes the byte
    // rate 44100, which is 0x44,0xac.
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 0x0c, 0x04, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x22, 0x56, 0, 0, 0x44, 0xac, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0xe8, 0x03, 0, 0};
    EXPECT_EQ(expected, h);
}

TEST(WavFormatTest, MalformedFilesAreRefused) {
    const std::vector<uint8_t> good = wav::header(1, 8000, 16, 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // Cut at 30 bytes, the fmt body that starts at 20 has only 10 of its 16 bytes.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
    std::vector<uint8_t> hugeChunk = good;
    // Bytes 16..19 hold the fmt chunk's length; at 0xffffffff the format is still read, but the
    // next chunk lies past the end, so no data chunk is found.
    hugeChunk[16] = 0xff, hugeChunk[17] = 0xff, hugeChunk[18] = 0xff, hugeChunk[19] = 0xff;
    const Case cases[] = {{"empty", {}, false},
                          {"header only, data cut", good, true},
                          {"format cut short", truncated, false},
                          {"chunk length past the end", hugeChunk, false}};
    for (const Case& c : cases) {
        wav::Format f;
        EXPECT_EQ(c.ok, wav::parse(c.bytes.data(), c.bytes.size(), f)) << c.what;
        if (c.ok) {
            EXPECT_EQ(0u, f.dataBytes) << c.what;
        }
    }
}

} // namespace
