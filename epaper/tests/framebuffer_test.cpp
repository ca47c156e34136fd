// Panel framebuffers: layout, assignment from images and framebuffers,
// comparison, content files and the colour-filter variant.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "epdc_common.h"
#include "epdc_framebuffer.h"
#include "kt/tFile.h"
#include "tImage.h"

namespace {

// Shared by every test, cleared in SetUp, and filled by collectFb while the fixture routes logging
// to it.
std::vector<std::string> fbLines;
void collectFb(const char* line) { fbLines.emplace_back(line); }

// Matches a substring, so a check can name just the stable part of a log line.
bool logged(const std::string& part) {
    for (const auto& l : fbLines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class FramebufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        fbLines.clear();
        // Log lines go to fbLines during each test; TearDown passes null again.
        epdc_log_init(collectFb, nullptr);
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/inkpanel-fb-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        epdc_log_init(nullptr, nullptr);
        // Only files handed out by path() are removed, after which rmdir removes the directory.
        for (const auto& f : files) unlink(f.c_str());
        rmdir(dir.c_str());
    }
    // Registers the file for removal in TearDown and returns its full path in the test directory.
    std::string path(const std::string& name) {
        files.push_back(dir + "/" + name);
        return files.back();
    }

    std::string dir;
    std::vector<std::string> files;
};

// An opaque grey image whose pixel (x, y) has grey level(x, y) * 17.
template <typename F>
std::unique_ptr<tImage> greyImage(unsigned w, unsigned h, F level) {
    auto img = std::make_unique<tImage>();
    img->init(w, h, 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) img->setPixelGray(x, y, uint8_t(level(x, y) * 17));
    return img;
}

// A framebuffer whose pixel (x, y) has level(x, y), assigned whole.
template <typename F>
std::unique_ptr<framebuffer_epson> filled(unsigned w, unsigned h, F level) {
    auto fb = std::make_unique<framebuffer_epson>(w, h, false);
    auto img = greyImage(w, h, level);
    // EXPECT rather than ASSERT, since a fatal assertion cannot leave a function that returns a
    // value.
    EXPECT_TRUE(fb->assign(img.get(), nullptr, false, 0, 0, int(w), int(h), false));
    return fb;
}

TEST_F(FramebufferTest, ContentLayoutAndByteCounts) {
    // Four bits per pixel, two pixels per byte, rounded up over the whole buffer: 3x3 = 9 pixels
    // takes 5 bytes, and 1280 * 960 / 2 = 614400.
    EXPECT_EQ(framebuffer_epson::getFbByteCount(1, 1), 1u);
    EXPECT_EQ(framebuffer_epson::getFbByteCount(3, 3), 5u);
    EXPECT_EQ(framebuffer_epson::getFbByteCount(1280, 960), 614400u);
    EXPECT_EQ(framebuffer_epson::getFbLineByteCount(7), 3u);

    framebuffer_epson fb(3, 3, false);
    EXPECT_EQ(fb.fbByteCount(), 5u);
    EXPECT_EQ(fb.type(), 1);
    EXPECT_FALSE(fb.valid());
    fb.setPixel(0, 0, 0x3);
    fb.setPixel(1, 0, 0x1F);  // only the low four bits count
    // The even pixel takes the low nibble and the odd one the high nibble: 0x3 | 0xF << 4 = 0xF3,
    // with 0x1F cut to 0xF.
    EXPECT_EQ(fb.buf()[0], 0xF3);
    EXPECT_EQ(fb.getPixel(1, 0), 15);
    // Odd width: pixel (0, 1) shares byte 1 with pixel (2, 0).
    fb.setPixel(2, 0, 0x4);
    // Pixels are numbered continuously across rows, not padded per row: (2, 0) is pixel 2 and (0,
    // 1) is pixel 3, both in byte 1, so 0x4 | 0x9 << 4 = 0x94.
    fb.setPixel(0, 1, 0x9);
    EXPECT_EQ(fb.buf()[1], 0x94);

    fb.setPixel(3, 0, 7);
    // An out-of-range set only logs, and out-of-range reads return 0.
    EXPECT_TRUE(logged("framebuffer_epson : set pixel: out of bounds (x=3, y=0)"));
    EXPECT_EQ(fb.getPixel(3, 0), 0);
    EXPECT_EQ(fb.getPixel(0, 3), 0);
    // The memory count is the 5 buffer bytes plus 4.
    EXPECT_EQ(fb.memoryConsumption(), 9u);
}

TEST_F(FramebufferTest, HistogramCountsBothNibbles) {
    framebuffer_epson fb(4, 2, false);
    // Four bytes of 0x21 hold four pixels at level 1 in the low nibbles and four at level 2 in the
    // high nibbles.
    for (unsigned i = 0; i < fb.fbByteCount(); ++i) fb.buf()[i] = 0x21;
    unsigned counts[16];
    fb.getHistogram(counts);
    for (unsigned level = 0; level < 16; ++level) EXPECT_EQ(counts[level], level == 1 || level == 2 ? 4u : 0u) << level;
    fb.getHistogram(nullptr);  // ignored
    EXPECT_EQ(fb.printHistogram(), "");
}

TEST_F(FramebufferTest, AssignFromImageConvertsInvertsAndBlends) {
    framebuffer_epson fb(8, 4, false);
    // The 4x2 image is placed at (2, 1) of the 8x4 framebuffer, with level x + 4 * y per pixel.
    auto img = greyImage(4, 2, [](unsigned x, unsigned y) { return x + 4 * y; });
    ASSERT_TRUE(fb.assign(img.get(), nullptr, false, 2, 1, 4, 2, false));
    EXPECT_TRUE(fb.valid());
    EXPECT_EQ(fb.areaLeft(), 2);
    EXPECT_EQ(fb.areaTop(), 1);
    EXPECT_EQ(fb.areaWidth(), 4);
    EXPECT_EQ(fb.areaHeight(), 2);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(fb.getPixel(2 + x, 1 + y), x + 4 * y);
    EXPECT_EQ(fb.getPixel(0, 0), 15);  // untouched: a fresh framebuffer is white

    // Inverting stores 15 minus the level: framebuffer pixel (3, 2) is image pixel (1, 1), level
    // 5, so 10.
    ASSERT_TRUE(fb.assign(img.get(), nullptr, true, 2, 1, 4, 2, false));
    EXPECT_EQ(fb.getPixel(3, 2), 15 - 5);

    // Colour goes through the grey conversion, the level is the high nibble.
    tImage colour(1, 1);
    colour.setPixel(0, 0, 0xFF0000FFu);
    ASSERT_TRUE(fb.assign(&colour, nullptr, false, 0, 0, 1, 1, false));
    // A colour pixel is converted to grey first and then only the high nibble is kept.
    EXPECT_EQ(fb.getPixel(0, 0), tImageMin::colorPixelToGray(0xFF0000FFu, 255) >> 4);

    // Alpha blends with what the framebuffer held: (a * incoming + old * (255 - a)) / 255.
    fb.setPixel(0, 0, 15);
    tImage half(1, 1);
    half.setPixel(0, 0, 0x80000000u);  // black at alpha 128
    ASSERT_TRUE(fb.assign(&half, nullptr, false, 0, 0, 1, 1, true));
    // Alpha 0x80 is 128, so (0 + 15 * 127) / 255 = 1905 / 255 = 7 after integer division.
    EXPECT_EQ(fb.getPixel(0, 0), (128 * 0 + 15 * 127) / 255);
}

TEST_F(FramebufferTest, AssignWithMirrorStoresRowsBottomUp) {
    // With mirroring on, image row 0 lands in the bottom row 99 and the 10 rows fill 90 to 99, so
    // the area top is 100 - 10 = 90.
    framebuffer_epson fb(16, 100, true);
    auto img = greyImage(16, 10, [](unsigned, unsigned y) { return y; });
    ASSERT_TRUE(fb.assign(img.get(), nullptr, false, 0, 0, 16, 10, false));
    EXPECT_EQ(fb.getPixel(0, 99), 0);  // image row 0
    EXPECT_EQ(fb.getPixel(0, 90), 9);  // image row 9
    EXPECT_EQ(fb.areaTop(), 90);
    EXPECT_EQ(fb.areaHeight(), 10);

    tImage printed;
    ASSERT_TRUE(fb.printFbContentToImage(&printed));
    EXPECT_EQ(printed.getPixel(0, 0), 0xFF000000u);  // shown the right way up again
    // Level 9 prints as 9 * 17 = 153 in each channel.
    EXPECT_EQ(printed.getPixel(0, 9), 0xFF000000u | 9 * 17 * 0x010101u);
}

TEST_F(FramebufferTest, AssignRefusesAndClipsSoNothingLandsOutside) {
    framebuffer_epson fb(8, 4, false);
    auto img = greyImage(4, 4, [](unsigned, unsigned) { return 0; });
    // A top of 1 with height 4 overruns the 4 rows, and a left of 5 with width 4 overruns the 8
    // columns; both are refused and the framebuffer stays invalid.
    EXPECT_FALSE(fb.assign(img.get(), nullptr, false, 0, 1, 4, 4, false));
    EXPECT_TRUE(logged("framebuffer_epson : ERROR: invalid height, can't set framebuffer: h(4) + t(1) > ownHeight(4)"));
    EXPECT_FALSE(fb.assign(img.get(), nullptr, false, 5, 0, 4, 4, false));
    EXPECT_TRUE(logged("framebuffer_epson : ERROR: invalid width, can't set framebuffer: w(4) + l(5) > ownWidth(8)"));
    EXPECT_FALSE(fb.valid());

    // Negative positions or sizes are refused without touching a byte, which this snapshot checks.
    const std::vector<uint8_t> before(fb.buf(), fb.buf() + fb.fbByteCount());
    EXPECT_FALSE(fb.assign(img.get(), nullptr, false, -2, 0, 4, 4, false));
    EXPECT_FALSE(fb.assign(img.get(), nullptr, false, 0, -1, 4, 4, false));
    EXPECT_FALSE(fb.assign(img.get(), nullptr, false, 0, 0, -4, 4, false));
    EXPECT_EQ(std::vector<uint8_t>(fb.buf(), fb.buf() + fb.fbByteCount()), before);
    EXPECT_FALSE(fb.assign(nullptr, nullptr, false, 0, 0, 4, 4, false));

    // A width or height beyond the framebuffer is cut at its edge.
    ASSERT_TRUE(fb.assign(img.get(), nullptr, false, 4, 0, 1000, 1000, false));
    EXPECT_EQ(fb.areaWidth(), 4);
    EXPECT_EQ(fb.areaHeight(), 4);
    EXPECT_EQ(fb.getPixel(7, 3), 0);
    // Columns left of the area keep the white of a fresh framebuffer.
    EXPECT_EQ(fb.getPixel(3, 3), 15);
}

TEST_F(FramebufferTest, AssignFromFramebufferWholeAndRectangle) {
    auto src = filled(8, 4, [](unsigned x, unsigned y) { return (x + y) & 15; });
    framebuffer_epson fb(8, 4, false);
    // A whole-framebuffer copy honours inversion: level 3 + 2 = 5 at (3, 2) becomes 10.
    ASSERT_TRUE(fb.assign(nullptr, src.get(), true, 0, 0, 8, 4, false));
    EXPECT_TRUE(fb.valid());
    EXPECT_EQ(fb.getPixel(3, 2), 15 - 5);

    framebuffer_epson part(8, 4, false);
    // The rectangle covers x 2 to 4 and y 1 to 2; inside it the source levels x + y appear as they
    // are, and outside it the pixels stay white.
    ASSERT_TRUE(part.assign(nullptr, src.get(), true, 2, 1, 3, 2, false));  // no inversion here
    EXPECT_EQ(part.getPixel(2, 1), 3);
    EXPECT_EQ(part.getPixel(4, 2), 6);
    EXPECT_EQ(part.getPixel(5, 2), 15);
    EXPECT_EQ(part.getPixel(1, 1), 15);

    // A rectangle outside the framebuffer is not taken from it.
    framebuffer_epson other(8, 4, false);
    // A rectangle that starts left of 0, or ends past column 8 as 7 + 2 does, is refused.
    EXPECT_FALSE(other.assign(nullptr, src.get(), false, -1, 0, 2, 2, false));
    EXPECT_FALSE(other.assign(nullptr, src.get(), false, 7, 0, 2, 2, false));
}

TEST_F(FramebufferTest, NeverFilledContentIsNotShownAsValid) {
    framebuffer_epson fresh(8, 4, false);
    // setValid cannot mark content valid while it was never filled, and that state passes to
    // copies and to framebuffers assigned from it.
    fresh.setValid(true);
    EXPECT_FALSE(fresh.valid());
    std::unique_ptr<epdc_framebuffer> copy(fresh.copyFrambuffer());
    EXPECT_FALSE(copy->valid());
    framebuffer_epson target(8, 4, false);
    ASSERT_TRUE(target.assign(nullptr, &fresh, false, 0, 0, 8, 4, false));
    EXPECT_FALSE(target.valid());

    auto src = filled(8, 4, [](unsigned, unsigned) { return 3; });
    // Once filled, unassignImage clears validity, setValid restores it, and copies then keep both
    // validity and pixels.
    src->unassignImage();
    EXPECT_FALSE(src->valid());
    src->setValid(true);
    EXPECT_TRUE(src->valid());
    std::unique_ptr<epdc_framebuffer> copy2(src->copyFrambuffer());
    EXPECT_TRUE(copy2->valid());
    EXPECT_EQ(copy2->getPixel(7, 3), 3);
}

struct CompareCase {
    // Pixels of the source that are changed before comparing; the other fields are the expected
    // result, origin and size of the changed area.
    std::vector<std::pair<unsigned, unsigned>> changes;
    int result, left, top, width, height;
};

TEST_F(FramebufferTest, CompareFindsTheChangedRectangle) {
    // A single change gives a 2x2 area on even coordinates; changes at (3, 1) and (8, 4) widen to
    // x 2 to 9 and y 0 to 5, so 8x6; no change gives 0 with -1 origins, and changes at all four
    // corners give 2 with the origins left at -1.
    const std::vector<CompareCase> cases = {
        {{{5, 3}}, 1, 4, 2, 2, 2},
        {{{15, 7}}, 1, 14, 6, 2, 2},
        {{{0, 0}}, 1, 0, 0, 2, 2},
        {{{3, 1}, {8, 4}}, 1, 2, 0, 8, 6},
        {{}, 0, -1, -1, 0, 0},
        {{{0, 0}, {15, 0}, {0, 7}, {15, 7}}, 2, -1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        auto main = filled(16, 8, [](unsigned x, unsigned y) { return (x * 3 + y) & 15; });
        auto src = filled(16, 8, [](unsigned x, unsigned y) { return (x * 3 + y) & 15; });
        // XOR with 8 flips the top bit of the 4-bit level, so each listed pixel is sure to differ.
        for (const auto& p : c.changes) src->setPixel(p.first, p.second, uint8_t(src->getPixel(p.first, p.second) ^ 8));
        // The part framebuffer starts as 0x0; compare gives it the size of the changed area.
        framebuffer_epson part(0, 0, false);
        int left = -1, top = -1;
        EXPECT_EQ(main->compare(src.get(), &left, &top, &part, false), c.result);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        // The main framebuffer holds the assigned content afterwards.
        EXPECT_EQ(std::vector<uint8_t>(main->buf(), main->buf() + main->fbByteCount()),
                  std::vector<uint8_t>(src->buf(), src->buf() + src->fbByteCount()));
        // The part framebuffer is checked only when one changed area was reported.
        if (c.result != 1) continue;
        EXPECT_EQ(part.fb_width(), unsigned(c.width));
        EXPECT_EQ(part.fb_height(), unsigned(c.height));
        EXPECT_TRUE(part.valid());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(part.getPixel(x, y), src->getPixel(c.left + x, c.top + y)) << x << "," << y;
    }
}

TEST_F(FramebufferTest, CompareWithInversionAndBadArguments) {
    auto main = filled(16, 8, [](unsigned, unsigned) { return 15; });
    // Inverted, the all-0 source reads as all 15, the same as main, so nothing differs.
    auto src = filled(16, 8, [](unsigned, unsigned) { return 0; });  // inverted: all white
    framebuffer_epson part(0, 0, false);
    EXPECT_EQ(main->compare(src.get(), nullptr, nullptr, &part, true), 0);
    // Inverted, this 15 becomes 0, which main then holds; the area starts at the even coordinates
    // (8, 4).
    src->setPixel(9, 5, 15);  // inverted: black
    int left = 0, top = 0;
    EXPECT_EQ(main->compare(src.get(), &left, &top, &part, true), 1);
    EXPECT_EQ(main->getPixel(9, 5), 0);
    EXPECT_EQ(left, 8);
    EXPECT_EQ(top, 4);

    framebuffer_epson small(8, 8, false);
    // A size mismatch, a null source or a null part framebuffer all return -1.
    EXPECT_EQ(main->compare(&small, nullptr, nullptr, &part, false), -1);
    EXPECT_EQ(main->compare(nullptr, nullptr, nullptr, &part, false), -1);
    EXPECT_EQ(main->compare(src.get(), nullptr, nullptr, nullptr, false), -1);
}

TEST_F(FramebufferTest, ContentFilesHoldExactlyTheBytes) {
    auto fb = filled(6, 3, [](unsigned x, unsigned y) { return (x + 5 * y) & 15; });
    const std::string file = path("fb0");
    ASSERT_TRUE(fb->saveContent(file));
    // 6x3 = 18 pixels at two per byte is 9 bytes, with nothing else in the file.
    EXPECT_EQ(tFileInfo::size(file.c_str()), 9);

    framebuffer_epson loaded(6, 3, false);
    EXPECT_FALSE(loaded.loadContent(path("missing")));
    ASSERT_TRUE(loaded.loadContent(file));
    EXPECT_FALSE(loaded.valid());  // loading does not make it valid
    EXPECT_TRUE(loaded.hasContent());
    EXPECT_TRUE(loaded.compareBlob(fb->getFb()));

    // A file of another size is refused and the old bytes stay.
    framebuffer_epson other(8, 3, false);
    other.setPixel(0, 0, 2);
    EXPECT_FALSE(other.loadContent(file));
    EXPECT_TRUE(logged("content file"));
    EXPECT_EQ(other.getPixel(0, 0), 2);
    EXPECT_FALSE(other.compareBlob(fb->getFb()));
    EXPECT_TRUE(logged("framebuffer_epson : comparisson failed (this size: 12, other size: 9)"));
}

TEST_F(FramebufferTest, PngDumpsUseLevelShiftedByFour) {
    auto fb = filled(4, 2, [](unsigned x, unsigned) { return x * 5; });
    const std::string file = path("fb.png");
    ASSERT_TRUE(fb->savePng(file));
    tImage img;
    ASSERT_TRUE(img.loadPng(file, false));
    // savePng writes the level shifted left by four, so level 15 becomes 240, while
    // printFbContentToFile shows it as full white 255.
    EXPECT_EQ(img.getPixel(3, 1) & 0xFF, 15u << 4);
    EXPECT_FALSE(fb->savePng(""));

    const std::string shown = path("shown.png");
    fb->printFbContentToFile(shown);
    ASSERT_TRUE(img.loadPng(shown, false));
    EXPECT_EQ(img.getPixel(3, 1) & 0xFF, 255u);
}

TEST_F(FramebufferTest, GetAreaCopiesARectangle) {
    auto fb = filled(8, 4, [](unsigned x, unsigned y) { return x + y; });
    framebuffer_epson target(0, 0, false);
    // The 4x2 rectangle at (6, 2) reaches past column 7: target (0, 0) is level 6 + 2 = 8, (1, 1)
    // is 7 + 3 = 10, and columns beyond the source read 0.
    ASSERT_TRUE(fb->getArea(&target, 6, 2, 4, 2));
    EXPECT_EQ(target.fb_width(), 4u);
    EXPECT_EQ(target.getPixel(0, 0), 8);
    EXPECT_EQ(target.getPixel(1, 1), 10);
    EXPECT_EQ(target.getPixel(2, 0), 0);  // outside the source
    EXPECT_FALSE(fb->getArea(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(fb->getArea(&target, 0, 0, -1, 1));
}

TEST_F(FramebufferTest, LineCopyCompareReportsFirstAndLastDifference) {
    unsigned char target[5] = {1, 2, 3, 4, 5};
    const unsigned char same[5] = {1, 2, 3, 4, 5};
    int first = 0, last = 0;
    // Identical lines report -1 for both the first and the last differing byte.
    lineCpyCmp(target, same, 5, &first, &last, false);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    const unsigned char inverted[5] = {0xFE, 0xFD, 0x00, 0xFB, 0x00};
    // With inversion each source byte is complemented before comparing and copying: 0xFE and 0xFD
    // become 1 and 2, so equal; the two 0x00 bytes become 0xFF at indexes 2 and 4.
    lineCpyCmp(target, inverted, 5, &first, &last, true);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(target[2], 0xFF);
    EXPECT_EQ(target[4], 0xFF);
}

TEST_F(FramebufferTest, ColourFilterMapping) {
    // Each colour pixel covers 2x2 sub-pixels, so an 8x4 framebuffer has 4x2 colour pixels.
    framebuffer_epson_cfa fb(8, 4, true);
    EXPECT_EQ(fb.px_width(), 4u);
    EXPECT_EQ(fb.px_height(), 2u);
    unsigned pos[4][2];
    fb.getCoordinates(0, 0, pos);  // even x, bottom-up: Y0 = 2
    // Sub-pixels are listed as (X0 + 1, Y0 + 1), (X0 + 1, Y0), (X0, Y0), (X0, Y0 + 1); with
    // mirroring Y0 = 4 - 2 * (y + 1), so 2 for y = 0.
    const unsigned even[4][2] = {{1, 3}, {1, 2}, {0, 2}, {0, 3}};
    for (int k = 0; k < 4; ++k) EXPECT_EQ((std::vector<unsigned>{pos[k][0], pos[k][1]}), (std::vector<unsigned>{even[k][0], even[k][1]})) << k;
    // For x = 3 and y = 1, X0 = 2 * 3 = 6 and Y0 = 4 - 2 * 2 = 0, with the same sub-pixel order.
    fb.getCoordinates(3, 1, pos);  // odd x: X0 = 6, Y0 = 0
    const unsigned odd[4][2] = {{7, 0}, {7, 1}, {6, 1}, {6, 0}};
    for (int k = 0; k < 4; ++k) EXPECT_EQ((std::vector<unsigned>{pos[k][0], pos[k][1]}), (std::vector<unsigned>{odd[k][0], odd[k][1]})) << k;
}

TEST_F(FramebufferTest, ColourAssignAndPrintRoundTrip) {
    framebuffer_epson_cfa fb(8, 4, true);
    tImage img(4, 2);
    const uint32_t colours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                 0xFF000000, 0xFF123456, 0xFF808080, 0xFFF0E0D0};
    for (unsigned k = 0; k < 8; ++k) img.setPixel(k % 4, k / 4, colours[k]);
    ASSERT_TRUE(fb.assign(&img, nullptr, false, 0, 0, 4, 2, false));
    // The log gives the area in colour pixels, while areaWidth and areaHeight report sub-pixels,
    // 8x4.
    EXPECT_TRUE(logged("framebuffer_epson_cfa : assign img content: l:0, t:0, w:4, h:2 (avail: w:4, h:2)"));
    EXPECT_EQ(fb.areaWidth(), 8);
    EXPECT_EQ(fb.areaHeight(), 4);
    EXPECT_EQ(fb.areaTop(), 0);

    tImage printed;
    ASSERT_TRUE(fb.printFbContentToImage(&printed));
    ASSERT_EQ(printed.width(), 4u);
    for (unsigned k = 0; k < 8; ++k) {
        const uint32_t c = colours[k];
        // Each channel round-trips only its high nibble, scaled by 17 as in the panel test.
        const uint32_t expect = 0xFF000000u | ((c >> 20) & 15) * 17 << 16 | ((c >> 12) & 15) * 17 << 8 | ((c >> 4) & 15) * 17;
        EXPECT_EQ(printed.getPixel(k % 4, k / 4), expect) << k;
    }
    // The unfiltered sub-pixel of a white colour pixel is white, of black black.
    unsigned pos[4][2];
    // Colour pixel (3, 0) is white, 0xFFFFFFFF, and (0, 1) is black, 0xFF000000; index 3 of the
    // sub-pixel list is the one read.
    fb.getCoordinates(3, 0, pos);
    EXPECT_EQ(fb.getPixel(pos[3][0], pos[3][1]), 15);
    fb.getCoordinates(0, 1, pos);
    EXPECT_EQ(fb.getPixel(pos[3][0], pos[3][1]), 0);

    // A left of 1 with width 4 overruns the 4 colour pixels of a row and is refused.
    EXPECT_FALSE(fb.assign(&img, nullptr, false, 1, 0, 4, 2, false));
    EXPECT_TRUE(logged("framebuffer_epson_cfa : ERROR: invalid width"));
    // A new framebuffer from the colour variant is of the same colour-filter type, and starts
    // invalid.
    std::unique_ptr<epdc_framebuffer> fresh(fb.getNewFrambuffer());
    EXPECT_NE(dynamic_cast<framebuffer_epson_cfa*>(fresh.get()), nullptr);
    EXPECT_FALSE(fresh->valid());
}

} // namespace
