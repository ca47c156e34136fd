// Grey conversion, tone, palettes and the dithers.  The dithers are checked
// on small cases worked out by hand and against plain word-by-word reference
// walks of the same rules.
#include "tImage.h"
#include "tRiemersma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Fills the image from a linear congruential sequence seeded by seed, so a given seed always
// yields the same image; alpha is forced to 0xFF.
void fillRandom(tImageMin& img, uint32_t seed) {
    uint32_t v = seed;
    for (uint32_t k = 0; k < img.pixelCount(); ++k) {
        v = v * 1664525u + 1013904223u;
        img.pixels()[k] = v | 0xFF000000u;
    }
}

// One neighbour of the error-diffusion kernel: the offset from the current pixel, and the function
// that turns that pixel's error into this neighbour's share. The share function fixes the
// rounding, since a shift rounds negatives down while a division truncates towards zero.
struct Tap {
    int dx, dy;
    std::function<int(int)> share;
};

// The error-diffusion frame step by step on the pixel words themselves.
void referenceDiffuse(tImageMin& img, const std::vector<Tap>& taps, bool atkinson16) {
    // Greys each pixel by lightness, (max + min) / 2, with red 0xFF0000 giving 127. It then scans
    // rows top to bottom and left to right, quantising each pixel and adding its error to the tap
    // neighbours.
    const int w = int(img.width()), h = int(img.height());
    for (uint32_t k = 0; k < img.pixelCount(); ++k) {
        const uint32_t p = img.pixels()[k];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const int grey = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
        img.pixels()[k] = 0xFF000000u + uint32_t(grey) * 0x010101u;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only the low byte is read, because greying made all channels equal and the neighbour
            // writes below store a bare 0-255 value that is overwritten when the scan reaches that
            // pixel.
            const int v = int(img.getPixel(uint32_t(x), uint32_t(y)) & 0xFF);
            int e;
            // Sixteen-level mode keeps the top nibble and passes on the low nibble, so the error
            // is never negative: 0x1F becomes 0x10 with error 15.
            if (atkinson16) {
                img.setPixel(uint32_t(x), uint32_t(y), 0xFF000000u + uint32_t(v & 0xF0) * 0x010101u);
                e = v & 0x0F;
            } else if (v & 0x80) {
                img.setPixel(uint32_t(x), uint32_t(y), 0xFFFFFFFFu);
                e = v - 255;
            } else {
                img.setPixel(uint32_t(x), uint32_t(y), 0xFF000000u);
                e = v;
            }
            for (const Tap& t : taps) {
                const int nx = x + t.dx, ny = y + t.dy;
                // Taps beyond the left, right or bottom edge are skipped and their share is lost;
                // no tap points upwards, so the top needs no check.
                if (nx < 0 || nx >= w || ny >= h) continue;
                const int s = int(img.getPixel(uint32_t(nx), uint32_t(ny)) & 0xFF) + t.share(e);
                // The clamp to 0-255 happens before storing, so a later pixel's error is taken
                // from the clamped value: 250 + 55 is held at 255 and gives error 0.
                img.setPixel(uint32_t(nx), uint32_t(ny), uint32_t(std::min(255, std::max(0, s))));
            }
        }
    }
}

// Floyd-Steinberg shares of 7, 3, 5 and 1 sixteenths, each done by a shift, which rounds a
// negative error down (-875 >> 4 = -55).
std::vector<Tap> floydTaps() {
    return {{1, 0, [](int e) { return (7 * e) >> 4; }},
            {-1, 1, [](int e) { return (3 * e) >> 4; }},
            {0, 1, [](int e) { return (5 * e) >> 4; }},
            {1, 1, [](int e) { return e >> 4; }}};
}

// One eighth of the error goes to each of six neighbours up to two away, so two eighths are
// dropped.
std::vector<Tap> atkinsonTaps(bool sixteen) {
    auto f = sixteen ? std::function<int(int)>([](int e) { return e >> 3; })
                     : std::function<int(int)>([](int e) { return e >> 3; });
    return {{1, 0, f}, {2, 0, f}, {-1, 1, f}, {0, 1, f}, {1, 1, f}, {0, 2, f}};
}

// Seven shares over two rows, 1/4, 1/8 and 1/16, which add up to the whole error.
std::vector<Tap> burkesTaps() {
    return {{1, 0, [](int e) { return e >> 2; }},  {2, 0, [](int e) { return e >> 3; }},
            {-2, 1, [](int e) { return e >> 4; }}, {-1, 1, [](int e) { return e >> 3; }},
            {0, 1, [](int e) { return e >> 2; }},  {1, 1, [](int e) { return e >> 3; }},
            {2, 1, [](int e) { return e >> 4; }}};
}

// Twelve shares over three rows, computed as n * e / m so they truncate towards zero: -55 * 7 / 48
// gives -8.
std::vector<Tap> jjnTaps() {
    auto d = [](int n, int m) { return std::function<int(int)>([n, m](int e) { return n * e / m; }); };
    return {{1, 0, d(7, 48)},  {2, 0, d(5, 48)},  {-2, 1, d(1, 16)}, {-1, 1, d(5, 48)},
            {0, 1, d(7, 48)},  {1, 1, d(5, 48)},  {2, 1, d(1, 16)},  {-2, 2, d(1, 48)},
            {-1, 2, d(1, 16)}, {0, 2, d(5, 48)},  {1, 2, d(1, 16)},  {2, 2, d(1, 48)}};
}

// The Hilbert walk of the Riemersma dither, every position visited.
struct ReferenceRiemersma {
    // x and y may lie outside the image, because the curve covers a power-of-two square; queue
    // holds the last 16 errors with the newest at index 15, and the largest weight, 16, applies to
    // it.
    int x = 0, y = 0, w, h, level;
    tImageMin* img;
    int queue[16] = {};
    const int weights[16] = {1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 8, 9, 11, 13, 16};

    ReferenceRiemersma(tImageMin* i, int l) : w(int(i->width())), h(int(i->height())), level(l), img(i) {}

    void ditherPixel() {
        // The new value is the pixel plus the weighted sum of past errors, while the error that
        // goes into the queue is measured from the untouched pixel v, not from t.
        const int v = int(img->getPixel(uint32_t(x), uint32_t(y)) & 0xFF);
        int s = 0;
        for (int i = 0; i < 16; ++i) s += weights[i] * queue[i];
        const int t = v + s;
        int err;
        if (level == 1) {
            // In sixteen-level mode the level is t / 16 with its low nibble cleared: t = 2980
            // gives 186, which is 0xBA and becomes 0xB0; t of 15 or less is black.
            if (t > 15) {
                const int q = (t >> 4) & 0xF0;
                img->setPixel(uint32_t(x), uint32_t(y), 0xFF000000u + uint32_t(q) * 0x010101u);
                err = v - q;
            } else {
                img->setPixel(uint32_t(x), uint32_t(y), 0xFF000000u);
                err = v;
            }
        } else if (t >= 2048) {
            img->setPixel(uint32_t(x), uint32_t(y), 0xFFFFFFFFu);
            err = v - 255;
        } else {
            img->setPixel(uint32_t(x), uint32_t(y), 0xFF000000u);
            err = v;
        }
        // The oldest error drops out, and the newest enters scaled by 9/10 with truncation: 200
        // becomes 180, -155 becomes -139.
        for (int i = 0; i < 15; ++i) queue[i] = queue[i + 1];
        queue[15] = err * 9 / 10;
    }
    void move(int d) {
        // The current cell is dithered before stepping, and only if it lies in the image;
        // direction 1 is up, 2 left, 3 down, 4 right, and 0 does not step, which is how the last
        // cell gets visited.
        if (x >= 0 && x < w && y >= 0 && y < h) ditherPixel();
        if (d == 1) --y;
        if (d == 2) --x;
        if (d == 3) ++y;
        if (d == 4) ++x;
    }
    void level1(int d) {
        // Row 0 is unused; direction 1 moves down, right, up, walking (0,0), (0,1), (1,1), (1,0).
        static const int m[5][3] = {{0, 0, 0}, {3, 4, 1}, {4, 3, 2}, {1, 2, 3}, {2, 1, 4}};
        for (int k = 0; k < 3; ++k) move(m[d][k]);
    }
    void hilbert(int l, int d) {
        // A level-l curve is four level-(l-1) curves joined by three moves, so it makes 4^l - 1
        // moves and visits 4^l - 1 cells; the final move(0) in run visits the last one.
        if (l == 1) {
            level1(d);
            return;
        }
        // sub-curves and moves of each direction: up, left, down, right
        static const int sub[5][4] = {{0}, {2, 1, 1, 4}, {1, 2, 2, 3}, {4, 3, 3, 2}, {3, 4, 4, 1}};
        static const int mv[5][3] = {{0}, {3, 4, 1}, {4, 3, 2}, {1, 2, 3}, {2, 1, 4}};
        hilbert(l - 1, sub[d][0]);
        move(mv[d][0]);
        hilbert(l - 1, sub[d][1]);
        move(mv[d][1]);
        hilbert(l - 1, sub[d][2]);
        move(mv[d][2]);
        hilbert(l - 1, sub[d][3]);
    }
    void run() {
        // n ends as the smallest value with 2^n at least the longer side: 37 gives 5 from the
        // loop, then 32 < 37 raises it to 6. A 1x1 image skips the curve and only move(0) dithers
        // (0,0).
        const int size = std::max(w, h);
        int n = 0;
        while ((2 << n) <= size) ++n;
        if ((1 << n) < size) ++n;
        if (n > 0) hilbert(n, 1);
        move(0);
    }
};

void expectSame(const tImageMin& a, const tImageMin& b) {
    // ASSERT stops at the first differing pixel and reports its x,y.
    ASSERT_EQ(a.pixelCount(), b.pixelCount());
    for (uint32_t k = 0; k < a.pixelCount(); ++k)
        ASSERT_EQ(a.pixels()[k], b.pixels()[k]) << "pixel " << k % a.width() << "," << k / a.width();
}

// Single pixels, single rows and columns, and odd sizes make the edge taps drop off on every side.
const uint32_t kSizes[][2] = {{1, 1}, {37, 23}, {1, 50}, {50, 1}, {2, 2}, {64, 64}, {65, 3}};

} // namespace

TEST(Grey, ColorPixelToGray) {
    // Going by the last line, grey is (300 r + 584 g + 116 b) / 1000 and alpha is ignored; pure
    // red gives 76 unquantised but 68 at 16 levels, and 2 levels snaps to 0 or 255.
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFF808080, 16), 128);
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFFFF0000, 16), 68);
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFFFF0000, 255), 76);
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFFFF0000, 2), 0);
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFF00FF00, 2), 255);  // 148.9 / 255 + 0.5 -> 1
    EXPECT_EQ(tImageMin::colorPixelToGray(0x00102030, 255), (300 * 0x10 + 584 * 0x20 + 116 * 0x30) / 1000);
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFFFF0000, 1), 76);    // no step: unquantised
    EXPECT_EQ(tImageMin::colorPixelToGray(0xFFFF0000, 1000), 76);
}

TEST(Grey, ConvertToGrayscaleAndBlackWhite) {
    tImageMin src(2, 1);
    src.setPixel(0, 0, 0x00FF0000);
    src.setPixel(1, 0, 0x80808080);
    tImageMin dst;
    // With true the source alpha is kept (0x00 and 0x80), with false it becomes 0xFF; a null
    // source leaves dst as it was.
    dst.convertToGrayscale(&src, true);
    EXPECT_EQ(dst.width(), 2u);
    EXPECT_EQ(dst.getPixel(0, 0), 0x004C4C4Cu);
    EXPECT_EQ(dst.getPixel(1, 0), 0x80808080u);
    dst.convertToGrayscale(&src, false);
    EXPECT_EQ(dst.getPixel(0, 0), 0xFF4C4C4Cu);
    dst.convertToGrayscale(nullptr, false);
    EXPECT_EQ(dst.getPixel(0, 0), 0xFF4C4C4Cu);

    // The greys 0x4C and 0x80 fall below and above the threshold 0x50, giving black and white.
    src.convertToBlackWhite(0x50);
    EXPECT_EQ(src.getPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(src.getPixel(1, 0), 0xFFFFFFFFu);
}

TEST(Grey, PaletteCountToneAndPalette) {
    tImage img(3, 1);
    img.setPixel(0, 0, 0xFF000000);
    // Two distinct greys are counted, and the converted pixels come back with alpha 0.
    int n = img.convertImageToGrayscaleReturnPaletteCount();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(img.getPixel(0, 0), 0x00000000u);
    EXPECT_EQ(img.getPixel(1, 0), 0x00FFFFFFu);

    tImage tone(3, 1);
    tone.setPixel(0, 0, 0x10C86410);
    tone.setPixel(1, 0, 0x00000000);
    // Gamma 1 keeps the colour but sets alpha to 0xFF; doubling then clamps 0xC8 to 0xFF and turns
    // 0x64 into 0xC8 and 0x10 into 0x20, and a factor of -1 gives black.
    tone.gammaCorrection(1.0);
    EXPECT_EQ(tone.getPixel(0, 0), 0xFFC86410u);
    EXPECT_EQ(tone.getPixel(1, 0), 0xFF000000u);
    tone.brightenLinear(2.0);
    EXPECT_EQ(tone.getPixel(0, 0), 0xFFFFC820u);
    tone.brightenLinear(-1.0);
    EXPECT_EQ(tone.getPixel(0, 0), 0xFF000000u);
    tone.setPixel(0, 0, 0xFF808080);
    tone.gammaCorrection(2.0);  // (128/255)^2 * 255 = 64.25
    EXPECT_EQ(tone.getPixel(0, 0), 0xFF404040u);
    tone.gammaCorrection(-1.0);  // 0 gives infinity: held at 255, nothing undefined
    EXPECT_EQ(tone.getPixel(1, 0), 0xFFFFFFFFu);

    tImage::tPaletteGray pal;
    // Three adds of one value give a single entry whose count reads 2.
    pal.add(0xFF101010);
    pal.add(0xFF101010);
    pal.add(0xFF101010);
    ASSERT_EQ(pal.entries.size(), 1u);
    EXPECT_EQ(pal.entries[0].count, 2u);
    tImage two(3, 1);
    two.setPixel(1, 0, 0xFF000000);
    // getPalette replaces the earlier entries and lists values in first-seen order; the two white
    // pixels read count 1, in line with the add case above. A null palette must be accepted.
    two.getPalette(&pal);
    ASSERT_EQ(pal.entries.size(), 2u);
    EXPECT_EQ(pal.entries[0].value, 0xFF);
    EXPECT_EQ(pal.entries[0].count, 1u);
    EXPECT_EQ(pal.entries[1].value, 0x00);
    two.getPalette(nullptr);
}

TEST(Dither, FloydSteinbergFirstSteps) {
    tImage img(3, 1);
    for (uint32_t x = 0; x < 3; ++x) img.setPixel(x, 0, 0xFF808080);
    img.ditherFloydSteinberg();
    // 128 turns white; the neighbour gets 128 - 56 = 72 and turns black.
    EXPECT_EQ(img.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.getPixel(1, 0), 0xFF000000u);
}

TEST(Dither, AtkinsonSixteenOnWhite) {
    tImage img(5, 4);
    // White 255 becomes 0xF0 with error 15, and each share of 15 >> 3 = 1 lands on pixels already
    // at 255 and is clamped, so every pixel ends at 0xF0.
    img.ditherAtkinson(tImage::LEVEL_GREY16);
    for (uint32_t k = 0; k < img.pixelCount(); ++k) EXPECT_EQ(img.pixels()[k], 0xFFF0F0F0u);
}

// Small images whose outcome was worked out by hand from the rules, each
// chosen so that one rule decides a pixel (the step is named per case).
TEST(Dither, HandWorkedCases) {
    // Each case lists its input and expected output in row order, with g building an opaque grey.
    const uint32_t B = 0xFF000000u, W = 0xFFFFFFFFu;
    auto g = [](uint32_t v) { return 0xFF000000u | v * 0x010101u; };
    struct Case {
        const char* why;
        std::function<void(tImage&)> run;
        uint32_t w, h;
        std::vector<uint32_t> in, out;
    };
    const auto floyd = [](tImage& i) { i.ditherFloydSteinberg(); };
    const auto atkinson = [](tImage& i) { i.ditherAtkinson(0); };
    const auto burkes = [](tImage& i) { i.ditherBurkes1988(); };
    const auto jjn = [](tImage& i) { i.ditherJarvisJudiceNinke(); };
    const Case cases[] = {
        // 130 white, e = -125, right share -875 >> 4 = -55 (floor): 182 -> 127
        {"floyd: negative shares floor", floyd, 2, 1, {g(130), g(182)}, {W, B}},
        // 127 black, e = 127, share 55: 250 + 55 is held at 255, so white
        // with error 0 and the third pixel stays 127
        {"floyd: sums are clamped", floyd, 3, 1, {g(127), g(250), g(127)}, {B, W, B}},
        // (1,0) 200 white, e = -55: down-left -165 >> 4 = -11 turns 128 into
        // 117 (black, e = 117); down -275 >> 4 = -18, then 7 * 117 >> 4 = 51:
        // 94 - 18 + 51 = 127, black
        {"floyd: down-left and down shares", floyd, 2, 2, {g(0), g(200), g(128), g(94)}, {B, W, B, B}},
        // red and blue have lightness (255 + 0) / 2 = 127: black, e = 127,
        // then blue 127 + 55 = 182 is white (the weighted grey would give 76
        // and 29 + 33 = 62, black)
        {"floyd: grey by lightness", floyd, 2, 1, {0xFFFF0000u, 0xFF0000FFu}, {B, W}},
        // 254 white, e = -1, -1 >> 3 = -1 to x+1 and x+2; 255 - 1 white
        // again, e = -1: 129 - 1 - 1 = 127
        {"atkinson: two to the right", atkinson, 3, 1, {g(254), g(255), g(129)}, {W, W, B}},
        {"atkinson: two downwards", atkinson, 1, 3, {g(254), g(255), g(129)}, {W, W, B}},
        // 0x1F -> 0x10, error 15 >> 3 = 1 to x+1 and x+2: 0x2F + 1 = 0x30
        // (error 0), 0x3F + 1 = 0x40
        {"atkinson 16: level and share", [](tImage& i) { i.ditherAtkinson(1); }, 3, 1,
         {g(0x1F), g(0x2F), g(0x3F)}, {g(0x10), g(0x30), g(0x40)}},
        // (2,0) 200 white, e = -55: -4 to (0,1), -7 to (1,1), -14 to (2,1);
        // 124 black, e = 124: +31 to (1,1), +15 to (2,1); 152 white,
        // e = -103: -26 to (2,1): 128 - 14 + 15 - 26 = 103
        {"burkes: two rows", burkes, 3, 2, {g(0), g(0), g(200), g(128), g(128), g(128)}, {B, B, W, B, W, B}},
        // 200 white, e = -55: 7e/48 = -8, 5e/48 = -5 (towards zero);
        // 8 - 8 black with e = 0; 133 - 5 = 128, white
        {"jjn: shares truncate", jjn, 3, 1, {g(200), g(8), g(133)}, {W, B, W}},
        {"jjn: shares truncate downwards", jjn, 1, 3, {g(200), g(8), g(133)}, {W, B, W}},
        // Hilbert walk of 2 x 2: (0,0), (0,1), (1,1), (1,0).  200: black,
        // queue gets 180; 100 + 16 * 180 >= 2048: white, -155 -> -139;
        // 255 + 13 * 180 - 16 * 139 = 371: black, 255 -> 229;
        // 0 + 11 * 180 - 13 * 139 + 16 * 229 = 3837: white
        {"riemersma level 0", [](tImage& i) { i.ditherRimersma(0); }, 2, 2, {g(200), g(0), g(100), g(255)},
         {B, W, W, B}},
        // the same walk with 16 levels: t = 200 -> (200 >> 4) & 0xF0 = 0;
        // 2980 -> 0xB0, error -76 -> -68; 255 + 2340 - 1088 = 1507 -> 0x50,
        // error 175 -> 157; 1980 - 884 + 2512 = 3608 -> 0xE0
        {"riemersma level 1", [](tImage& i) { i.ditherRimersma(1); }, 2, 2, {g(200), g(0), g(100), g(255)},
         {g(0), g(0xE0), g(0xB0), g(0x50)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tImage img(c.w, c.h);
        // The input words are copied straight in, so alpha and colour reach the dither unchanged.
        for (uint32_t k = 0; k < img.pixelCount(); ++k) img.pixels()[k] = c.in[k];
        c.run(img);
        for (uint32_t k = 0; k < img.pixelCount(); ++k)
            EXPECT_EQ(img.pixels()[k], c.out[k]) << "pixel " << k % c.w << "," << k / c.w;
    }
}

// Each kernel runs on random images of every size and must match referenceDiffuse with the
// matching taps; level 7 is expected to behave like level 1.
TEST(Dither, KernelsMatchReference) {
    struct Case {
        const char* name;
        std::function<void(tImage&)> run;
        std::vector<Tap> taps;
        bool sixteen;
    };
    const Case cases[] = {
        {"floyd", [](tImage& i) { i.ditherFloydSteinberg(); }, floydTaps(), false},
        {"atkinson", [](tImage& i) { i.ditherAtkinson(0); }, atkinsonTaps(false), false},
        {"atkinson16", [](tImage& i) { i.ditherAtkinson(1); }, atkinsonTaps(true), true},
        {"atkinson16-7", [](tImage& i) { i.ditherAtkinson(7); }, atkinsonTaps(true), true},
        {"burkes", [](tImage& i) { i.ditherBurkes1988(); }, burkesTaps(), false},
        {"jjn", [](tImage& i) { i.ditherJarvisJudiceNinke(); }, jjnTaps(), false},
    };
    for (const Case& c : cases) {
        for (const auto& s : kSizes) {
            SCOPED_TRACE(testing::Message() << c.name << " " << s[0] << "x" << s[1]);
            tImage img(s[0], s[1]);
            fillRandom(img, s[0] * 131 + s[1]);
            tImage ref(s[0], s[1]);
            ref.set(&img);
            c.run(img);
            referenceDiffuse(ref, c.taps, c.sixteen);
            expectSame(img, ref);
        }
    }
}

TEST(Dither, RiemersmaMatchesReferenceWalk) {
    // Sizes such as 3x130 and 100x7 sit in curve squares far larger than the image, so many walk
    // cells fall outside it.
    const uint32_t sizes[][2] = {{1, 1}, {37, 23}, {1, 50}, {50, 1}, {64, 64}, {65, 3}, {3, 130}, {100, 7}};
    for (int level = 0; level <= 1; ++level) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << "level " << level << " " << s[0] << "x" << s[1]);
            tImage img(s[0], s[1]);
            fillRandom(img, s[0] * 7 + s[1]);
            tImage ref(s[0], s[1]);
            ref.set(&img);
            img.ditherRimersma(level);
            ReferenceRiemersma r(&ref, level);
            r.run();
            expectSame(img, ref);
        }
    }
}

TEST(Dither, RiemersmaEdges) {
    tImage img(4, 4);
    fillRandom(img, 1);
    tImage orig(4, 4);
    orig.set(&img);
    // Levels 2 and -1 are expected to leave the image exactly as it was.
    img.ditherRimersma(2);
    expectSame(img, orig);
    img.ditherRimersma(-1);
    expectSame(img, orig);

    tRiemersma r(1);
    // dither reports true for a null image and for an empty one.
    EXPECT_TRUE(r.dither(nullptr));
    tImage empty;
    EXPECT_TRUE(r.dither(&empty));

    // A long thin strip walks only the part of the curve near the image.
    tImage strip(1, 60000);
    strip.ditherRimersma(0);
    // A 60000-tall strip lies in a 65536-sided curve square; the bottom pixel must still be opaque
    // after the walk.
    EXPECT_EQ(strip.getPixel(0, 59999) | 0xFFFFFF, 0xFFFFFFFFu);
}
