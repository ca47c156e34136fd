// The frame buffer cache: what it renders, when it renders again, what it
// keeps, and what it gives out.
#include <thread>

#include "fbc_fixture.h"

namespace fbctest {
namespace {

// Pixel values in the tests' pictures. Framebuffer levels read back as 0 for black and 15 for
// white.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF808080;

// Reads one pixel level. The port's framebuffer must be present.
unsigned char level(const tFbcontainer& fbs, uint8_t port, unsigned x, unsigned y) {
    return fbs.getFramebuffer(port)->getPixel(x, y);
}

// Display 0 is served by port 0 alone and display 1 by ports 1 and 2, so each entry holds only its
// own ports.
TEST_F(CacheTest, PictureIsRenderedForEveryLogicalDisplayIntoItsPortFramebuffers) {
    sign().displayCount = 2;
    png("a.png", kBlack);
    auto cache = makeCache();
    cache->checkImages_ts();

    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("a.png", 0, true, &fbs, false));
    ASSERT_NE(fbs.getFramebuffer(0), nullptr);
    EXPECT_EQ(fbs.getFramebuffer(1), nullptr);
    EXPECT_EQ(level(fbs, 0, 10, 10), 0);

    ASSERT_TRUE(cache->getFbForFile_ts("a.png", 1, true, &fbs, false));
    EXPECT_EQ(fbs.getFramebuffer(0), nullptr);
    ASSERT_NE(fbs.getFramebuffer(1), nullptr);
    ASSERT_NE(fbs.getFramebuffer(2), nullptr);
    EXPECT_EQ(level(fbs, 2, 31, 47), 0);
    EXPECT_EQ(sign().highPower.load(), 0);  // every request was given back
}

// Each framebuffer costs w*h/2+4, each entry 4 plus its framebuffers, and the cache 4 plus its
// entries. That gives 4+1540=1544 for display 0, 4+2*772=1548 for display 1, and 3096 in all. A
// large picture costs no more, because only framebuffers are counted.
TEST_F(CacheTest, EntryCostsItsFramebuffersOnly) {
    sign().displayCount = 2;
    png("big.png", kGrey, 1700000000, 640, 480);
    auto cache = makeCache();
    cache->checkImages_ts();  // renders
    cache->checkImages_ts();  // renders nothing and counts
    const unsigned display0 = 4 + (64 * 48 / 2 + 4);
    const unsigned display1 = 4 + 2 * (32 * 48 / 2 + 4);
    EXPECT_EQ(cache->memoryConsumption(), 4 + display0 + display1);
}

// Three passes, three files: pass 1 stores a, pass 2 finds a and stores b, pass 3 stores c.
TEST_F(CacheTest, OnePassRendersOneFile) {
    for (const char* name : {"a.png", "b.png", "c.png"}) png(name, kBlack);
    auto cache = makeCache();
    cache->checkImages_ts();
    EXPECT_EQ(stored(), 1u);
    EXPECT_TRUE(cache->imgBuffered_ts("a.png", 0));
    EXPECT_FALSE(cache->imgBuffered_ts("b.png", 0));
    cache->checkImages_ts();
    cache->checkImages_ts();
    EXPECT_TRUE(cache->imgBuffered_ts("c.png", 0));
}

// The full path is stripped to the same name, and renderIfMissing finds the entry, so nothing is
// rendered again.
TEST_F(CacheTest, UnchangedFileIsNeverRenderedTwice) {
    png("a.png", kBlack);
    auto cache = makeCache();
    for (int pass = 0; pass < 5; ++pass) cache->checkImages_ts();
    tFbcontainer fbs;
    EXPECT_TRUE(cache->getFbForFile_ts("a.png", 0, true, &fbs, true));
    EXPECT_TRUE(cache->getFbForFile_ts(dir_.name("a.png"), 0, true, &fbs, true));
    EXPECT_EQ(stored(), 1u);
}

// Before the lookup the moved time counts as newer. The lookup then finds the same hash and adopts
// the time, so it no longer counts and the next pass renders nothing.
TEST_F(CacheTest, TouchWithoutChangeKeepsTheEntryAndAdoptsTheTime) {
    png("a.png", kBlack, 1700000000);
    auto cache = makeCache();
    cache->checkImages_ts();
    setTime("a.png", 1700000500);
    EXPECT_TRUE(cache->fileIsNewerThanAtLeastOneBufferedFile_ts("a.png"));
    tFbcontainer fbs;
    EXPECT_TRUE(cache->getFbForFile_ts("a.png", 0, true, &fbs, false));
    EXPECT_TRUE(log_.contains("but content is the same, renew modification time"));
    EXPECT_FALSE(cache->fileIsNewerThanAtLeastOneBufferedFile_ts("a.png"));
    cache->checkImages_ts();
    EXPECT_EQ(stored(), 1u);
}

// The pass's lookup erases the stale entry and the same pass renders the white picture again.
TEST_F(CacheTest, ChangedContentDropsTheEntryAndTheNextPassRendersIt) {
    png("a.png", kBlack, 1700000000);
    auto cache = makeCache();
    cache->checkImages_ts();
    png("a.png", kWhite, 1700000100);
    cache->checkImages_ts();
    EXPECT_TRUE(log_.contains("modification time and content of file a.png changed, remove entry"));
    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("a.png", 0, true, &fbs, false));
    EXPECT_EQ(level(fbs, 0, 10, 10), 15);
    EXPECT_EQ(stored(), 2u);
}

// The lookup sees the file gone and drops the entry. Without renderIfMissing nothing is rendered.
TEST_F(CacheTest, RemovedFileLosesItsEntry) {
    png("a.png", kBlack);
    auto cache = makeCache();
    cache->checkImages_ts();
    ASSERT_EQ(::remove(dir_.name("a.png").c_str()), 0);
    tFbcontainer fbs;
    EXPECT_FALSE(cache->getFbForFile_ts("a.png", 0, true, &fbs, false));
    EXPECT_FALSE(cache->imgBuffered_ts("a.png", 0));
}

// The two spaces split the 64 pixel width, so x 5 is on the black half and x 60 on the white half.
TEST_F(CacheTest, LayoutWhoseTimeMovedIsAlwaysRenderedAgain) {
    dir_.file("page.xrt",
              "<xLayout><entry type='row'><entry type='space' width='50' bgColor='FF000000'/>"
              "<entry type='space' width='50' bgColor='FFFFFFFF'/></entry></xLayout>");
    setTime("page.xrt", 1700000000);
    auto cache = makeCache();
    cache->checkImages_ts();
    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("page.xrt", 0, true, &fbs, false));
    EXPECT_EQ(level(fbs, 0, 5, 24), 0);
    EXPECT_EQ(level(fbs, 0, 60, 24), 15);
    EXPECT_TRUE(log_.contains("iBuf: xml rendered (64/48 - frm 0 [log disp])"));

    // Only the time moves, yet a layout is rendered again; a picture would just adopt the time.
    setTime("page.xrt", 1700000001);  // same content
    cache->checkImages_ts();
    EXPECT_TRUE(log_.contains("iBuf: file to look for is a xml file, rerender"));
    EXPECT_EQ(stored(), 2u);
}

TEST_F(CacheTest, FileThatIsNoLayoutGivesNoBlankPage) {
    dir_.file("notes.xrt", "this is not xml");
    auto cache = makeCache();
    EXPECT_FALSE(cache->addFile_ts("notes.xrt", 0));
    EXPECT_FALSE(cache->imgBuffered_ts("notes.xrt", 0));
}

// The entry for display 0 is stored first, so the first clear by name removes it and the second
// removes display 1's.
TEST_F(CacheTest, FileForTwoDisplaysHasTwoEntriesAndClearingByNameTakesTheFirst) {
    sign().displayCount = 2;
    png("a.png", kBlack);
    auto cache = makeCache();
    cache->checkImages_ts();
    ASSERT_TRUE(cache->imgBuffered_ts("a.png", 0));
    ASSERT_TRUE(cache->imgBuffered_ts("a.png", 1));
    EXPECT_TRUE(cache->clearBufferdImage_ts("a.png"));
    EXPECT_FALSE(cache->imgBuffered_ts("a.png", 0));
    EXPECT_TRUE(cache->imgBuffered_ts("a.png", 1));
    EXPECT_TRUE(log_.contains("iBuf: clr fbc for a.png file "));
    EXPECT_TRUE(cache->clearBufferdImage_ts("a.png"));
    EXPECT_FALSE(cache->clearBufferdImage_ts("a.png"));
}

// The frame covers x 16 to 47 and y 8 to 31 of display 0. (20, 12) lies inside it; (5, 4) and (60,
// 40) lie outside and stay white.
TEST_F(CacheTest, FrameIdRendersIntoTheFrameAreaOfTheDefaultDisplay) {
    png("a.png", kBlack, 1700000000, 32, 24);
    auto cache = makeCache();
    ASSERT_TRUE(cache->addFile_ts("a.png", 7));
    EXPECT_TRUE(log_.contains("iBuf: added img (d/f: 7, bs: 1, dua:64:48, ar:16:8:32:24)"));
    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("a.png", 7, true, &fbs, false));
    EXPECT_EQ(level(fbs, 0, 20, 12), 0);
    EXPECT_EQ(level(fbs, 0, 5, 4), 15);
    EXPECT_EQ(level(fbs, 0, 60, 40), 15);
    EXPECT_FALSE(cache->addFile_ts("a.png", 8));  // neither a display nor a frame
    EXPECT_TRUE(log_.contains("iBuf: could not find array for disp/frame 8"));
}

// Display 1 gets the same page, converted at display 0's size and then fitted to its own two
// panels.
TEST_F(CacheTest, PdfIsRenderedFromItsFirstPageAtTheDefaultDisplaysSize) {
    sign().displayCount = 2;
    const std::string pdf = std::string(OVRA_SOURCE_DIR) + "/content/pdf/tests/data/shapes.pdf";
    tString content;
    ASSERT_TRUE(content.loadFromFile(pdf.c_str()));
    dir_.file("doc.pdf", content);
    auto cache = makeCache();
    ASSERT_TRUE(cache->addFile_ts("doc.pdf", 0));
    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("doc.pdf", 0, true, &fbs, false));
    // An A4 page fitted into 64 x 48: a portrait page in the middle, its top
    // left quarter black.
    EXPECT_LT(level(fbs, 0, 24, 10), 4);
    EXPECT_EQ(level(fbs, 0, 40, 10), 15);
    EXPECT_EQ(level(fbs, 0, 2, 10), 15);

    ASSERT_TRUE(cache->addFile_ts("doc.pdf", 1));
    ASSERT_TRUE(cache->getFbForFile_ts("doc.pdf", 1, true, &fbs, false));
    EXPECT_LT(level(fbs, 1, 24, 10), 4);

    dir_.file("empty.pdf", "%PDF-1.4 nothing");
    EXPECT_FALSE(cache->addFile_ts("empty.pdf", 0));
    EXPECT_TRUE(log_.contains("iBuf: pdf has no pages"));
}

// After the first pass removes the broken file it is no longer listed, so the later passes neither
// remove nor journal it again. The good picture is still stored.
TEST_F(CacheTest, UndecodableJpegIsDeletedAndJournalledOnce) {
    dir_.file("broken.jpg", "not a jpeg at all");
    setTime("broken.jpg", 1700000000);
    png("good.png", kBlack);
    auto cache = makeCache();
    for (int pass = 0; pass < 4; ++pass) cache->checkImages_ts();
    EXPECT_FALSE(tFileInfo::exists(dir_.name("broken.jpg").c_str()));
    ASSERT_EQ(sign().removed.size(), 1u);
    EXPECT_EQ(sign().removed[0], "broken.jpg|img unsupoorted");
    ASSERT_EQ(sign().journal.size(), 1u);
    EXPECT_EQ(sign().journal[0], "removed unloadable image file (broken.jpg)");
    EXPECT_TRUE(log_.contains("iBuf: unsupported file, can't show image, remove it! (name: 'broken.jpg')"));
    EXPECT_TRUE(cache->imgBuffered_ts("good.png", 0));
}

// The clock stands 1 s after the file's change time, inside the 2 s settle time, so the failure is
// plain and nothing is removed.
TEST_F(CacheTest, PictureThatIsStillArrivingIsNotDeleted) {
    dir_.file("coming.jpg", "\xff\xd8\xff half a jpeg");
    clock_->setWallSeconds(tFileInfo::changeTime(dir_.name("coming.jpg").c_str()) + 1);
    auto cache = makeCache();
    EXPECT_FALSE(cache->addFile_ts("coming.jpg", 0));
    EXPECT_TRUE(tFileInfo::exists(dir_.name("coming.jpg").c_str()));
    EXPECT_TRUE(sign().removed.empty());
    EXPECT_TRUE(sign().journal.empty());
}

// All twelve files share one time, so once ten are stored the remaining two are never newer and
// never rendered.
TEST_F(CacheTest, FullCacheRendersOnlyNewerFilesAndReplacesTheLeastRecentlyUsed) {
    sign().capacity = 10;
    char name[16];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(name, sizeof name, "f%02d.png", i);
        png(name, kBlack, 1700000000);
    }
    auto cache = makeCache();
    for (int pass = 0; pass < 15; ++pass) cache->checkImages_ts();
    EXPECT_EQ(stored(), 10u);
    EXPECT_FALSE(cache->imgBuffered_ts("f10.png", 0));
    EXPECT_FALSE(cache->imgBuffered_ts("f11.png", 0));

    // Every entry but f03 is asked for later.
    tFbcontainer fbs;
    // Moving the clock makes every touched entry newer in use than f03, which becomes the least
    // recently used.
    clock_->advanceMs(5000);
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "f%02d.png", i);
        if (i == 3) continue;
        ASSERT_TRUE(cache->getFbForFile_ts(name, 0, true, &fbs, false));
    }
    // Only f11 is newer now. It is rendered over f03, and f10 still waits.
    setTime("f11.png", 1700000100);
    cache->checkImages_ts();
    EXPECT_TRUE(log_.contains("iBuf: file 'f11.png' is newer than at least one allready buffered file"));
    EXPECT_TRUE(cache->imgBuffered_ts("f11.png", 0));
    EXPECT_FALSE(cache->imgBuffered_ts("f03.png", 0));
    EXPECT_FALSE(cache->imgBuffered_ts("f10.png", 0));
    EXPECT_TRUE(log_.contains("iBuf: delete old entry and reuse it"));

    // An older file comes in only when someone asks for it.
    ASSERT_TRUE(cache->getFbForFile_ts("f10.png", 0, true, &fbs, true));
    EXPECT_TRUE(cache->imgBuffered_ts("f10.png", 0));
    int buffered = 0;
    for (int i = 0; i < 12; ++i) {
        std::snprintf(name, sizeof name, "f%02d.png", i);
        buffered += cache->imgBuffered_ts(name, 0);
    }
    EXPECT_EQ(buffered, 10);
}

// Without forced dithering, grey maps to a middle level. Forced 1-bit dithering leaves only 0 and
// 15, mixed in roughly equal share.
TEST_F(CacheTest, WideTemperatureModeDithersToOneBitEvenWithDitheringOff) {
    png("grey.png", kGrey);
    auto cache = makeCache();
    ASSERT_TRUE(cache->addFile_ts("grey.png", 0));
    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("grey.png", 0, true, &fbs, false));
    EXPECT_NE(level(fbs, 0, 10, 10), 0);
    EXPECT_NE(level(fbs, 0, 10, 10), 15);

    sign().wideTemperature = true;
    // Rendering again replaces the entry, so the second read sees the dithered version.
    ASSERT_TRUE(cache->addFile_ts("grey.png", 0));
    ASSERT_TRUE(cache->getFbForFile_ts("grey.png", 0, true, &fbs, false));
    int black = 0;
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            const unsigned char l = level(fbs, 0, x, y);
            ASSERT_TRUE(l == 0 || l == 15) << x << "," << y << ": " << int(l);
            black += l == 0;
        }
    EXPECT_GT(black, 64 * 48 / 4);
    EXPECT_LT(black, 64 * 48 * 3 / 4);
}

// Display 1's entry has ports 1 and 2 only. Port 0 has no target, and port 2's source is 64 wide
// against a 32 wide target, so only port 1 is written.
TEST_F(CacheTest, WritingBackFillsOnlyPortsBothSidesHave) {
    sign().displayCount = 2;
    png("a.png", kBlack);
    auto cache = makeCache();
    cache->checkImages_ts();

    tFbcontainer in;
    framebuffer_epson white(32, 48, false);
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 32; ++x) white.setPixel(x, y, 15);
    framebuffer_epson wrongSize(64, 48, false);
    in.addFramebufferCopy(0, &white);
    in.addFramebufferCopy(1, &white);
    in.addFramebufferCopy(2, &wrongSize);
    EXPECT_EQ(cache->updateFbForFile_ts("a.png", 1, &in), 1);
    EXPECT_TRUE(log_.contains("iBuf: [0] no port buffer"));

    tFbcontainer out;
    ASSERT_TRUE(cache->getFbForFile_ts("a.png", 1, true, &out, false));
    EXPECT_EQ(level(out, 1, 5, 5), 15);
    EXPECT_EQ(level(out, 2, 5, 5), 0);

    EXPECT_EQ(cache->updateFbForFile_ts("a.png", 1, nullptr), -1);
    EXPECT_EQ(cache->updateFbForFile_ts("", 1, &in), -1);
    // Null container, empty name and an unbuffered name all give -1.
    EXPECT_EQ(cache->updateFbForFile_ts("other.png", 1, &in), -1);
}

// The files exist so each entry gets a hash and change time; their content is not decoded here.
TEST_F(CacheTest, ClearingByEndingIgnoresCase) {
    auto cache = makeCache();
    tImage image(8, 8);
    for (const char* name : {"a.svg", "b.SVG", "c.png"}) {
        dir_.file(name, "x");
        ASSERT_TRUE(cache->addImage_ts(name, &image, 0));
    }
    EXPECT_TRUE(cache->clearBufferdImageByExtension_ts(".Svg"));
    EXPECT_FALSE(cache->imgBuffered_ts("a.svg", 0));
    EXPECT_FALSE(cache->imgBuffered_ts("b.SVG", 0));
    EXPECT_TRUE(cache->imgBuffered_ts("c.png", 0));
    EXPECT_FALSE(cache->clearBufferdImageByExtension_ts(".svg"));
    cache->clear_ts();
    EXPECT_FALSE(cache->imgBuffered_ts("c.png", 0));
    EXPECT_TRUE(log_.contains("iBuf: clear complete"));
}

// A miss clears the container. A file that does not exist is a plain failure, not an unloadable
// one, so nothing is removed.
TEST_F(CacheTest, MissingEntryGivesAnEmptyContainer) {
    png("a.png", kBlack);
    auto cache = makeCache();
    ASSERT_TRUE(cache->addFile_ts("a.png", 0));
    tFbcontainer fbs;
    ASSERT_TRUE(cache->getFbForFile_ts("a.png", 0, true, &fbs, false));
    EXPECT_FALSE(cache->getFbForFile_ts("b.png", 0, true, &fbs, false));
    EXPECT_EQ(fbs.getFramebuffer(0), nullptr);
    EXPECT_FALSE(cache->getFbForFile_ts("missing.png", 0, true, &fbs, true));
    EXPECT_TRUE(log_.contains("iBuf: file 'missing.png' not found"));
    EXPECT_TRUE(sign().removed.empty());
}

// Each name fails the relative-path check. The full path inside the work directory is still
// accepted.
TEST_F(CacheTest, NamesLeavingTheWorkDirectoryAreRefused) {
    png("a.png", kBlack);
    auto cache = makeCache();
    for (const char* name : {"../a.png", "/etc/a.png", "Images/../../a.png"}) {
        EXPECT_FALSE(cache->addFile_ts(name, 0)) << name;
        EXPECT_FALSE(cache->imgBuffered_ts(name, 0)) << name;
    }
    EXPECT_TRUE(log_.contains("iBuf: file name refused: '../a.png'"));
    EXPECT_TRUE(cache->addFile_ts(dir_.name("a.png"), 0));
}

// The second thread waits for the rendering turn, then finds the first thread's entry, so both
// succeed with one stored entry.
TEST_F(CacheTest, TwoThreadsAskingForTheSameMissingFileRenderItOnce) {
    png("a.png", kBlack);
    auto cache = makeCache();
    std::atomic<int> found{0};
    auto ask = [&] {
        tFbcontainer fbs;
        found += cache->getFbForFile_ts("a.png", 0, true, &fbs, true);
    };
    std::thread first(ask), second(ask);
    first.join();
    second.join();
    EXPECT_EQ(found.load(), 2);
    EXPECT_EQ(stored(), 1u);
}

// Polls for up to 200 times 20 ms. Resetting the cache stops its thread and clears the list, which
// the log line confirms.
TEST_F(CacheTest, ThreadFindsANewPictureByItself) {
    auto cache = makeCache();
    ASSERT_TRUE(cache->start());
    png("new.png", kBlack);
    bool buffered = false;
    for (int i = 0; i < 200 && !buffered; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        buffered = cache->imgBuffered_ts("new.png", 0);
    }
    EXPECT_TRUE(buffered);
    cache.reset();
    EXPECT_TRUE(log_.contains("iBuf: clear complete"));
}

} // namespace
} // namespace fbctest
