// Text on a tImageFreetype canvas, with DejaVu Sans (fonts-dejavu-core)
// copied under the names the system uses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "codec_test_util.h"
#include "tImageFreetype.h"

using namespace codec_test;

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Bounding box of every pixel that is not pure white (-1 when none).
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};
Box inkBox(const tImage& img) {
    Box b;
    for (uint32_t y = 0; y < img.height(); ++y)
        for (uint32_t x = 0; x < img.width(); ++x)
            if (img.getPixel(x, y) != 0xFFFFFFFFu) {
                if (b.left < 0 || int(x) < b.left) b.left = int(x);
                if (b.top < 0) b.top = int(y);
                if (int(x) > b.right) b.right = int(x);
                b.bottom = int(y);
            }
    return b;
}

// FreeType's own numbers for one glyph, to check the placement rules.
struct GlyphMetrics {
    int topBearing = 0, left = 0, descent = 0, rows = 0, width = 0;
};
GlyphMetrics metricsOf(unsigned long code, int size) {
    GlyphMetrics m;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0) return m;
    if (FT_New_Face(lib, kDejaVu, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, size);
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), 0);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        m.topBearing = int(face->glyph->metrics.horiBearingY >> 6);
        m.left = face->glyph->bitmap_left;
        m.rows = int(face->glyph->bitmap.rows);
        m.width = int(face->glyph->bitmap.width);
        m.descent = int(long(size) * face->bbox.yMin / (face->bbox.yMax - face->bbox.yMin));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return m;
}

class FreetypeText : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        font_ = dir_.name("courbd.ttf");
        std::filesystem::copy_file(kDejaVu, font_);
    }
    TempDir dir_;
    std::string font_;
};

} // namespace

TEST_F(FreetypeText, NothingWithoutAFont) {
    tImageFreetype canvas(50, 20);
    EXPECT_TRUE(canvas.freetypeInited());
    EXPECT_EQ(0, canvas.setText("abc", 12, 1, 15, true, 0xFF000000));
    EXPECT_EQ(0, canvas.getTextWidth("abc", 12));
    EXPECT_EQ(-1, inkBox(canvas).left);
    EXPECT_FALSE(canvas.selectFont(dir_.name("missing.ttf")));
    EXPECT_EQ(HOR_ALIGN_LEFT, canvas.getHorAlignment());
    EXPECT_EQ(VER_ALIGN_BOTTOM, canvas.getVerAlignment());
}

TEST_F(FreetypeText, FontPathCaseFallback) {
    // Relative paths, so that the upper- and lower-cased variants of the
    // whole path (directories included) can exist.
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(0, chdir(dir_.path().c_str()));
    std::filesystem::create_directories("FONTS");
    std::filesystem::create_directories("fonts");
    std::filesystem::copy_file(kDejaVu, "FONTS/ARIAL.TTF");
    std::filesystem::copy_file(kDejaVu, "fonts/COURBD.TTF");
    std::filesystem::copy_file(kDejaVu, "fonts/lower.ttf");

    tImageFreetype canvas(10, 10);
    EXPECT_TRUE(canvas.selectFont("fonts/arial.ttf"));    // upper-cased variant
    EXPECT_TRUE(canvas.selectFont("fonts/LOWER.TTF"));    // lower-cased variant
    EXPECT_TRUE(canvas.selectFont("fonts/COURBD.TTF"));   // exactly as stored
    EXPECT_FALSE(canvas.selectFont("fonts/Courbd.ttf"));  // matches no variant
    EXPECT_EQ(3u, canvas.fontingData()->faceCacheSize());
    EXPECT_TRUE(canvas.selectFont("fonts/COURBD.TTF"));   // cached, not opened again
    EXPECT_EQ(3u, canvas.fontingData()->faceCacheSize());
    ASSERT_EQ(0, chdir(cwd.c_str()));
}

TEST_F(FreetypeText, PlacementRules) {
    const int size = 40;
    const GlyphMetrics m = metricsOf('H', size);
    ASSERT_GT(m.rows, 0);
    auto topOf = [&](bool svg, teVerAlign ver) {
        tImageFreetype canvas(100, 160);
        EXPECT_TRUE(canvas.selectFont(font_));
        canvas.setSvgConform(svg);
        canvas.setAlignment(HOR_ALIGN_LEFT, ver);
        canvas.setText("H", size, 10, 80, true, 0xFF000000);
        const Box b = inkBox(canvas);
        EXPECT_EQ(10 + m.left, b.left);
        EXPECT_EQ(m.rows, b.bottom - b.top + 1);
        return b.top;
    };
    EXPECT_EQ(80 - m.topBearing, topOf(true, VER_ALIGN_BOTTOM));  // baseline at y
    EXPECT_LT(m.descent, 0);
    EXPECT_EQ(80 - m.topBearing + m.descent, topOf(false, VER_ALIGN_BOTTOM));
    EXPECT_EQ(80 - m.topBearing + size, topOf(true, VER_ALIGN_TOP));
}

TEST_F(FreetypeText, CoverageBlendDividesBy256) {
    tImageFreetype canvas(60, 60);
    ASSERT_TRUE(canvas.selectFont(font_));
    canvas.setSvgConform(true);
    canvas.setText("I", 40, 10, 50, true, 0xFF000000);
    // The stem of the I is fully covered: colour 0 and alpha (255*255)>>8.
    const Box b = inkBox(canvas);
    const uint32_t stem = canvas.getPixel((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(0xFE000000u, stem);
    // Zero coverage inside the glyph's box (the corner of an o) still turns white into 0xFE.
    tImageFreetype round(60, 60);
    ASSERT_TRUE(round.selectFont(font_));
    round.setText("o", 40, 10, 50, true, 0xFF000000);
    const Box o = inkBox(round);
    EXPECT_EQ(0xFEFEFEFEu, round.getPixel(uint32_t(o.left), uint32_t(o.top)));
}

TEST_F(FreetypeText, GlyphsAreCachedPerColour) {
    tImageFreetype canvas(60, 30);
    ASSERT_TRUE(canvas.selectFont(font_));
    canvas.setText("a", 12, 0, 20, true, 0xFF000000);
    canvas.setText("a", 12, 20, 20, true, 0xFF000000);
    EXPECT_EQ(1u, canvas.fontingData()->glyphCacheSize());
    canvas.setText("a", 12, 40, 20, true, 0xFFFF0000);
    EXPECT_EQ(2u, canvas.fontingData()->glyphCacheSize());
}

TEST_F(FreetypeText, KerningMovesOnlyItsGlyph) {
    tImageFreetype canvas(200, 60);
    ASSERT_TRUE(canvas.selectFont(font_));
    const int a = canvas.setText("A", 40, 0, 50, false, 0xFF000000);
    const int v = canvas.setText("V", 40, 0, 50, false, 0xFF000000);
    EXPECT_EQ(a + v, canvas.setText("AV", 40, 0, 50, false, 0xFF000000));
    EXPECT_EQ(a + v, canvas.getTextWidth("AV", 40));
    EXPECT_EQ(0, canvas.getTextWidth("AV", 0));
    EXPECT_EQ(-1, inkBox(canvas).left);  // measuring draws nothing
}

TEST_F(FreetypeText, Utf8AndCodePoints) {
    const tString text = "\xC3\xA4\xC5\x91" "abc";  // a-umlaut, o-double-acute, a, b, c
    tImageFreetype utf8(200, 40), bytes(200, 40);
    ASSERT_TRUE(utf8.selectFont(font_));
    ASSERT_TRUE(bytes.selectFont(font_));
    utf8.setTextUTF8(text, 16, 0, 30, true, 0xFF000000);
    bytes.setText(text, 16, 0, 30, true, 0xFF000000);
    EXPECT_EQ(5u, utf8.fontingData()->glyphCacheSize());
    EXPECT_EQ(7u, bytes.fontingData()->glyphCacheSize());

    int count = 0;
    int* codes = utf8.getTextUtf32(text, &count);
    ASSERT_NE(nullptr, codes);
    EXPECT_EQ(5, count);
    EXPECT_EQ(0xE4, codes[0]);
    EXPECT_EQ(0x151, codes[1]);
    EXPECT_EQ(0, codes[5]);
    delete[] codes;
    EXPECT_EQ(nullptr, utf8.getTextUtf32("", &count));

    // A code point above 255 is drawn as itself.
    const int euro[] = {0x20AC};
    const int notSign[] = {0xAC};
    EXPECT_NE(utf8.setTextUtf32(euro, 1, 16, 0, 0, false, 0), utf8.setTextUtf32(notSign, 1, 16, 0, 0, false, 0));
    EXPECT_EQ(0, utf8.setTextUtf32(nullptr, 3, 16, 0, 0, true, 0));
    EXPECT_EQ(0, utf8.setTextUtf32(euro, 0, 16, 0, 0, true, 0));
}

TEST_F(FreetypeText, InvalidUtf8DrawsNothing) {
    tImageFreetype canvas(100, 40);
    ASSERT_TRUE(canvas.selectFont(font_));
    const tString bad = "ab\xC3(cd";
    int count = 0;
    int* codes = canvas.getTextUtf32(bad, &count);
    EXPECT_LT(count, 0);
    delete[] codes;
    EXPECT_EQ(0, canvas.setTextUTF8(bad, 16, 0, 30, true, 0xFF000000));
    int lastY = -1;
    EXPECT_EQ(0, canvas.setTextUTF8Block(bad, 16, 0, 30, 50, true, 0xFF000000, nullptr, nullptr, &lastY));
    EXPECT_EQ(30, lastY);
    EXPECT_EQ(-1, inkBox(canvas).left);
}

TEST_F(FreetypeText, BlockWrapsAfterSpacesOnly) {
    tImageFreetype canvas(400, 200);
    ASSERT_TRUE(canvas.selectFont(font_));
    int lastY = 0;
    // No space: one line whatever the width.
    const int w = canvas.setTextUTF8Block("abcdefghij", 13, 0, 20, 5, false, 0, nullptr, nullptr, &lastY);
    EXPECT_EQ(20, lastY);
    EXPECT_EQ(canvas.setTextUTF8("abcdefghij", 13, 0, 20, false, 0), w);

    // Each word with its space is wider than 5 pixels: a break after every
    // space that is followed by another space; the last word is never tested.
    canvas.setTextUTF8Block("aa bb cc dd", 13, 0, 20, 5, false, 0, nullptr, nullptr, &lastY);
    EXPECT_EQ(20 + 2 * 16, lastY);  // pitch 16 for size 13
    canvas.setTextUTF8Block("aa bb cc dd", 7, 0, 20, 5, false, 0, nullptr, nullptr, &lastY);
    EXPECT_EQ(20 + 2 * 8, lastY);   // pitch 8 for size 7

    // Wide enough: no break; the long last word stays on its line.
    const int one = canvas.setTextUTF8Block("aa bb ccccccccccccccccccc", 13, 0, 20, 60, false, 0,
                                            nullptr, nullptr, &lastY);
    EXPECT_EQ(20, lastY);
    EXPECT_GT(one, 60);
}

TEST_F(FreetypeText, TransformMovesEveryPixel) {
    tImageFreetype plain(80, 40), mirrored(80, 40);
    ASSERT_TRUE(plain.selectFont(font_));
    ASSERT_TRUE(mirrored.selectFont(font_));
    plain.setText("L", 30, 10, 35, true, 0xFF000000);
    auto mirror = [](int& x, int&, void* ctx) { x = *static_cast<int*>(ctx) - 1 - x; };
    int width = 80;
    mirrored.setText("L", 30, 10, 35, true, 0xFF000000, mirror, &width);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 80; ++x) ASSERT_EQ(plain.getPixel(x, y), mirrored.getPixel(79 - x, y));
    // A transform that leads outside the image drops the writes.
    auto away = [](int& x, int& y, void*) { x = -5; y = 1000; };
    tImageFreetype canvas(40, 40);
    ASSERT_TRUE(canvas.selectFont(font_));
    canvas.setText("L", 30, 5, 35, true, 0xFF000000, away, nullptr);
    EXPECT_EQ(-1, inkBox(canvas).left);
}

TEST_F(FreetypeText, CachesStayBounded) {
    tImageFreetype canvas(64, 64);
    ASSERT_TRUE(canvas.selectFont(font_));
    tFontingData* fd = canvas.fontingData();
    for (int code = 0x20; code < 0x20 + int(tFontingData::kMaxGlyphs) + 500; ++code) {
        const int c[] = {code, code + 1};
        canvas.setTextUtf32(c, 2, 8, 0, 10, false, 0xFF000000);
    }
    EXPECT_LE(fd->glyphCacheSize(), tFontingData::kMaxGlyphs);
    for (int size = 20; size < 400; size += 2) canvas.setText("W", size, 0, 0, false, 0);
    EXPECT_LE(fd->glyphCachePixels(), tFontingData::kMaxGlyphPixels);
    for (int i = 0; i < 9000; ++i) {
        const int c[] = {0x41 + i % 60, 0x41 + i / 60};
        canvas.setTextUtf32(c, 2, 9, 0, 10, false, 0);
    }
    EXPECT_LE(fd->kerningCacheSize(), tFontingData::kMaxKernings);

    // More fonts than the face cache holds: the oldest is closed, drawing goes on.
    for (size_t i = 0; i < tFontingData::kMaxFaces + 3; ++i) {
        const std::string f = dir_.name("f" + std::to_string(i) + ".ttf");
        std::filesystem::copy_file(kDejaVu, f);
        ASSERT_TRUE(canvas.selectFont(f));
        EXPECT_GT(canvas.setText("x", 10, 0, 10, true, 0xFF000000), 0);
    }
    EXPECT_EQ(tFontingData::kMaxFaces, fd->faceCacheSize());
    ASSERT_TRUE(canvas.selectFont(dir_.name("f0.ttf")));  // reopened after being closed
    EXPECT_GT(canvas.setText("x", 10, 0, 10, true, 0xFF000000), 0);
}

TEST_F(FreetypeText, UnreasonableSizesDrawNothing) {
    tImageFreetype canvas(64, 64);
    ASSERT_TRUE(canvas.selectFont(font_));
    EXPECT_EQ(0, canvas.setText("W", 0, 0, 40, true, 0xFF000000));
    EXPECT_EQ(0, canvas.setText("W", -12, 0, 40, true, 0xFF000000));
    EXPECT_EQ(0, canvas.setText("W", 60000, 0, 40, true, 0xFF000000));
    EXPECT_EQ(-1, inkBox(canvas).left);
}

TEST_F(FreetypeText, OneBitGlyphIsCopiedWithItsWhite) {
    // A bitmap font of one 8 x 8 glyph 'A'; FreeType hands it out as one bit per pixel.
    const std::string bdf = dir_.name("tiny.bdf");
    std::ofstream(bdf) << "STARTFONT 2.1\nFONT -test-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                          "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT 6\n"
                          "FONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
                          "SWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -2\nBITMAP\n18\n24\n42\n7E\n42\n42\n00\n00\n"
                          "ENDCHAR\nENDFONT\n";
    tImageFreetype canvas(30, 20);
    ASSERT_TRUE(canvas.selectFont(bdf));
    canvas.setBlack();
    canvas.setSvgConform(true);
    EXPECT_EQ(8, canvas.setText("A", 8, 5, 12, true, 0xFFFF0000));
    const char* rows[] = {"...##...", "..#..#..", ".#....#.", ".######.", ".#....#.", ".#....#.", "........", "........"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(rows[y][x] == '#' ? 0xFFFF0000u : 0xFFFFFFFFu, canvas.getPixel(uint32_t(5 + x), uint32_t(6 + y)))
                << x << "," << y;
    EXPECT_EQ(0xFF000000u, canvas.getPixel(4, 6));   // outside the glyph's picture
    EXPECT_EQ(0xFF000000u, canvas.getPixel(13, 6));
}

TEST_F(FreetypeText, MeasuringAgreesWithDrawingForEverySize) {
    // Measuring takes FreeType's advances without rendering; drawing takes
    // them from the rendered glyphs.  Both must give the same widths.
    const tString text = "Wy 12:05 Hauptbahnhof \xC3\xA4\xC3\x9F";
    for (int size : {1, 7, 13, 44, 120}) {
        tImageFreetype measured(400, 200), drawn(400, 200);
        ASSERT_TRUE(measured.selectFont(font_));
        ASSERT_TRUE(drawn.selectFont(font_));
        const int width = measured.setTextUTF8(text, size, 0, 150, false, 0xFF000000);
        EXPECT_EQ(width, drawn.setTextUTF8(text, size, 0, 150, true, 0xFF000000)) << size;
        EXPECT_EQ(measured.getTextWidth("Wy 12", size), drawn.setText("Wy 12", size, 0, 150, true, 0)) << size;
    }
}

TEST_F(FreetypeText, ANewCanvasDrawsTheSamePixelsFromTheSharedGlyphs) {
    tImageFreetype first(160, 40);
    ASSERT_TRUE(first.selectFont(font_));
    first.setText("AVa To Messe", 20, 2, 30, true, 0xFF203040);
    const size_t shared = tFontingData::sharedGlyphCount();
    tImageFreetype second(160, 40);
    ASSERT_TRUE(second.selectFont(font_));
    second.setText("AVa To Messe", 20, 2, 30, true, 0xFF203040);
    EXPECT_TRUE(first.compare(&second));
    EXPECT_EQ(shared, tFontingData::sharedGlyphCount());  // nothing rendered again

    // The same glyphs rendered by a canvas that knows nothing shared: a font
    // file of another name is another font for the store.
    const std::string other = dir_.name("other.ttf");
    std::filesystem::copy_file(kDejaVu, other);
    tImageFreetype fresh(160, 40);
    ASSERT_TRUE(fresh.selectFont(other));
    fresh.setText("AVa To Messe", 20, 2, 30, true, 0xFF203040);
    EXPECT_TRUE(first.compare(&fresh));
}

TEST_F(FreetypeText, AFontFileReplacedUnderItsNameIsNotTakenFromTheStore) {
    const std::string path = dir_.name("swap.ttf");
    std::filesystem::copy_file(kDejaVu, path);
    tImageFreetype before(120, 40);
    ASSERT_TRUE(before.selectFont(path));
    const int plainWidth = before.setText("MMMM", 20, 0, 30, true, 0xFF000000);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", path,
                               std::filesystem::copy_options::overwrite_existing);
    tImageFreetype after(120, 40);
    ASSERT_TRUE(after.selectFont(path));
    EXPECT_NE(plainWidth, after.setText("MMMM", 20, 0, 30, true, 0xFF000000));
    EXPECT_FALSE(before.compare(&after));
}

TEST_F(FreetypeText, AFaceKeepsItsFontBytesAfterTheStoreDropsThem) {
    // Canvas a opens its face from the store's bytes; more font files than
    // the store keeps push those bytes out, and a still renders through its
    // face (a size and colour nobody rendered yet, so FreeType reads the font).
    tImageFreetype a(200, 60);
    ASSERT_TRUE(a.selectFont(font_));
    tImageFreetype others(10, 10);
    for (size_t k = 0; k < tFontingData::kMaxSharedFonts + 3; ++k) {
        const std::string copy = dir_.name("copy" + std::to_string(k) + ".ttf");
        std::filesystem::copy_file(kDejaVu, copy);
        ASSERT_TRUE(others.selectFont(copy));
    }
    a.setText("Qxy 42", 31, 2, 45, true, 0xFF102938);
    tImageFreetype reference(200, 60);
    const std::string alone = dir_.name("alone.ttf");
    std::filesystem::copy_file(kDejaVu, alone);
    ASSERT_TRUE(reference.selectFont(alone));
    reference.setText("Qxy 42", 31, 2, 45, true, 0xFF102938);
    EXPECT_TRUE(a.compare(&reference));
    EXPECT_GT(inkBox(a).left, -1);
}

TEST_F(FreetypeText, SharedGlyphsStayBounded) {
    tImageFreetype canvas(64, 64);
    ASSERT_TRUE(canvas.selectFont(font_));
    for (int code = 0x21; code < 0x21 + int(tFontingData::kMaxSharedGlyphs) + 300; ++code) {
        const int c[] = {code};
        canvas.setTextUtf32(c, 1, 9, 0, 20, true, 0xFF000000);
        canvas.setTextUtf32(c, 1, 9 + code % 7, 0, 20, false, 0xFF000000);
    }
    EXPECT_LE(tFontingData::sharedGlyphCount(), tFontingData::kMaxSharedGlyphs);
    EXPECT_LE(tFontingData::sharedAdvanceCount(), tFontingData::kMaxSharedAdvances);
    for (int size = 40; size < 1000; size += 10) canvas.setText("W", size, 0, 0, true, 0xFF000000);
    EXPECT_LE(tFontingData::sharedGlyphPixels(), tFontingData::kMaxSharedGlyphPixels);
    EXPECT_GT(tFontingData::sharedGlyphCount(), 0u);
}

TEST_F(FreetypeText, CanvasesOnSeveralThreadsShareGlyphsSafely) {
    // The frame buffer cache draws on its own thread while other canvases
    // draw elsewhere; every thread must draw what one thread alone draws.
    const char* lines[] = {"10  Hauptbahnhof  3 min", "17  Flughafen Terminal 2  12 min",
                           "24  Universit\xC3\xA4t / Klinikum  7 min", "31  Westfriedhof  0 min"};
    auto board = [&](tImageFreetype& canvas, int size) {
        canvas.selectFont(font_);
        for (int i = 0; i < 4; ++i) canvas.setTextUTF8(lines[i], size, 4, 20 + i * (size + 4), true, 0xFF000000);
    };
    const int sizes[] = {11, 14, 17, 23};
    std::vector<std::unique_ptr<tImageFreetype>> expected;
    {
        // Rendered from another copy of the font, so the threads start with nothing shared.
        const std::string alone = dir_.name("alone.ttf");
        std::filesystem::copy_file(kDejaVu, alone);
        for (int s : sizes) {
            expected.push_back(std::make_unique<tImageFreetype>(300, 160));
            expected.back()->selectFont(alone);
            for (int i = 0; i < 4; ++i)
                expected.back()->setTextUTF8(lines[i], s, 4, 20 + i * (s + 4), true, 0xFF000000);
        }
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                const int k = (t + round) % 4;
                tImageFreetype canvas(300, 160);
                board(canvas, sizes[k]);
                if (!canvas.compare(expected[size_t(k)].get())) ++mismatches;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(0, mismatches.load());
}

TEST_F(FreetypeText, GlyphsCutAtTheEdgesDrawAsThroughATransform) {
    // Without a transform glyphs take a shorter road; glyphs reaching over
    // every edge must come out as the pixel-by-pixel road draws them.
    auto same = [](int&, int&, void*) {};
    struct Place {
        int x, y;
    };
    for (const Place& p : {Place{-9, 20}, Place{50, 12}, Place{5, 4}, Place{40, 62}, Place{-30, -5}, Place{2, 30}}) {
        tImageFreetype plain(64, 48), through(64, 48);
        ASSERT_TRUE(plain.selectFont(font_));
        ASSERT_TRUE(through.selectFont(font_));
        plain.setColorToArea(0, 0, 64, 48, 0xFF336699);
        through.setColorToArea(0, 0, 64, 48, 0xFF336699);
        plain.setText("Wg@", 26, p.x, p.y, true, 0xFFE0C000);
        through.setText("Wg@", 26, p.x, p.y, true, 0xFFE0C000, same, nullptr);
        EXPECT_TRUE(plain.compare(&through)) << p.x << "," << p.y;
    }
}
