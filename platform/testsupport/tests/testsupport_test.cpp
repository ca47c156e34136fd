/*
 * Checks the test helpers against their promises: TempDir's removal and uniqueness, LogCapture's
 * collection, its exclusivity and its hand-back to stderr, and waitUntil's early return and scaled
 * give-up. The environment and the log sink belong to the whole process. Each test therefore puts
 * back whatever it changed in them before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kt/log.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

// Reads the whole file as bytes; a missing file yields an empty string.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TempDir, GoesWithEverythingInIt) {
    std::string path;
    {
        TempDir dir("support");
        path = dir.path();
        EXPECT_TRUE(std::filesystem::is_directory(path));
        const std::string sub = dir.dir("a/b");
        EXPECT_EQ(sub, path + "/a/b");
        EXPECT_EQ(contentOf(dir.file("a/b/c.txt", "text")), "text");
        // The expected string is built with an explicit length so its leading zero byte is
        // counted.
        EXPECT_EQ(contentOf(dir.file("bytes", std::vector<uint8_t>{0, 1, 2})), std::string("\0\1\2", 3));
        EXPECT_FALSE(std::filesystem::exists(dir.name("not-made")));
    }
    // Checked after the scope ends, so this tests that the destructor removed the nested
    // a/b/c.txt.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempDir, EveryOneIsItsOwnUnderTmpdir) {
    TempDir outer;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    // TMPDIR is pointed at another TempDir so the new ones can be shown to land under it.
    setenv("TMPDIR", outer.path().c_str(), 1);
    {
        TempDir a("same"), b("same");
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(a.path().rfind(outer.path() + "/same-", 0), 0u) << a.path();
    }
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // Empty once a and b are gone, which shows both destructors removed their directories.
    EXPECT_TRUE(std::filesystem::is_empty(outer.path()));
}

TEST(LogCapture, HoldsTheLinesLoggedWhileItLives) {
    {
        LogCapture log;
        kt::logf("xml: cannot read %s", "a.xml");
        LogCapture::sink("png: bad chunk");
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"xml: cannot read a.xml", "png: bad chunk"}));
        EXPECT_EQ(log.count("cannot"), 1u);
        EXPECT_TRUE(log.contains("png:"));
        EXPECT_FALSE(log.contains("pdf:"));
        // The second capture throws from its constructor, so its destructor never runs and the
        // first capture stays installed.
        EXPECT_THROW(LogCapture second, std::logic_error);
        log.clear();
        EXPECT_TRUE(log.lines().empty());
        kt::logf("after clear");
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // With the capture gone, kt logging reaches stderr again.
    testing::internal::CaptureStderr();
    kt::logf("back on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "back on stderr\n");
    // A new capture starts empty because the destructor cleared the shared lines.
    LogCapture again;
    EXPECT_TRUE(again.lines().empty());
}

TEST(LogCapture, TakesLinesFromManyThreads) {
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) kt::logf("thread %d line %d", t, i);
        });
    for (std::thread& t : threads) t.join();
    // All 400 lines from four threads arrive, 100 of them from thread 3, so none were lost or
    // merged.
    EXPECT_EQ(log.count("thread"), 400u);
    EXPECT_EQ(log.count("thread 3 "), 100u);
}

TEST(WaitUntil, GoesOnOnceTheStateHoldsAndGivesUpAfterItsScaledTimeOut) {
    std::atomic<bool> set{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        set = true;
    });
    // The long limit would only end a failed run; the call returns as soon as the setter's flag
    // holds.
    EXPECT_TRUE(testsupport::waitUntil([&] { return set.load(); }, 60000));
    setter.join();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(testsupport::waitUntil([] { return false; }, 100));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Compared with the scaled time, since waitUntil multiplies its limit by timeScale().
    EXPECT_GE(waited, std::chrono::milliseconds(testsupport::scaledMs(100)));
    EXPECT_GE(testsupport::timeScale(), 1);
}

} // namespace
