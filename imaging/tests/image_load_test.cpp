// Choosing a decoder by name and the table of supported types.
#include <gtest/gtest.h>

#include "kt/tBlob.h"
#include "tImage.h"

namespace {
// Joins the OVRA_TEST_DATA directory and the relative name with a slash, so test files are
// addressed as real/... or made/... below.
std::string testFile(const std::string& name) { return std::string(OVRA_TEST_DATA) + "/" + name; }
} // namespace

// Files are matched on their ending only in lower case, while the blob loader also accepts
// upper-case PNG and JPEG endings; a blob named .pgm fails even though it holds PNG data, and a
// null blob fails.
TEST(ImageLoad, DispatchByExactEnding) {
    tImage img;
    EXPECT_TRUE(img.load(testFile("real/rgba.png"), "test", true));
    EXPECT_EQ(6u, img.height());
    EXPECT_TRUE(img.load(testFile("real/rose_420.jpg"), "test", false));
    EXPECT_EQ(70u, img.width());

    // Mixed-case endings are not taken, whatever the file holds.
    for (const char* name : {"x.Png", "x.Jpg", "x.jpG", "x.Pgm", "x.Svg", "x.bmp", "x", "png"})
        EXPECT_FALSE(img.load(testFile(name), "test", false)) << name;

    tBlob png, jpeg;
    ASSERT_TRUE(png.loadFromFile(testFile("real/rgba.png").c_str()));
    ASSERT_TRUE(jpeg.loadFromFile(testFile("real/grey.jpg").c_str()));
    EXPECT_TRUE(img.loadFromBlob("a.PNG", &png, "test", true));
    EXPECT_TRUE(img.loadFromBlob("a.JPEG", &jpeg, "test", false));
    // 256 is the width of real/grey.jpg, so this shows the JPEG blob load replaced the pixels of
    // the PNG loaded before it.
    EXPECT_EQ(256u, img.width());
    EXPECT_FALSE(img.loadFromBlob("a.pgm", &png, "test", false));
    EXPECT_FALSE(img.loadFromBlob("a.Png", &png, "test", false));
    EXPECT_FALSE(img.loadFromBlob("a.jpg", nullptr, "test", false));
}

TEST(ImageLoad, ConstructorLeavesAnEmptyImageOnFailure) {
    tImage ok(tString(testFile("real/palette2.png")), "test", false);
    EXPECT_EQ(16u, ok.width());
    // The JPEG decoder refuses progressive files, so the constructor's load fails and the object
    // is left at 0 x 0.
    tImage bad(tString(testFile("real/progressive.jpg")), "test", false);
    EXPECT_EQ(0u, bad.width());
    EXPECT_EQ(0u, bad.height());
}

TEST(ImageLoad, TypeSupportTable) {
    struct Case {
        const char* text;
        bool load;
        bool save;
    };
    const Case cases[] = {
        {"jpg", true, false},  {"x.JPEG", true, false}, {"png", true, true}, {"a.PNG", true, true},
        {"bmp", true, true},   {"svg", true, false},    {"pgm", false, false}, {"", false, false},
        {"x.", false, false},  {"gif", false, false},   {"image.v2.png", true, true}, {"a.svg.gif", false, false},
        {"photo.2024.JPG", true, false},
    };
    for (const Case& c : cases) {
        // save starts as the opposite of the expected answer, so the check proves the call wrote
        // it; for "jpg" it starts true and must come back false.
        bool save = !c.save;
        EXPECT_EQ(c.load, tImage::imageTypeLoadSupported(c.text, &save)) << c.text;
        EXPECT_EQ(c.save, save) << c.text;
    }
    // The save flag is optional, and the load answer is given without it.
    EXPECT_TRUE(tImage::imageTypeLoadSupported("png"));
}
