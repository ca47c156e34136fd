/*
 * Tests the two generated test pictures: the ramp's size and its grey values at chosen points, and
 * that writing the pictures into a work directory gives both the ramp and a text page when the
 * font file exists. It also checks that with a missing font the call still succeeds but writes
 * only the ramp. The page is checked only loosely: some dark pixel near the top left and white
 * paper further down.
 */
#include "test/test_images.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kt/tFile.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

// A system font copied into the temp directory under the name the writer is given, so the test
// does not depend on that font sitting in the work directory.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// Keeps only the low 8 bits of the pixel value, which the assertions treat as the grey level.
uint8_t grey(const tImage& image, uint32_t x, uint32_t y) { return uint8_t(image.getPixel(x, y)); }

TEST(TestImages, TheRampRunsFromBlackEdgesToTheWhiteCorner) {
    tImage ramp;
    epdctest::drawRamp(&ramp);
    ASSERT_EQ(1200u, ramp.width());
    ASSERT_EQ(1600u, ramp.height());
    // The whole left column stays black from top to bottom, and the top row is black out to the
    // right edge.
    for (uint32_t y : {0u, 1u, 800u, 1599u}) EXPECT_EQ(0, grey(ramp, 0, y)) << y;
    EXPECT_EQ(0, grey(ramp, 1199, 0));
    EXPECT_EQ(63, grey(ramp, 600, 800));     // 122 400 000 / 1 920 000
    EXPECT_EQ(127, grey(ramp, 1199, 800));   // 244 596 000 / 1 920 000
    EXPECT_EQ(254, grey(ramp, 1199, 1599));  // 488 886 255 / 1 920 000
}

TEST(TestImages, BothPicturesAreWrittenTheClosingPageOnlyWithItsFont) {
    testsupport::TempDir dir;
    const tString work = tString(dir.dir("work")).completePath();
    std::filesystem::copy_file(kFont, dir.name("courbd.ttf"));
    ASSERT_TRUE(epdctest::writeTestImages(work, dir.name("courbd.ttf")));
    tImage ramp, page;
    ASSERT_TRUE(ramp.loadPng(work + "epdcTestImg1.png", false));
    EXPECT_EQ(63, grey(ramp, 600, 800));
    ASSERT_TRUE(page.loadPng(work + "epdcTestImg2.png", false));
    EXPECT_EQ(1200u, page.width());
    // Black text somewhere in the first line, white below it.
    bool black = false;
    // Searches the band of rows 20 to 79 and columns 20 to 599 for any pixel darker than 64,
    // stopping at the first one.
    for (uint32_t y = 20; y < 80 && !black; ++y)
        for (uint32_t x = 20; x < 600 && !black; ++x) black = grey(page, x, y) < 64;
    EXPECT_TRUE(black);
    EXPECT_EQ(255, grey(page, 600, 800));

    // With the page removed, a second run with a font that does not exist must still report
    // success, recreate the ramp and leave the page unwritten.
    tFile::removeFile((work + "epdcTestImg2.png").c_str());
    EXPECT_TRUE(epdctest::writeTestImages(work, dir.name("none.ttf")));
    EXPECT_TRUE(tFileInfo::exists((work + "epdcTestImg1.png").c_str()));
    EXPECT_FALSE(tFileInfo::exists((work + "epdcTestImg2.png").c_str()));
}

} // namespace
