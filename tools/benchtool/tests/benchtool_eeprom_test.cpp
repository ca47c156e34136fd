// The EEPROM test on a scratch file standing in for the device: it erases
// and writes the upper half, shows it, and leaves every byte as it was,
// also when it is stopped halfway.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ovra_process.h"
#include "run_benchtool.h"
#include "testsupport/temp_dir.h"

namespace {

using testsupport::TempDir;

std::vector<uint8_t> deviceBytes() {
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    return bytes;
}

std::vector<uint8_t> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 32 lines of 128 characters that follow the n-th "reading took" line.
std::vector<std::string> dump(const std::vector<std::string>& lines, int n) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("reading took ", 0) == 0 && n-- == 0) {
            if (i + 33 > lines.size()) return {};
            std::vector<std::string> rows(lines.begin() + i + 1, lines.begin() + i + 33);
            for (auto& row : rows) row.pop_back();  // the "\r"
            return rows;
        }
    }
    return {};
}

TEST(BenchtoolEeprom, ErasesAndWritesTheUpperHalfAndRestoresIt) {
    TempDir dir;
    const auto original = deviceBytes();
    const std::string path = dir.file("eeprom", original);
    const auto r = runBenchtool({"-eeprom", "-file=" + path});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(contents(path), original);

    const auto lines = outputLines(r.output);
    const auto erased = dump(lines, 0), written = dump(lines, 1);
    ASSERT_EQ(erased.size(), 32u) << r.output;
    ASSERT_EQ(written.size(), 32u) << r.output;
    // The lower half is shown as it is; every erased byte from 2048 on as ".".
    EXPECT_EQ(erased[0], std::string(original.begin(), original.begin() + 128));
    EXPECT_EQ(erased[15], std::string(original.begin() + 15 * 128, original.begin() + 16 * 128));
    for (size_t row = 16; row < 32; ++row) EXPECT_EQ(erased[row], std::string(128, '.')) << row;
    EXPECT_EQ(written[16], "hello world..." + std::string(128 - 14, '.'));
    EXPECT_EQ(written[31], std::string(128, '.'));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "eeprom test range restored\r"), lines.end());
    EXPECT_NE(r.output.find("writing delta took "), std::string::npos);
}

// Stopped while the half is erased: the bytes go back before the program
// ends, and its status says it was stopped.
TEST(BenchtoolEeprom, StopSignalRestoresTheHalfBeforeTheEnd) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempDir dir;
        const auto original = deviceBytes();
        const std::string path = dir.file("eeprom", original);
        e2e::OvraProcess bench({"-eeprom", "-file=" + path, "-hold=600"}, {}, dir.name("out.txt"), "benchtool");
        ASSERT_TRUE(bench.started());
        ASSERT_TRUE(bench.waitForOutput("reading took ", 60000)) << bench.output();
        EXPECT_NE(contents(path), original);
        bench.signal(sig);
        const int status = bench.waitForExit(60000);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << bench.output();
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_EQ(contents(path), original);
        EXPECT_NE(bench.output().find("eeprom test interrupted (signal " + std::to_string(sig) + ")\r\n"
                                      "eeprom test range restored\r\n"),
                  std::string::npos)
            << bench.output();
    }
}

TEST(BenchtoolEeprom, RefusesADeviceItCannotReadWholeAndChangesNothing) {
    TempDir dir;
    const std::vector<uint8_t> small(1000, 'x');
    const std::string path = dir.file("eeprom", small);
    const auto r = runBenchtool({"-eeprom", "-file=" + path});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error: Cannot read EEPROM"), std::string::npos) << r.output;
    EXPECT_EQ(contents(path), small);
}

TEST(BenchtoolEeprom, MissingDeviceFailsWithoutCreatingIt) {
    TempDir dir;
    const std::string path = dir.name("eeprom");
    const auto r = runBenchtool({"-eeprom", "-file=" + path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Error: Cannot open EEPROM"), std::string::npos) << r.output;
    EXPECT_TRUE(contents(path).empty());
    EXPECT_FALSE(std::ifstream(path).good());
}

} // namespace
