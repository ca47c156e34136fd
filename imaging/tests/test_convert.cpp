// Converter functions for the bench tools.
#include "imgConvert.h"

#include "kt/tFile.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 2 x 4 grey source picture as binary PGM: row y holds greys 16y and 16y + 8.
std::string makeSource(const testsupport::TempDir& tmp, const std::string& name) {
    tImagePgm pgm;
    // Three channels; setPixelGray puts the same grey in each, so for example (1, 3) is 16 x 3 + 8
    // = 56.
    pgm.init(2, 4, 3);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 2; ++x) pgm.setPixelGray(x, y, uint8_t(16 * y + 8 * x));
    const std::string path = tmp.name(name);
    // The capture only silences the PGM writer's progress lines.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(pgm.save(path));
    testing::internal::GetCapturedStdout();
    return path;
}

// The low byte is blue; for the grey pixels used here it equals every channel.
uint8_t greyAt(const tImage& img, uint32_t x, uint32_t y) { return uint8_t(img.getPixel(x, y)); }

template <typename Fn>
auto quiet(Fn fn) {
    testing::internal::CaptureStdout();
    auto r = fn();
    testing::internal::GetCapturedStdout();
    return r;
}

} // namespace

TEST(Convert, Png2PgmWholeAndHalves) {
    const testsupport::TempDir tmp("imaging-convert");
    const std::string src = makeSource(tmp, "src.pgm");
    const std::string whole = tmp.name("whole.pgm");
    // An empty second output name writes the whole picture to one file.
    ASSERT_TRUE(quiet([&] { return png2pgm(src, whole, "", tImagePgm::PGM_MODE_BYTE); }));
    tImage back;
    ASSERT_TRUE(quiet([&] { return back.loadPgm(whole); }));
    EXPECT_EQ(back.height(), 4u);
    EXPECT_EQ(greyAt(back, 1, 3), 56);

    const std::string lower = tmp.name("lower.pgm"), upper = tmp.name("upper.pgm");
    // With two output names the picture is split into two halves of 2 rows each.
    ASSERT_TRUE(quiet([&] { return png2pgm(src, lower, upper, tImagePgm::PGM_MODE_BYTE); }));
    ASSERT_TRUE(quiet([&] { return back.loadPgm(upper); }));
    EXPECT_EQ(back.height(), 2u);
    EXPECT_EQ(greyAt(back, 0, 0), 24);  // upper half turned: (1, 1) comes first
    // The upper half is turned by 180 degrees: (1, 1) takes source (0, 0), which is 0.
    EXPECT_EQ(greyAt(back, 1, 1), 0);
    ASSERT_TRUE(quiet([&] { return back.loadPgm(lower); }));
    // The lower half, rows 2 and 3, keeps its orientation: (0, 0) is source (0, 2) = 32 and (1, 1)
    // is source (1, 3) = 56.
    EXPECT_EQ(greyAt(back, 0, 0), 32);
    EXPECT_EQ(greyAt(back, 1, 1), 56);

    testing::internal::CaptureStdout();
    // A missing input must leave no output file behind. The unwritable output must print the
    // failure line checked below.
    EXPECT_FALSE(png2pgm(tmp.name("missing.png"), tmp.name("never.pgm"), "", tImagePgm::PGM_MODE_BYTE));
    EXPECT_FALSE(png2pgm(src, "/nonexistent-dir/x.pgm", "", tImagePgm::PGM_MODE_BYTE));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("saving pgm file failed\r\n"), std::string::npos);
    EXPECT_FALSE(tFileInfo::exists(tmp.name("never.pgm").c_str()));
}

TEST(Convert, Png2BmpHalvesGoTheOtherWay) {
    const testsupport::TempDir tmp("imaging-convert");
    const std::string src = makeSource(tmp, "src2.pgm");
    const std::string first = tmp.name("first.bmp"), second = tmp.name("second.bmp");
    ASSERT_TRUE(quiet([&] { return png2bmp(src, first, second); }));
    tImage back;
    // png2bmp writes the halves in the reverse order of png2pgm: the turned upper half goes to the
    // first name.
    ASSERT_TRUE(back.loadBmp(first));  // the turned upper half
    EXPECT_EQ(greyAt(back, 0, 0), 24);
    ASSERT_TRUE(back.loadBmp(second));
    EXPECT_EQ(greyAt(back, 0, 0), 32);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(png2bmp(src, "/nonexistent-dir/x.bmp", ""));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("saving pmb file failed\r\n"), std::string::npos);
}

TEST(Convert, Jpg2PngAndCombine) {
    const testsupport::TempDir tmp("imaging-convert");
    const std::string src = makeSource(tmp, "src3.pgm");
    const std::string png = tmp.name("copy.png");
    // With 1 and 0 as the last arguments the call fails and creates no file; with 0 and 0 it
    // converts.
    EXPECT_FALSE(jpg2png(src, tmp.name("never.png"), 1, 0));
    EXPECT_FALSE(tFileInfo::exists(tmp.name("never.png").c_str()));
    ASSERT_TRUE(quiet([&] { return jpg2png(src, png, 0, 0); }));
    tImage back;
    ASSERT_TRUE(back.load(png, "", false));
    EXPECT_EQ(back.width(), 2u);
    // (1, 2) is 16 x 2 + 8 = 40.
    EXPECT_EQ(greyAt(back, 1, 2), 40);

    const std::string combined = tmp.name("combined.png");
    ASSERT_TRUE(quiet([&] { return combine(src, src, combined); }));
    tImage canvas;
    ASSERT_TRUE(canvas.load(combined, "", false));
    // The canvas is 1280 x 1920 whatever the input sizes.
    EXPECT_EQ(canvas.width(), 1280u);
    EXPECT_EQ(canvas.height(), 1920u);
    EXPECT_EQ(greyAt(canvas, 1, 3), 56);                // upper at the top left
    // The lower picture is centred in the lower half: x = (1280 - 2) / 2 = 639 and y = 960 + (960
    // - 4) / 2 = 1438, so source (0, 0) lands at (639, 1438).
    EXPECT_EQ(greyAt(canvas, 639, 1438), 0);            // lower centred in the lower half
    // Source (1, 3) lands at (639 + 1, 1438 + 3).
    EXPECT_EQ(greyAt(canvas, 640, 1441), 56);
    EXPECT_EQ(canvas.getPixel(641, 1441), 0xFFFFFFFFu);  // white around
    EXPECT_FALSE(quiet([&] { return combine(src, tmp.name("missing.png"), combined); }));
}

TEST(Convert, DitherWritesThreeFiles) {
    const testsupport::TempDir tmp("imaging-convert");
    const std::string src = makeSource(tmp, "pic.pgm");
    testing::internal::CaptureStdout();
    // Output names are the source path without its extension plus .gray.png, .dithered_1bit.png
    // and .dithered_4bit.png.
    ASSERT_TRUE(dither(src));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("load input file " + src + "\r\n"), std::string::npos);
    EXPECT_NE(out.find("convert to grayscale\r\ndither 1 bit\r\ndither 4 bit\r\n"), std::string::npos);
    const std::string base = tmp.name("pic");
    tImage img;
    ASSERT_TRUE(img.load(base + ".gray.png", "", false));
    EXPECT_EQ(greyAt(img, 1, 3), 56);
    ASSERT_TRUE(img.load(base + ".dithered_1bit.png", "", false));
    for (uint32_t k = 0; k < img.pixelCount(); ++k)
        EXPECT_TRUE(img.pixels()[k] == 0xFF000000u || img.pixels()[k] == 0xFFFFFFFFu);
    ASSERT_TRUE(img.load(base + ".dithered_4bit.png", "", false));
    // Four-bit output leaves the low nibble of each blue byte zero, so only 16 levels remain.
    for (uint32_t k = 0; k < img.pixelCount(); ++k) EXPECT_EQ(img.pixels()[k] & 0x0F, 0u);
    // A missing input makes dither report failure.
    EXPECT_FALSE(quiet([&] { return dither(tmp.name("missing.png")); }));
}
