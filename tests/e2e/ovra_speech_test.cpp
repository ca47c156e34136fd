// A text sent to the running device program is spoken: the sound thread
// synthesises it with the configured engine and plays it on the
// configured ALSA device, here ALSA's file device.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kt/tMsgQueue.h"
#include "ovra_process.h"
#include "testsupport/emulator.h"
#include "testsupport/temp_dir.h"

namespace {

// Runs the program with audio on and one of two speech engines, sends a text to speak through the
// message queue, and reads back the WAVE file that ALSA's file device wrote. The helper le reads
// little-endian numbers out of the file's bytes. The checks take the canonical 44-byte header,
// with the sample rate at offset 24 and 16-bit samples after the header. Each test ends with an
// exit command and removes its queue.
constexpr int kWaitMs = 60000;

// Builds the value from the last byte down, shifting left by 8 at each step: the bytes 22 56 00 00
// (hex) at offset 24 give 0x5622, which is 22050.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

TEST(OvraSpeech, QueuedTextIsSpokenOnTheConfiguredDevice) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    testsupport::TempDir dir;
    const std::string root = dir.dir("root");
    const std::string work = dir.dir("work");
    dir.dir("root/tmp");
    // An empty voice directory in the work directory's tts tree, on the path of the voice the
    // configuration names.
    dir.dir("work/tts/nuance/doc/languages/de-DE/anna");
    const std::string spoken = dir.name("spoken.wav");
    dir.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                             "  <serverConnection ena=\"false\"/>\n"
                             "  <basic bidMig=\"true\" audioEna=\"true\"/>\n"
                             "  <tts_general engineType=\"2\"/><tts_nuance><german voiceName=\"anna_(de-DE)\"/>"
                             "</tts_nuance>\n  <sound defaultDevice=\"file:FILE='" + spoken +
                                 "',FORMAT=wav\"/>\n</ovra>\n");
    // The process id keeps runs at the same time apart; removing the queue first drops any queue
    // an earlier run left.
    const std::string queue = "/ovra-e2e-speech-" + std::to_string(::getpid());
    tMsgQueue::remove(queue);
    e2e::OvraProcess ovra({"-path" + work},
                          {"OVRA_ROOT=" + root, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1", "OVRA_MSG_QUEUE=" + queue},
                          dir.name("out.txt"));
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kWaitMs)) << ovra.output();
    ASSERT_TRUE(tMsgQueue::send(queue, "tts:Achtung, der Bus nach Norden kommt"));
    // The wave file is read only once this line shows that playback has ended.
    ASSERT_TRUE(ovra.waitForOutput("prxy: play audio finished", kWaitMs)) << ovra.output();

    std::ifstream in(spoken, std::ios::binary);
    const std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), {}};
    // More than 44 bytes means there is data after the header.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(22050u, le(wav, 24, 4));
    const size_t samples = (wav.size() - 44) / 2;
    // At 22050 samples a second, this asks for more than one second of speech.
    EXPECT_GT(samples, 22050u);
    int peak = 0;
    // Each sample is read as unsigned, cast to a signed 16-bit value and made absolute; a peak
    // over 1000 shows that the speech is not silence.
    for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int(int16_t(le(wav, 44 + 2 * i, 2)))));
    EXPECT_GT(peak, 1000);

    ASSERT_TRUE(tMsgQueue::send(queue, "exit application"));
    const int status = ovra.waitForExit(kWaitMs);
    tMsgQueue::remove(queue);
    const std::string out = ovra.output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(0, WEXITSTATUS(status)) << out;
    EXPECT_NE(out.find("snd : ready"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// The script engine: its two scripts, installed in the work directory's
// "bin", synthesise the text into the image's audio file and play it.
TEST(OvraSpeech, TheScriptEngineWritesAWaveFileAndPlaysIt) {
    OVRA_SKIP_UNDER_QEMU_USER("eSpeak NG finds no voice under qemu-user");
    testsupport::TempDir dir;
    const std::string root = dir.dir("root");
    const std::string work = dir.dir("work");
    dir.dir("root/tmp");
    dir.dir("work/bin");
    // The scripts come from the source tree. owner_all sets read, write and execute for the owner,
    // so the program can run them.
    for (const char* script : {"aritts_prepare.sh", "aritts_play.sh"}) {
        const std::string to = work + "/bin/" + script;
        std::filesystem::copy_file(std::string(OVRA_SOURCE_DIR) + "/app/comm/sound/bin/" + script, to);
        std::filesystem::permissions(to, std::filesystem::perms::owner_all);
    }
    const std::string spoken = dir.name("spoken.wav");
    dir.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                             "  <basic bidMig=\"true\" audioEna=\"true\"/>\n"
                             "  <tts_general engineType=\"3\"/>\n</ovra>\n");
    const std::string queue = "/ovra-e2e-aritts-" + std::to_string(::getpid());
    tMsgQueue::remove(queue);
    // ARITTS_DEVICE points the play script at the file device, here the wave file the test reads.
    e2e::OvraProcess ovra({"-path" + work},
                          {"OVRA_ROOT=" + root, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1", "OVRA_MSG_QUEUE=" + queue,
                           "ARITTS_DEVICE=file:FILE='" + spoken + "',FORMAT=wav"},
                          dir.name("out.txt"));
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kWaitMs)) << ovra.output();
    // A text that would be an option or shell syntax if it were not passed
    // as one argument.
    ASSERT_TRUE(tMsgQueue::send(queue, "tts:-v; Achtung \"$(touch " + root + "/hacked)\" der Bus kommt"));
    // The image name ext_direct_0 in this line is also the name of the prepared file read below.
    ASSERT_TRUE(ovra.waitForOutput("snd : play pre converted audio file for image ext_direct_0", kWaitMs))
        << ovra.output();
    // The sound thread waits for the player, and the program for the
    // sound thread before it ends.
    ASSERT_TRUE(tMsgQueue::send(queue, "exit application"));
    EXPECT_NE(ovra.waitForExit(kWaitMs), -1) << ovra.output();
    tMsgQueue::remove(queue);

    // The prepared file of the image, and what was played of it.
    const std::string prepared = root + "/tmp/aritts/ext_direct_0.wav";
    std::ifstream file(prepared, std::ios::binary);
    const std::vector<uint8_t> synthesised{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(synthesised.size(), 44u) << ovra.output();
    std::ifstream in(spoken, std::ios::binary);
    const std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(wav.size(), 44u) << ovra.output();
    const size_t samples = (wav.size() - 44) / 2;
    // le at offset 24 gives the file's own sample rate, so the count is compared with one second
    // whatever rate the script used.
    EXPECT_GT(samples, size_t(le(wav, 24, 4)));  // more than a second
    int peak = 0;
    for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int(int16_t(le(wav, 44 + 2 * i, 2)))));
    EXPECT_GT(peak, 500);
    // The file that touch would create is absent, so the $( ) in the text was not run by a shell.
    EXPECT_FALSE(std::filesystem::exists(root + "/hacked"));
    EXPECT_EQ(ovra.output().find("aritts play failed"), std::string::npos) << ovra.output();
    EXPECT_EQ(ovra.output().find("aritts prepare failed"), std::string::npos) << ovra.output();
}

} // namespace
