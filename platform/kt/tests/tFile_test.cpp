/*
 * Checks the file helpers in a temporary directory: atomic whole-file replacement, appending, file
 * information and listing, tBlob's size cap and removal of leftover temporaries. The durability
 * tests install a FileCallRecorder. It records the write, fsync, rename and directory-sync calls
 * made under a directory and can make the next matching call fail with a chosen errno. LogCapture
 * counts logged messages so each failure's report can be checked.
 */
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "testsupport/file_call_recorder.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

using testsupport::TempDir;

namespace {

// The directory's path as the kernel resolves it (the recorder's paths).
std::string resolved(const std::string& path) {
    // realpath resolves symlinks in the temporary directory's path, since the recorder names files
    // by their resolved paths. When resolution fails, the path is returned as given.
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string contentOf(const std::string& path) {
    tBlob b;
    // A missing or unreadable file reads as "<missing>", so comparing it with expected content
    // fails visibly instead of matching empty text.
    return b.loadFromFile(path.c_str()) ? std::string(b.getBuf(), b.getBuf() + b.size()) : "<missing>";
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

} // namespace

TEST(tFile, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    TempDir d;
    std::string p = d.path() + "/a.bin";
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "old content", 11));
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "new", 3));
    tBlob b;
    ASSERT_TRUE(b.loadFromFile(p.c_str()));
    EXPECT_EQ(std::string(b.getBuf(), b.getBuf() + b.size()), "new");
    // Only a.bin remains after two replacements, so no temporary is left behind.
    EXPECT_EQ(tFileInfo::getFileList(d.path().c_str(), false).size(), 1u);
}

TEST(tFile, AtomicWriteIntoMissingDirectoryFails) {
    TempDir d;
    std::string p = d.path() + "/missing/a.bin";
    testsupport::LogCapture log;
    EXPECT_FALSE(tFile::writeFileAtomic(p.c_str(), "x", 1));
    EXPECT_EQ(log.count("file: cannot create temporary file for " + p), 1u);
}

TEST(tFile, AppendAndFileInfo) {
    TempDir d;
    std::string p = d.path() + "/log.txt";
    {
        tFile f(tFile::APPEND, p.c_str());
        ASSERT_TRUE(f.isOpen());
        EXPECT_TRUE(f.add(tString("one\n")));
        EXPECT_TRUE(f.close());
    }
    {
        tFile f(tFile::APPEND, p.c_str());
        EXPECT_TRUE(f.add(tString("two\n")));
    }
    // Two appends of four bytes through separate openings give eight bytes, so the second opening
    // appended instead of truncating. A missing file reads as size -1 and an empty digest.
    EXPECT_EQ(tFileInfo::size(p.c_str()), 8);
    EXPECT_EQ(tFileInfo::sha1(p.c_str()), tString("one\ntwo\n").sha1(true));
    EXPECT_TRUE(tFileInfo::exists(p.c_str()));
    EXPECT_FALSE(tFileInfo::isDirectory(p.c_str()));
    EXPECT_EQ(tFileInfo::size((d.path() + "/none").c_str()), -1);
    EXPECT_EQ(tFileInfo::sha1((d.path() + "/none").c_str()), "");
}

TEST(tFileInfo, ListFiltersByEndingAndSkipsDirectories) {
    TempDir d;
    for (const char* n : {"b.png", "a.png", "c.PNG", "x.txt"}) {
        std::string p = d.path() + "/" + n;
        tFile::writeFileAtomic(p.c_str(), "x", 1);
    }
    mkdir((d.path() + "/dir.png").c_str(), 0755);
    // Matching on the ending is case-sensitive, so c.PNG is left out. The directory dir.png is
    // skipped, and the names come back sorted although b.png was written first.
    tStringList l = tFileInfo::getFileList(d.path().c_str(), false, ".png");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "a.png");
    EXPECT_EQ(l[1], "b.png");
    // With the second argument true, each entry is the full path instead of the bare name.
    tStringList full = tFileInfo::getFileList(d.path().c_str(), true, ".txt");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0], d.path() + "/x.txt");
}

TEST(tBlob, RefusesFilesAboveTheCap) {
    TempDir d;
    std::string p = d.path() + "/big";
    std::string data(1000, 'z');
    tFile::writeFileAtomic(p.c_str(), data.data(), data.size());
    tBlob b;
    b.setBlob("keep", 4);
    // A 999-byte cap refuses the 1000-byte file and leaves the blob's earlier four bytes in place.
    // A cap equal to the file's size is accepted.
    EXPECT_FALSE(b.loadFromFile(p.c_str(), 999));
    EXPECT_EQ(b.size(), 4u);
    EXPECT_TRUE(b.loadFromFile(p.c_str(), 1000));
    EXPECT_EQ(b.size(), 1000u);
}

TEST(tFile, AtomicLeftoversAreRemovedAndNeighboursKept) {
    TempDir d;
    const std::string p = d.path() + "/stat.txt";
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "x", 1));
    // Only names made of the file's name, ".tmp" and exactly six letters or digits are removed.
    // The bare ".tmp", a seven-character suffix, another file's temporary and a ".bak" all
    // survive.
    for (const char* n : {"stat.txt.tmpA1b2C3", "stat.txt.tmpzzzzzz", "stat.txt.tmp", "stat.txt.tmpA1b2C3x",
                          "other.txt.tmpA1b2C3", "stat.txt.bak"})
        d.file(n, "left");
    tFile::removeAtomicLeftovers(p.c_str());
    EXPECT_EQ(tFileInfo::getFileList(d.path().c_str(), false),
              (tStringList{"other.txt.tmpA1b2C3", "stat.txt", "stat.txt.bak", "stat.txt.tmp", "stat.txt.tmpA1b2C3x"}));
}

// A save is durable once reported: the temporary is written and synced,
// renamed over the file, and then the directory is synced, so a power cut
// cannot take the rename back.
TEST(tFileDurability, DirectoryIsSyncedAfterTheRename) {
    TempDir d;
    const std::string dir = resolved(d.path());
    const std::string p = d.path() + "/a.bin";
    testsupport::FileCallRecorder calls;
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "content", 7));
    const std::vector<std::string> seen = calls.calls(dir);
    // The four calls under the directory must come in this order: write and fsync the temporary,
    // rename it over the target, then sync the directory.
    ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(startsWith(seen[0], "write " + dir + "/a.bin.tmp")) << seen[0];
    EXPECT_TRUE(startsWith(seen[1], "fsync " + dir + "/a.bin.tmp")) << seen[1];
    EXPECT_TRUE(startsWith(seen[2], "rename " + dir + "/a.bin.tmp")) << seen[2];
    EXPECT_EQ(seen[2].substr(seen[2].rfind(' ') + 1), dir + "/a.bin");
    EXPECT_EQ(seen[3], "fsync-directory " + dir);
    EXPECT_EQ(contentOf(p), "content");
}

// Whichever step fails, the old file stays whole, the temporary is removed
// (and its removal synced) and the failure is reported and logged.
TEST(tFileDurability, FailedStepKeepsTheOldFileWhole) {
    struct Case {
        const char* kind;
        int error;
    };
    // Each case fails the first matching call on the temporary with the given errno. fsync and
    // rename are each tried with two different errors.
    const Case cases[] = {{"write", ENOSPC}, {"fsync", EIO}, {"fsync", ENOSPC}, {"rename", EIO}, {"rename", ENOSPC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::strerror(c.error));
        TempDir d;
        const std::string dir = resolved(d.path());
        const std::string p = d.path() + "/keep.txt";
        ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "old content", 11));
        testsupport::LogCapture log;
        testsupport::FileCallRecorder calls;
        calls.failNext(c.kind, dir + "/keep.txt.tmp", c.error);
        EXPECT_FALSE(tFile::writeFileAtomic(p.c_str(), "new", 3));
        EXPECT_EQ(contentOf(p), "old content");
        EXPECT_EQ(tFileInfo::getFileList(d.path().c_str(), false), tStringList{"keep.txt"});
        const bool renaming = std::string(c.kind) == "rename";
        const std::string logged =
            (renaming ? " to " + p : "file: writing " + p) + " failed: " + std::strerror(c.error);
        EXPECT_EQ(log.count(logged), 1u) << logged;
        const std::vector<std::string> seen = calls.calls(dir);
        ASSERT_FALSE(seen.empty());
        // Even on failure the directory is synced last, so the temporary's removal is made
        // durable. A rename is attempted only in the rename cases.
        EXPECT_EQ(seen.back(), "fsync-directory " + dir);
        EXPECT_EQ(calls.calls("rename").size(), renaming ? 1u : 0u);
    }
}

// A failing directory sync leaves the new file in place but reports the
// save as not made durable.
TEST(tFileDurability, FailedDirectorySyncIsReported) {
    TempDir d;
    const std::string dir = resolved(d.path());
    const std::string p = d.path() + "/cfg.xml";
    testsupport::LogCapture log;
    testsupport::FileCallRecorder calls;
    calls.failNext("fsync-directory", dir, EIO);
    EXPECT_FALSE(tFile::writeFileAtomic(p.c_str(), "new", 3));
    EXPECT_EQ(contentOf(p), "new");
    // The message names the directory as derived from the given path, with a trailing slash, not
    // the resolved one.
    EXPECT_EQ(log.count("file: syncing directory " + d.path() + "/ failed: Input/output error"), 1u);
}

TEST(tFileDurability, RemovedLeftoversAreSynced) {
    TempDir d;
    const std::string dir = resolved(d.path());
    const std::string p = d.path() + "/stat.txt";
    testsupport::FileCallRecorder calls;
    tFile::removeAtomicLeftovers(p.c_str());
    EXPECT_TRUE(calls.calls().empty());  // nothing removed, nothing to sync
    d.file("stat.txt.tmpA1b2C3", "left");
    tFile::removeAtomicLeftovers(p.c_str());
    // One removed leftover causes exactly one directory sync.
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"fsync-directory " + dir}));
    EXPECT_FALSE(tFileInfo::exists((d.path() + "/stat.txt.tmpA1b2C3").c_str()));
}
