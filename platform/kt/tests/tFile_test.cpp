#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

TEST(tFile, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    TempDir d;
    std::string p = d.path() + "/a.bin";
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "old content", 11));
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "new", 3));
    tBlob b;
    ASSERT_TRUE(b.loadFromFile(p.c_str()));
    EXPECT_EQ(std::string(b.getBuf(), b.getBuf() + b.size()), "new");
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
    tStringList l = tFileInfo::getFileList(d.path().c_str(), false, ".png");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "a.png");
    EXPECT_EQ(l[1], "b.png");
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
    EXPECT_FALSE(b.loadFromFile(p.c_str(), 999));
    EXPECT_EQ(b.size(), 4u);
    EXPECT_TRUE(b.loadFromFile(p.c_str(), 1000));
    EXPECT_EQ(b.size(), 1000u);
}

TEST(tFile, AtomicLeftoversAreRemovedAndNeighboursKept) {
    TempDir d;
    const std::string p = d.path() + "/stat.txt";
    ASSERT_TRUE(tFile::writeFileAtomic(p.c_str(), "x", 1));
    for (const char* n : {"stat.txt.tmpA1b2C3", "stat.txt.tmpzzzzzz", "stat.txt.tmp", "stat.txt.tmpA1b2C3x",
                          "other.txt.tmpA1b2C3", "stat.txt.bak"})
        d.file(n, "left");
    tFile::removeAtomicLeftovers(p.c_str());
    EXPECT_EQ(tFileInfo::getFileList(d.path().c_str(), false),
              (tStringList{"other.txt.tmpA1b2C3", "stat.txt", "stat.txt.bak", "stat.txt.tmp", "stat.txt.tmpA1b2C3x"}));
}
