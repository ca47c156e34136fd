/*
 * Exercises pk_fileList, the numbered list of image files in one directory, using a temporary
 * directory, a manual clock and a recording process runner. A list is built from a name filter and
 * a removal callback. Files are created by number with createNewFile, filled chunk by chunk with
 * addToFile and finished with completeFileCreation, while loadDirectory enters accepted files
 * already present. Per-image records (tImageInfo) are read from and written to fileInfo.xml and
 * ttsInfo.xml, and onPcdiFallback removes flagged images through the callback. Further tests cover
 * names that try to leave the directory and calls from several threads.
 */
#include "core/pk_fileList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/image_info_file.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"

namespace {

// Name filter: only .png and .jpg names are entered, so notes.txt and the XML record files are
// not.
bool acceptImages(const tString& name) { return name.endsWith(".png") || name.endsWith(".jpg"); }

// Global because the callback is a plain function pointer; SetUp empties it so tests do not see
// each other's removals.
std::vector<tString> removed;
bool recordRemoval(const tString& name, bool, const char*) {
    removed.push_back(name);
    return true;
}

class FileListTest : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    kt::ScopedManualClock clock_;
    kt::ScopedRecordingRunner runner_;
    std::string images_ = dir_.dir("img");
    // Declared after images_, which must already hold the directory when the list is built.
    pk_fileList list_{images_, &acceptImages, &recordRemoval};

    void SetUp() override { removed.clear(); }
    tString read(const std::string& name) {
        tString text;
        text.loadFromFile((images_ + "/" + name).c_str());
        return text;
    }
};

TEST_F(FileListTest, NewEntriesTakeTheLowestFreeNumber) {
    // Numbers 2 and 1 are taken out of order, so add must pick 3, the lowest free one.
    ASSERT_TRUE(list_.createNewFile("x.png", 2));
    ASSERT_TRUE(list_.createNewFile("y.png", 1));
    EXPECT_EQ(list_.add("z.png")->number, 3);
    // Number 1 is being vacated and does not count as free, and 2 and 3 are taken, so y.png gets
    // 4.
    list_.checkNumber(1);  // y.png moves away from 1
    EXPECT_EQ(list_.get("y.png")->number, 4);
}

TEST_F(FileListTest, LoadDirectoryEntersAcceptedFilesAndDropsLeftovers) {
    dir_.file("img/a.png~", "part");
    dir_.file("img/b.png~", "part");
    dir_.file("img/c.png", "c");
    dir_.file("img/notes.txt", "t");
    // Leftover files ending in ~ are deleted and notes.txt is rejected by the filter, leaving one
    // entry.
    EXPECT_EQ(list_.loadDirectory(), 1u);
    EXPECT_TRUE(list_.enlisted("c.png"));
    EXPECT_FALSE(tFileInfo::exists((images_ + "/a.png~").c_str()));
    EXPECT_FALSE(tFileInfo::exists((images_ + "/b.png~").c_str()));

    // Without a filter nothing is accepted, so even c.png is not entered.
    pk_fileList blind(images_, nullptr, nullptr);
    EXPECT_EQ(blind.loadDirectory(), 0u);
}

TEST_F(FileListTest, TransferPlacesChunksAtTheirOffset) {
    ASSERT_TRUE(list_.createNewFile("t.png", 7));
    const unsigned char first[] = {'a', 'b', 'c'};
    const unsigned char second[] = {'d', 'e'};
    // Offset 0 takes 3 bytes, then offset 3 takes 2. Writing offset 3 again overwrites the same
    // bytes. Offset 9 lies past the current 5 bytes and is refused, as is the unknown number 8.
    ASSERT_NE(list_.addToFile(first, 3, 7, 0), nullptr);
    ASSERT_NE(list_.addToFile(second, 2, 7, 3), nullptr);
    ASSERT_NE(list_.addToFile(second, 2, 7, 3), nullptr);    // repeated: lands on itself
    EXPECT_EQ(list_.addToFile(first, 3, 7, 9), nullptr);     // would leave a hole
    EXPECT_EQ(list_.addToFile(first, 3, 8, 0), nullptr);     // no such number
    EXPECT_FALSE(list_.getFileByNumber(7)->complete);

    // A reload in the middle keeps the partial file and the entry.
    dir_.file("img/other.png", "o");
    // A directory reload must not drop the incomplete entry 7 or its partial file.
    list_.loadDirectory();
    ASSERT_NE(list_.getFileByNumber(7), nullptr);
    EXPECT_EQ(list_.getFileByNumber(7)->name, "t.png");

    ASSERT_TRUE(list_.completeFileCreation(7));
    EXPECT_EQ(read("t.png"), "abcde");
    EXPECT_TRUE(list_.getFileByNumber(7)->complete);
    EXPECT_EQ(list_.filename(7), images_ + "/t.png");
    // The checksum is the SHA-1 of the finished content; an unknown number gives an empty string.
    EXPECT_EQ(list_.checksum(7), tString("abcde").sha1());
    EXPECT_EQ(list_.checksum(99), "");
    EXPECT_FALSE(list_.completeFileCreation(99));
}

TEST_F(FileListTest, HostileStationBusNamesTouchNothing) {
    dir_.file("cfg.xml", "keep");
    dir_.file("img/keep.png", "keep");
    dir_.file("img/cfg.xml", "keep");
    // Covers the record file's own name, parent paths, an absolute path, a newline, "..", an empty
    // name and a ".." inside a path; each is refused and no file is created or changed.
    for (const char* name : {"cfg.xml", "../cfg.xml", "/etc/passwd", "bad\nname.png", "..", "", "a/../keep.png"}) {
        EXPECT_FALSE(list_.createNewFile(name, 1)) << name;
    }
    EXPECT_EQ(list_.count(), 0);
    EXPECT_EQ(read("keep.png"), "keep");
    tString cfg;
    ASSERT_TRUE(cfg.loadFromFile(dir_.name("cfg.xml").c_str()));
    EXPECT_EQ(cfg, "keep");
    EXPECT_EQ(tFileInfo::getFileList(dir_.path().c_str(), false), (tStringList{"cfg.xml"}));
}

TEST_F(FileListTest, UnknownImageGetsDefaultSettingsSavedLater) {
    dir_.file("img/a.png", "a");
    tImageInfo info;
    info.slideshow = true;
    // A known file with no record gets defaults that overwrite what the caller passed in:
    // slideshow and removeOnPcdiFallback false, removeTtsOnPcdiFallback true. Reading writes no
    // file.
    ASSERT_TRUE(list_.getFileConfig("a.png", &info));
    EXPECT_FALSE(info.slideshow);
    EXPECT_FALSE(info.removeOnPcdiFallback);
    EXPECT_TRUE(info.removeTtsOnPcdiFallback);
    EXPECT_FALSE(tFileInfo::exists((images_ + "/fileInfo.xml").c_str()));

    info.slideshow = true;
    info.ttsText = "Linie 5";
    ASSERT_TRUE(list_.setFileConfig(&info, false, true, true));
    // configChanged reports a change once, then resets.
    EXPECT_TRUE(list_.configChanged());
    EXPECT_FALSE(list_.configChanged());
    EXPECT_EQ(read("fileInfo.xml").find("<image name=\"a.png\" id=\"0\" checksum=\"\" slideshow=\"true\" "
                                        "removeOnPcdiFallback=\"false\" removeTtsOnPcdiFallback=\"true\"/>") !=
                  std::string::npos,
              true)
        << read("fileInfo.xml");
    EXPECT_NE(read("ttsInfo.xml").find("<image name=\"a.png\" id=\"0\" ttsText=\"Linie 5\"/>"), std::string::npos);

    tImageInfo stranger;
    stranger.name = "b.png";
    // b.png is neither on disk nor in the list, so its settings are refused.
    EXPECT_FALSE(list_.setFileConfig(&stranger, false, true, true));
}

TEST_F(FileListTest, UnchangedRecordsAreNotRewritten) {
    dir_.file("img/a.png", "a");
    list_.addImageInfo("a.png", 42, "");
    ASSERT_TRUE(list_.saveImageInfoList(false, true, true));
    const tString stamp = list_.configChanged_timeStamp();
    EXPECT_TRUE(list_.configChanged());
    const int64_t written = tFileInfo::changeTime((images_ + "/fileInfo.xml").c_str());
    // Saving the same records 5 s later rewrites nothing: the change time, the timestamp and
    // configChanged all stay as they were.
    clock_->advanceMs(5000);
    list_.saveImageInfoList(false, true, true);
    EXPECT_FALSE(list_.configChanged());
    EXPECT_EQ(list_.configChanged_timeStamp(), stamp);
    EXPECT_EQ(tFileInfo::changeTime((images_ + "/fileInfo.xml").c_str()), written);
}

TEST_F(FileListTest, RecordsOfVanishedFilesAreNotWritten) {
    dir_.file("img/a.png", "a");
    dir_.file("img/b.png", "b");
    list_.addImageInfo("a.png", 1, "");
    list_.addImageInfo("b.png", 2, "");
    // The record of the deleted b.png is left out of the file but stays in memory until
    // refreshImgInfoList(true).
    tFile::removeFile((images_ + "/b.png").c_str());
    list_.saveImageInfoList(true, true, true);
    EXPECT_EQ(read("fileInfo.xml").find("b.png"), std::string::npos);
    EXPECT_EQ(list_.getImageUidList(), (std::vector<uint64_t>{1, 2}));
    list_.refreshImgInfoList(true);
    EXPECT_EQ(list_.getImageUidList(), (std::vector<uint64_t>{1}));
}

TEST_F(FileListTest, LoadingReadsFlagsAndSpeechTextsByIteration) {
    dir_.file("img/a.png", "a");
    dir_.file("img/it's.png", "b");
    dir_.file("img/gone.png~", "");
    // Records carrying the largest 64-bit id, an apostrophe in a name, a path outside the
    // directory and a name with no file; only the first two survive loading.
    dir_.file("img/fileInfo.xml",
              "<imageInfo><image name=\"a.png\" id=\"18446744073709551615\" checksum=\"c\"/>"
              "<image name=\"it's.png\" id=\"3\" slideshow=\"true\" removeOnPcdiFallback=\"true\" "
              "removeTtsOnPcdiFallback=\"false\"/>"
              "<image name=\"../../etc/passwd\" id=\"4\"/><image name=\"missing.png\" id=\"5\"/></imageInfo>");
    // Speech texts are matched by name, not by position in the file.
    dir_.file("img/ttsInfo.xml",
              "<imageInfo><image name=\"it's.png\" ttsText=\"quoted\"/><image name=\"a.png\" ttsText=\"plain\"/>"
              "</imageInfo>");
    ASSERT_TRUE(list_.loadImageInfoList());
    tImageInfo a, b;
    list_.getFileConfig("a.png", &a);
    list_.getFileConfig("it's.png", &b);
    EXPECT_EQ(a.id, UINT64_MAX);
    EXPECT_EQ(a.ttsText, "plain");
    EXPECT_FALSE(a.slideshow);
    EXPECT_TRUE(a.removeTtsOnPcdiFallback);
    EXPECT_EQ(b.ttsText, "quoted");
    EXPECT_TRUE(b.slideshow);
    EXPECT_TRUE(b.removeOnPcdiFallback);
    EXPECT_FALSE(b.removeTtsOnPcdiFallback);
    EXPECT_EQ(list_.getImageUidList(), (std::vector<uint64_t>{UINT64_MAX, 3}));

    // Without a filter no file is accepted, so loading succeeds with no records.
    pk_fileList blind(images_, nullptr, nullptr);
    ASSERT_TRUE(blind.loadImageInfoList());
    EXPECT_TRUE(blind.getImageUidList().empty());

    // A truncated file fails to load and leaves the list empty.
    dir_.file("img/fileInfo.xml", "<imageInfo");
    EXPECT_FALSE(list_.loadImageInfoList());
    EXPECT_TRUE(list_.getImageUidList().empty());
}

TEST_F(FileListTest, PcdiFallbackRemovesFlaggedImagesAndTexts) {
    dir_.file("img/a.png", "a");
    dir_.file("img/b.png", "b");
    // a.png is flagged for removal, b.png only for losing its speech text, as the results below
    // show.
    list_.addImageInfo("a.png", 1, "", "say a", false, true, false);
    list_.addImageInfo("b.png", 2, "", "say b", false, false, true);
    list_.saveImageInfoList(true, true, true);
    list_.onPcdiFallback();
    // Only a.png goes through the callback; b.png keeps its file but loses its text, which is also
    // removed from ttsInfo.xml.
    EXPECT_EQ(removed, (std::vector<tString>{"a.png"}));
    tImageInfo a, b;
    list_.getFileConfig("a.png", &a);
    list_.getFileConfig("b.png", &b);
    EXPECT_EQ(a.ttsText, "say a");
    EXPECT_EQ(b.ttsText, "");
    EXPECT_EQ(read("ttsInfo.xml").find("say b"), std::string::npos);
}

// The controller's remove callback deletes the image and asks the list
// again, perhaps from another thread: the list must not be locked then.
pk_fileList* reentrant = nullptr;
std::thread asker;
std::atomic<bool> answered{false};
// Starts a thread that queries the list and waits up to 200 × 10 ms = 2 s for its answer; if the
// list were still locked, the query would block and answered would stay false.
bool removeAndAsk(const tString& name, bool, const char*) {
    asker = std::thread([name] {
        tImageInfo info;
        reentrant->getFileConfig(name, &info);
        answered = true;
    });
    for (int i = 0; i < 200 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

TEST_F(FileListTest, RemoveCallbackRunsOutsideTheLock) {
    dir_.file("img/a.png", "a");
    pk_fileList list(images_, &acceptImages, &removeAndAsk);
    reentrant = &list;
    answered = false;
    list.addImageInfo("a.png", 1, "", "", false, true, true);
    list.onPcdiFallback();
    // Read before join, so an answer that arrives only after the callback returned counts as a
    // failure.
    const bool inTime = answered;
    asker.join();
    reentrant = nullptr;
    EXPECT_TRUE(inTime);
}

TEST_F(FileListTest, SpeechTextsFromSeveralThreads) {
    dir_.file("img/a.png", "a");
    dir_.file("img/b.png", "b");
    std::thread t1([this] {
        // Two writers on different images with different last flags, plus a reader calling
        // getFileConfig and configChanged, all running at once.
        for (int i = 0; i < 20; ++i) list_.updateTtsTextForImage_ts("a.png", "a" + tString::fromInt(i), false);
    });
    std::thread t2([this] {
        for (int i = 0; i < 20; ++i) list_.updateTtsTextForImage_ts("b.png", "b" + tString::fromInt(i), true);
    });
    std::thread t3([this] {
        for (int i = 0; i < 20; ++i) {
            tImageInfo info;
            list_.getFileConfig("a.png", &info);
            list_.configChanged();
        }
    });
    t1.join();
    t2.join();
    t3.join();
    std::map<tString, tString> texts;
    ASSERT_TRUE(readTtsInfoXml(read("ttsInfo.xml"), texts));
    // Whatever the interleaving, the file ends with each image's last text, a19 and b19.
    EXPECT_EQ(texts["a.png"], "a19");
    EXPECT_EQ(texts["b.png"], "b19");
}

} // namespace
