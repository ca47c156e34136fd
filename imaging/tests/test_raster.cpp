// Raster image model: storage, pixel access, blit, regions, comparison,
// geometry, colour names and checksum.
#include "tImage.h"

#include "../src/colourNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// Fills every pixel from a linear congruential sequence (v = v * 1664525 + 1013904223, wrapping
// modulo 2^32). Neighbouring pixels then differ in every byte, alpha included, and the same seed
// always gives the same pattern; with seed 0 the first pixel is 1013904223. The loop runs to
// pixelCount(), so an image without an array is left alone.
void fill(tImageMin& img, uint32_t seed) {
    uint32_t v = seed;
    for (uint32_t k = 0; k < img.pixelCount(); ++k) {
        v = v * 1664525u + 1013904223u;
        img.pixels()[k] = v;
    }
}

// Transform callback that sends any coordinate to (-5, 2^30), which is outside every image in
// these tests, so each write routed through it must be dropped.
void offImage(int& x, int& y, void*) {
    x = -5;
    y = 1 << 30;
}

// Transform callback that moves x right by the int that ctx points to and leaves y alone.
void shiftRight(int& x, int&, void* ctx) { x += *static_cast<int*>(ctx); }

// Transform callback that leaves the coordinates as they are and only counts its calls in the int
// behind ctx.
void countCalls(int&, int&, void* ctx) { ++*static_cast<int*>(ctx); }

} // namespace

TEST(RasterStorage, InitSetsFieldsAndWhite) {
    tImageMin img;
    EXPECT_EQ(img.pixels(), nullptr);
    // Width 5 at 3 channels is expected to give 16 row bytes, the 15 bytes of colour rounded up to
    // 16. pixels() still holds one uint32_t per pixel, and every pixel starts opaque white.
    ASSERT_TRUE(img.init(5, 2, 3));
    EXPECT_EQ(img.rowBytes(), 16u);
    EXPECT_EQ(img.pixelCount(), 10u);
    EXPECT_EQ(img.channels(), 3u);
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(img.pixels()[k], 0xFFFFFFFFu);

    // A zero width is a valid init that allocates no array. Reads then fall back to white and
    // writes do nothing, which the next checks pin down.
    ASSERT_TRUE(img.init(0, 7, 3));
    EXPECT_EQ(img.pixels(), nullptr);
    EXPECT_EQ(img.pixelCount(), 0u);
    EXPECT_EQ(img.getPixel(0, 0), 0xFFFFFFFFu);
    img.setPixel(0, 0, 0);  // no array: nothing to write, nothing to crash
}

TEST(RasterStorage, PixelCapRefusesHugeAndOverflowingSizes) {
    // Zero times anything is 0 pixels, so a zero width is allowed with any height.
    EXPECT_TRUE(imageSizeAllowed(0, 0xFFFFFFFFu));
    EXPECT_TRUE(imageSizeAllowed(IMAGE_MAX_PIXELS, 1));
    EXPECT_FALSE(imageSizeAllowed(IMAGE_MAX_PIXELS + 1, 1));
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32-bit arithmetic; the check has to see the
    // true product to refuse it.
    EXPECT_FALSE(imageSizeAllowed(65536, 65536));
    EXPECT_FALSE(imageSizeAllowed(0xFFFFFFFFu, 0xFFFFFFFFu));  // 32-bit product would wrap to a small number
    // 0x10001 * 0xFFFF0000 is 0xFFFFFFFF0000, far above the cap, although both factors fit in 32
    // bits.
    EXPECT_FALSE(imageSizeAllowed(0x10001, 0xFFFF0000u));

    // A refused init does not keep the old 4 x 4 image: width, height and array are all cleared.
    tImageMin img(4, 4);
    EXPECT_FALSE(img.init(0x10000, 0x10000, 3));
    EXPECT_EQ(img.width(), 0u);
    EXPECT_EQ(img.height(), 0u);
    EXPECT_EQ(img.pixels(), nullptr);
}

TEST(RasterStorage, CopyGrabAndBoundaryMatch) {
    tImageMin a;
    a.init(3, 2, 4);
    fill(a, 1);
    tImageMin b;
    // set with one argument copies size, channels and pixel data; the 24 bytes compared are 3 x 2
    // pixels of 4 bytes.
    b.set(&a);
    EXPECT_TRUE(b.boundaryMatch(&a));
    EXPECT_EQ(b.channels(), 4u);
    EXPECT_EQ(0, std::memcmp(a.pixels(), b.pixels(), 24));
    // Copying from null leaves the target as it was.
    b.set(nullptr);
    EXPECT_EQ(b.width(), 3u);

    tImageMin c;
    const uint32_t* array = b.pixels();
    // grabDataFromImage takes over the source's array pointer without copying and leaves the
    // source empty, so only one image holds the array afterwards.
    c.grabDataFromImage(&b);
    EXPECT_EQ(c.pixels(), array);
    EXPECT_EQ(c.width(), 3u);
    EXPECT_EQ(b.width(), 0u);
    EXPECT_EQ(b.channels(), 0u);
    EXPECT_EQ(b.pixels(), nullptr);

    // boundaryMatch also compares channels: the same 3 x 2 size fails against the 4-channel image,
    // and null never matches.
    tImageMin d(3, 2);  // 3 channels
    EXPECT_FALSE(d.boundaryMatch(&a));
    EXPECT_FALSE(d.boundaryMatch(nullptr));
    EXPECT_TRUE(d.boundaryMatch(&d));
}

TEST(RasterPixels, OutOfRangeWritesAreDroppedAndReadsWhite) {
    tImageMin img(4, 3);
    img.setBlack();
    // Cast to uint32_t, -1 becomes 0xFFFFFFFF, so these calls check that the unsigned bounds test
    // also catches what would have been a negative coordinate.
    const int negative = -1;
    img.setPixel(4, 0, 0x12345678);
    img.setPixel(uint32_t(negative), 0, 0x12345678);
    img.setPixel(0, 3, 0x12345678);
    img.setPixelAlphaBlend(4, 0, 0x80FFFFFF);
    img.setPixelGray(0, uint32_t(negative), 7);
    for (uint32_t k = 0; k < img.pixelCount(); ++k) EXPECT_EQ(img.pixels()[k], 0xFF000000u);
    EXPECT_EQ(img.getPixel(0, 3), 0xFFFFFFFFu);
    EXPECT_EQ(img.getPixel(uint32_t(negative), 0), 0xFFFFFFFFu);

    // The grey value 0x40 is written to all three colour bytes with full alpha.
    img.setPixelGray(1, 1, 0x40);
    EXPECT_EQ(img.getPixel(1, 1), 0xFF404040u);

    // The transform decides where a write lands; outside it is dropped.
    img.setPixelTransform(0, 0, 0xFF00FF00u, offImage, nullptr);
    for (uint32_t k = 0; k < img.pixelCount(); ++k) EXPECT_NE(img.pixels()[k], 0xFF00FF00u);
    int by = 2;
    // The callback shifts (1, 2) right by 2 to (3, 2), and the write lands there.
    img.setPixelTransform(1, 2, 0xFF00FF00u, shiftRight, &by);
    EXPECT_EQ(img.getPixel(3, 2), 0xFF00FF00u);
    // With no transform the signed coordinates are used directly; -1 and row 3 of a 3-row image
    // are both outside and dropped.
    img.setPixelTransform(-1, 0, 0xFF0000FFu, nullptr, nullptr);
    img.setPixelTransform(0, 3, 0xFF0000FFu, nullptr, nullptr);
    for (uint32_t k = 0; k < img.pixelCount(); ++k) EXPECT_NE(img.pixels()[k], 0xFF0000FFu);
}

TEST(RasterPixels, AlphaBlend) {
    tImageMin img(2, 1);
    // Over a transparent target only the new colour counts: 128 * s / 255.
    img.setPixel(0, 0, 0x00FFFFFF);
    // Here a = 0x80 = 128, and s = 200, 100 and 50 give 100, 50 and 25, so the pixel becomes
    // 0xFF643219, made opaque.
    img.setPixelAlphaBlend(0, 0, 0x80C86432);
    EXPECT_EQ(img.getPixel(0, 0), 0xFF000000u | (128 * 200 / 255) << 16 | (128 * 100 / 255) << 8 | (128 * 50 / 255));
    // Over an opaque target: a * s / 255 + (255 - a) * 255 * d / 65025.
    img.setPixel(1, 0, 0xFF646464);
    // With a = 128, s = 200 and d = 100, integer division gives 25600 / 255 = 100 and 3238500 /
    // 65025 = 49, so each channel is 149 (0x95).
    img.setPixelAlphaBlend(1, 0, 0x80C8C8C8);
    const uint32_t v = 128 * 200 / 255 + 127 * 255 * 100 / 65025;
    EXPECT_EQ(img.getPixel(1, 0), 0xFF000000u | v << 16 | v << 8 | v);
    // Full alpha replaces, zero alpha keeps (made opaque).
    img.setPixelAlphaBlend(1, 0, 0xFF010203);
    EXPECT_EQ(img.getPixel(1, 0), 0xFF010203u);
    img.setPixelAlphaBlend(1, 0, 0x00FFFFFF);
    EXPECT_EQ(img.getPixel(1, 0), 0xFF010203u);
}

TEST(RasterBlit, CopiesSkipsBlendsAndClips) {
    tImageMin src(2, 2);
    src.pixels()[0] = 0x00123456;  // transparent
    src.pixels()[1] = 0x80C86432;
    src.pixels()[2] = 0xFF0000FF;
    src.pixels()[3] = 0xFF00FF00;

    tImageMin a(3, 3);
    a.set(&src, 1, 1);  // no skipping: transparent pixels are copied, alpha included
    EXPECT_EQ(a.getPixel(1, 1), 0x00123456u);
    EXPECT_EQ(a.getPixel(2, 1), 0x80C86432u);
    EXPECT_EQ(a.getPixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(a.getPixel(0, 0), 0xFFFFFFFFu);

    tImageMin b(2, 2);
    // With the skip flag set, the alpha-0 source pixel leaves the white target pixel untouched.
    b.set(&src, 0, 0, true);
    EXPECT_EQ(b.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.getPixel(1, 0), 0x80C86432u);  // copied unchanged without alphaBlend

    tImageMin c(2, 2);
    c.pixels()[1] = 0x00000000;  // transparent target
    // The last flag blends partly transparent pixels. Over the transparent target the result is
    // 0xFF643219, as in AlphaBlend.
    c.set(&src, 0, 0, true, nullptr, nullptr, true);
    EXPECT_EQ(c.getPixel(1, 0), 0xFF000000u | (128 * 200 / 255) << 16 | (128 * 100 / 255) << 8 | (128 * 50 / 255));

    tImageMin d(2, 2);
    d.set(&src, -1, -1);  // only src(1, 1) lands, at (0, 0)
    EXPECT_EQ(d.getPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(d.getPixel(1, 0), 0xFFFFFFFFu);
    // Offset 2 puts the whole source past the right edge. The INT32_MAX and INT32_MIN offsets have
    // to be clipped without the sums wrapping back onto the canvas; (1, 1) staying white shows
    // that nothing landed.
    d.set(&src, 2, 0);
    d.set(&src, INT32_MAX, INT32_MIN);
    EXPECT_EQ(d.getPixel(1, 1), 0xFFFFFFFFu);

    // The transform sees every source pixel, skipped ones too.
    int calls = 0;
    tImageMin e(2, 2);
    // countCalls moves no pixel, so the 4 calls for the 2 x 2 source include the skipped
    // transparent one.
    e.set(&src, 0, 0, true, countCalls, &calls);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(e.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(e.getPixel(1, 1), 0xFF00FF00u);

    // A blit of an image onto itself reads the original pixels.
    tImageMin f(3, 1);
    f.pixels()[0] = 1;
    f.pixels()[1] = 2;
    f.pixels()[2] = 3;
    // Reading and writing left to right in place would give 1, 1, 1. The expected 1, 1, 2 shows
    // that the source is read as it was before the blit.
    f.set(&f, 1, 0);
    EXPECT_EQ(f.getPixel(1, 0), 1u);
    EXPECT_EQ(f.getPixel(2, 0), 2u);
}

TEST(RasterRegions, ExtractFillsOutsideWhite) {
    tImageMin img;
    img.init(4, 3, 4);
    fill(img, 7);
    tImageMin part;
    // The 4 x 3 region at (2, 1) reaches past the 4 x 3 source, so part (2, 0) maps to source (4,
    // 1) and part (0, 2) to source (2, 3), both outside and therefore white. The extract has 3
    // channels although the source has 4.
    img.extract(&part, 2, 1, 4, 3);
    EXPECT_EQ(part.width(), 4u);
    EXPECT_EQ(part.height(), 3u);
    EXPECT_EQ(part.channels(), 3u);
    EXPECT_EQ(part.getPixel(0, 0), img.getPixel(2, 1));
    EXPECT_EQ(part.getPixel(1, 1), img.getPixel(3, 2));
    EXPECT_EQ(part.getPixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(part.getPixel(0, 2), 0xFFFFFFFFu);

    // A negative origin shifts the other way: part (1, 1) is source (0, 0), and part (0, 0) lies
    // outside the source.
    img.extract(&part, -1, -1, 2, 2);
    EXPECT_EQ(part.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(part.getPixel(1, 1), img.getPixel(0, 0));

    // A zero width leaves the target without an array, and a null target is ignored.
    img.extract(&part, 0, 0, 0, 5);
    EXPECT_EQ(part.pixels(), nullptr);
    img.extract(nullptr, 0, 0, 1, 1);
}

TEST(RasterRegions, SetColorToArea) {
    tImageMin img(5, 5);
    // The 10 x 10 area at (3, 3) is clipped to the 5 x 5 image, so only columns and rows 3 to 4
    // are filled.
    img.setColorToArea(3, 3, 10, 10, 0xFF000000u);
    EXPECT_EQ(img.getPixel(3, 3), 0xFF000000u);
    EXPECT_EQ(img.getPixel(4, 4), 0xFF000000u);
    EXPECT_EQ(img.getPixel(2, 4), 0xFFFFFFFFu);
    // x from -3 with width 4 covers columns -3 to 0, and of these only column 0 is on the image.
    img.setColorToArea(-3, 0, 4, 1, 0xFF0000FFu);
    EXPECT_EQ(img.getPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(img.getPixel(1, 0), 0xFFFFFFFFu);
    // A negative width fills nothing. The transformed fill sends every pixel off the image through
    // offImage, so no green pixel appears.
    img.setColorToArea(0, 0, -2, 3, 0xFF00FF00u);
    img.setColorToArea(0, 0, 5, 5, 0xFF00FF00u, offImage, nullptr);
    for (uint32_t k = 0; k < img.pixelCount(); ++k) EXPECT_NE(img.pixels()[k], 0xFF00FF00u);
}

TEST(RasterCompare, SimilarityDeltaAndMatches) {
    tImage a(4, 4), b(4, 4), c(4, 5);
    fill(a, 3);
    // getSimilarity is the percentage of equal pixels: 100 for the same image and 0 for a
    // different size.
    EXPECT_DOUBLE_EQ(a.getSimilarity(&a), 100.0);
    EXPECT_DOUBLE_EQ(a.getSimilarity(&c), 0.0);
    b.setBlack();
    a.setBlack();
    a.setPixel(0, 0, 0xFFFFFFFF);  // one of 16 differs
    // 15 equal pixels out of 16 give 15 * 100 / 16 = 93.75.
    EXPECT_DOUBLE_EQ(a.getSimilarity(&b), 1500.0 / 16.0);
    // compare is true only for equal size and equal pixels.
    EXPECT_TRUE(b.compare(&b));
    EXPECT_FALSE(a.compare(&b));
    EXPECT_FALSE(a.compare(&c));

    tImageMin delta;
    tImageMin x(2, 1), y(1, 1);
    x.setPixel(0, 0, 0xFF102030);
    x.setPixel(1, 0, 0xFF000000);
    y.setPixel(0, 0, 0xFF201008);
    // Each channel is |a - b|: |0x10 - 0x20|, |0x20 - 0x10| and |0x30 - 0x08| give 0x10, 0x10 and
    // 0x28, with full alpha.
    x.getDelta(&delta, &y, false, false);
    EXPECT_EQ(delta.getPixel(0, 0), 0xFF101028u);
    EXPECT_EQ(delta.getPixel(1, 0), 0xFFFFFFFFu);  // white outside the other image
    x.getDelta(&delta, &y, false, true);           // a keeps its upper nibbles, b becomes grey
    // colorPixelToGray gives the grey level that each of a's channels is compared against in the
    // grey delta.
    const uint32_t g = tImageMin::colorPixelToGray(0xFF201008, 255);
    EXPECT_EQ(delta.getPixel(0, 0), 0xFF000000u | uint32_t(std::abs(0x10 - int(g))) << 16 |
                                        uint32_t(std::abs(0x20 - int(g))) << 8 | uint32_t(std::abs(0x30 - int(g))));

    // The tolerance of 2 applies per channel. 0x12 and 0x1E are each 2 away from 0x10 and 0x20 and
    // match, while 0x13 is 3 away and fails. A pixel outside the image never matches, even at
    // tolerance 255.
    EXPECT_TRUE(x.matchesColour(0, 0, 0x12, 0x1E, 0x30, 2));
    EXPECT_FALSE(x.matchesColour(0, 0, 0x13, 0x20, 0x30, 2));
    EXPECT_FALSE(x.matchesColour(2, 0, 0x10, 0x20, 0x30, 255));
    // The last two arguments also bound the first value: -1 and 256 fail although each lies within
    // 5 of the second value.
    EXPECT_TRUE(matchesRange(0, 3, 5, 0, 255));
    EXPECT_FALSE(matchesRange(-1, 3, 5, 0, 255));
    EXPECT_TRUE(matchesRange(255, 254, 5, 0, 255));
    EXPECT_FALSE(matchesRange(256, 254, 5, 0, 255));
}

TEST(RasterCompare, TemplateSearch) {
    tImageMin img(6, 5);
    tImageMin tmpl(2, 2);
    tmpl.setBlack();
    img.set(&tmpl, 4, 3);  // flush with the right and bottom edges
    // The template is found at its exact corner (4, 3), so the search includes the last column and
    // row where it still fits.
    EXPECT_EQ(img.getPos(&tmpl, 0, 0, 0xFFFFFFFF, false), std::make_pair(4, 3));
    // From x = 5, a 2-wide template would need columns 5 and 6 of a 6-wide image, so no candidate
    // exists.
    EXPECT_EQ(img.getPos(&tmpl, 5, 0, 0xFFFFFFFF, false), std::make_pair(-1, -1));  // does not fit
    EXPECT_EQ(img.getPos(nullptr, 0, 0, 0xFFFFFFFF, false), std::make_pair(-1, -1));
    // The mask selects the bits compared: with none, the first candidate matches.
    EXPECT_EQ(img.getPos(&tmpl, 1, 1, 0, false), std::make_pair(1, 1));

    // Column by column: the leftmost match wins even when it lies lower.
    tImageMin two(6, 6);
    two.set(&tmpl, 3, 0);
    two.set(&tmpl, 1, 4);
    // (1, 4) is returned although (3, 0) comes first in row order.
    EXPECT_EQ(two.getPos(&tmpl, 0, 0, 0xFFFFFFFF, false), std::make_pair(1, 4));
    // Starting past every match finds nothing, unless the search wraps once.
    EXPECT_EQ(two.getPos(&tmpl, 4, 1, 0xFFFFFFFF, false), std::make_pair(-1, -1));
    // With wrapping on, the search restarts from the beginning once and reaches (1, 4).
    EXPECT_EQ(two.getPos(&tmpl, 4, 1, 0xFFFFFFFF, true), std::make_pair(1, 4));

    tImageMin empty;
    // An empty template matches at once at the start position.
    EXPECT_EQ(img.getPos(&empty, 2, 1, 0xFFFFFFFF, false), std::make_pair(2, 1));
}

TEST(RasterGeometry, QuarterTurns) {
    tImageMin img;
    img.init(3, 2, 4);
    fill(img, 11);
    tImageMin orig;
    orig.set(&img);

    // A clockwise quarter turn: old (x, y) goes to new (h - 1 - y, x) with h = 2. The turned image
    // is expected to have 3 channels and 8 row bytes.
    img.rotate(1);
    ASSERT_EQ(img.width(), 2u);
    ASSERT_EQ(img.height(), 3u);
    EXPECT_EQ(img.channels(), 3u);
    EXPECT_EQ(img.rowBytes(), 8u);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(img.getPixel(2 - 1 - y, x), orig.getPixel(x, y));

    tImageMin ccw, minus;
    ccw.set(&orig);
    minus.set(&orig);
    // Three clockwise turns and one anticlockwise turn give the same bytes; the loop then checks
    // new (y, w - 1 - x) with w = 3.
    ccw.rotate(3);
    minus.rotate(-1);
    EXPECT_EQ(0, std::memcmp(ccw.pixels(), minus.pixels(), 24));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(ccw.getPixel(y, 3 - 1 - x), orig.getPixel(x, y));

    tImageMin half;
    half.set(&orig);
    // A half turn keeps 4 channels and maps (x, y) to (w - 1 - x, h - 1 - y), so (0, 0) holds old
    // (2, 1).
    half.rotate(2);
    EXPECT_EQ(half.channels(), 4u);
    EXPECT_EQ(half.getPixel(0, 0), orig.getPixel(2, 1));
    half.rotate(6);  // 6 & 3 = 2
    EXPECT_EQ(0, std::memcmp(half.pixels(), orig.pixels(), 24));

    // A larger image crosses the tile borders of the turn.
    tImageMin big(130, 70), back;
    fill(big, 5);
    back.set(&big);
    // A turn followed by its inverse has to restore every byte of the 130 x 70 image.
    back.rotate(1);
    back.rotate(3);
    EXPECT_EQ(0, std::memcmp(back.pixels(), big.pixels(), big.pixelCount() * 4));
}

TEST(RasterGeometry, HalfTurnOfRectangles) {
    tImageMin img(3, 3);
    fill(img, 2);
    tImageMin orig;
    orig.set(&img);
    img.rotate180();
    EXPECT_EQ(img.getPixel(2, 1), orig.getPixel(0, 1));
    // In a 3 x 3 half turn the centre (1, 1) maps to itself.
    EXPECT_EQ(img.getPixel(1, 1), orig.getPixel(1, 1));
    EXPECT_EQ(img.getPixel(0, 0), orig.getPixel(2, 2));

    tImageMin row(3, 1);
    fill(row, 9);
    tImageMin rowOrig;
    rowOrig.set(&row);
    row.rotate180();
    EXPECT_EQ(row.getPixel(0, 0), rowOrig.getPixel(2, 0));
    EXPECT_EQ(row.getPixel(2, 0), rowOrig.getPixel(0, 0));

    // A sub-rectangle: (i, j) -> (2x + w - 1 - i, 2y + h - 1 - j); reads outside give white.
    tImageMin part(4, 4);
    fill(part, 4);
    tImageMin partOrig;
    partOrig.set(&part);
    // With x = y = 1 and w = h = 2, (1, 1) takes (2 + 2 - 1 - 1, 2 + 2 - 1 - 1) = (2, 2), and (2,
    // 1) takes (1, 2). (0, 0) lies outside the rectangle and keeps its value.
    part.rotate180(1, 1, 2, 2);
    EXPECT_EQ(part.getPixel(1, 1), partOrig.getPixel(2, 2));
    EXPECT_EQ(part.getPixel(2, 1), partOrig.getPixel(1, 2));
    EXPECT_EQ(part.getPixel(0, 0), partOrig.getPixel(0, 0));
    part.set(&partOrig);
    // (3, 3) would take (6 + 2 - 1 - 3, same) = (4, 4), which is outside the 4 x 4 image, so it
    // becomes white. (2, 2) lies outside the rectangle.
    part.rotate180(3, 3, 2, 2);  // reaches past the corner
    EXPECT_EQ(part.getPixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(part.getPixel(2, 2), partOrig.getPixel(2, 2));

    // A rectangle of two billion columns centred on column 0 of a small
    // image: column 0 stays, the others take the white from beyond the edge.
    tImageMin strip(4, 1);
    fill(strip, 8);
    const uint32_t first = strip.getPixel(0, 0);
    // With x = -1000000000 and w = 2000000001, 2x + w - 1 - i is -i. Column 0 therefore reads
    // itself, and columns 1 to 3 read -1 to -3, beyond the left edge. 2x = -2000000000 still fits
    // in an int.
    strip.rotate180(-1000000000, 0, 2000000001, 1);
    EXPECT_EQ(strip.getPixel(0, 0), first);
    for (uint32_t x = 1; x < 4; ++x) EXPECT_EQ(strip.getPixel(x, 0), 0xFFFFFFFFu);
    // The extreme corner and size are only required to return; no pixel is checked afterwards.
    strip.rotate180(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
}

TEST(RasterGeometry, ResizeLetterboxAndStretch) {
    tImageMin one(1, 1);
    one.setPixel(0, 0, 0xFF123456);
    tImageMin dst(4, 2);
    dst.setBlack();
    one.resize(&dst, false);  // ratios 1 and 0.5: content 2 x 2 centred
    EXPECT_EQ(dst.getPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.getPixel(1, 0), 0xFF123456u);
    EXPECT_EQ(dst.getPixel(2, 1), 0xFF123456u);
    EXPECT_EQ(dst.getPixel(3, 1), 0xFF000000u);

    tImageMin wide(200, 100);
    wide.setBlack();
    tImageMin square(100, 100);
    // Letterboxing 200 x 100 into 100 x 100 scales by 0.5 to 100 x 50, centred on rows 25 to 74,
    // and the rows above and below are white.
    wide.resize(&square, false);
    for (uint32_t y = 0; y < 100; ++y)
        EXPECT_EQ(square.getPixel(50, y), (y >= 25 && y <= 74) ? 0xFF000000u : 0xFFFFFFFFu) << y;
    square.setWhite();
    // Stretching ignores the aspect ratio, so every row of the column is black.
    wide.resize(&square, true);
    for (uint32_t y = 0; y < 100; ++y) EXPECT_EQ(square.getPixel(50, y), 0xFF000000u);

    // Exact bilinear values in single precision.
    tImageMin ramp(2, 1);
    ramp.setPixel(0, 0, 0xFF000000);
    ramp.setPixel(1, 0, 0xFFFFFFFF);
    tImageMin three(3, 1);
    // The expected 0, 85 (0x55) and 170 (0xAA) are 0, 1/3 and 2/3 of the way from black to white.
    ramp.resize(&three, true);
    EXPECT_EQ(three.getPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(three.getPixel(1, 0), 0xFF555555u);
    EXPECT_EQ(three.getPixel(2, 0), 0xFFAAAAAAu);

    // Same size: an exact copy, channels included.
    tImageMin four;
    four.init(2, 1, 4);
    tImageMin same(2, 1);
    // At the same size the ramp is copied pixel for pixel.
    ramp.resize(&same, false);
    EXPECT_EQ(same.getPixel(1, 0), 0xFFFFFFFFu);
    four.resize(&same, false);
    EXPECT_EQ(same.channels(), 4u);

    testing::internal::CaptureStdout();
    tImageMin none;
    // A 0 x 0 target gives an infinite ratio, so resize prints the message to standard output and
    // returns.
    wide.resize(&none, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tImage: abort resize, desired image ratio is infinite\r\n");
}

TEST(RasterColour, NamesAndChecksum) {
    // Name lookup ignores case, and "grey" and "gray" give the same colour. Unknown names give 0,
    // the same value as "transparent".
    EXPECT_EQ(tImageMin::nameColorToRGB("Red"), 0xFFFF0000u);
    EXPECT_EQ(tImageMin::nameColorToRGB("rebeccapurple"), 0xFF663399u);
    EXPECT_EQ(tImageMin::nameColorToRGB("LightGoldenRodYellow"), 0xFFFAFAD2u);
    EXPECT_EQ(tImageMin::nameColorToRGB("grey"), tImageMin::nameColorToRGB("gray"));
    EXPECT_EQ(tImageMin::nameColorToRGB("transparent"), 0u);
    EXPECT_EQ(tImageMin::nameColorToRGB("nocolour"), 0u);
    EXPECT_EQ(tImageMin::nameColorToRGB(""), 0u);

    size_t count = 0;
    // namedColours returns the table and writes its size through the pointer. The loop requires
    // names in strictly ascending strcmp order, so no name appears twice.
    const NamedColour* table = namedColours(&count);
    EXPECT_EQ(count, 148u);
    for (size_t k = 1; k < count; ++k) EXPECT_LT(std::strcmp(table[k - 1].name, table[k].name), 0);

    tImage white(1, 1);
    EXPECT_EQ(white.cs(), "d9be6524a5f5047db5866813acf3277892a7a30a");
    tImage four;
    four.init(1, 1, 4);
    four.name = "other";
    // The 4-channel image with a different name gives the same checksum as the 3-channel one, so
    // here cs() follows the pixels alone. Changing one bit of one pixel changes the checksum.
    EXPECT_EQ(four.cs(), white.cs());
    tImage empty;
    EXPECT_EQ(empty.cs(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    white.setPixel(0, 0, 0xFFFFFFFE);
    EXPECT_NE(white.cs(), four.cs());
}

// A white image is not whitened a second time; every way of writing a
// pixel must end that, so that the next setWhite or white fill writes again.
TEST(RasterImage, WhiteAgainAfterEveryKindOfWrite) {
    tImage dot(4, 4);  // the same size, one pixel not white
    dot.setPixel(0, 0, 0xFF123456u);
    // Each case writes to a white image in a different way: through the raw array, single pixels,
    // blits, areas, drawing, copies, turns, a grab or a conversion.
    struct Case {
        const char* name;
        void (*write)(tImage& img, const tImage& dot);
    };
    const Case cases[] = {
        {"pixels()", [](tImage& i, const tImage&) { i.pixels()[5] = 0xFF000000u; }},
        {"setPixel", [](tImage& i, const tImage&) { i.setPixel(1, 1, 0xFF000000u); }},
        {"setPixelGray", [](tImage& i, const tImage&) { i.setPixelGray(1, 1, 3); }},
        {"alpha blend", [](tImage& i, const tImage&) { i.setPixelAlphaBlend(1, 1, 0x80000000u); }},
        {"transform", [](tImage& i, const tImage&) { i.setPixelTransform(1, 1, 0xFF000000u, nullptr, nullptr); }},
        {"blit", [](tImage& i, const tImage& d) { i.set(&d, 2, 2); }},
        {"area", [](tImage& i, const tImage&) { i.setColorToArea(0, 0, 2, 2, 0xFF00FF00u); }},
        {"whole area", [](tImage& i, const tImage&) { i.setColorToArea(-1, -1, 9, 9, 0xFE000000u); }},
        {"black", [](tImage& i, const tImage&) { i.setBlack(); }},
        {"line", [](tImage& i, const tImage&) { i.DrawLine(0, 0, 3, 3, 0xFF000000u); }},
        {"fill rect", [](tImage& i, const tImage&) { i.FillRect(0, 0, 1, 1); }},
        {"copy", [](tImage& i, const tImage& d) { i.set(&d); }},
        {"rotate", [](tImage& i, const tImage& d) { i.set(&d); i.rotate(1); }},
        {"grab", [](tImage& i, const tImage& d) { tImage c; c.set(&d); i.grabDataFromImage(&c); }},
        {"black and white", [](tImage& i, const tImage& d) { i.set(&d); i.convertToBlackWhite(128); }},
    };
    tImage white(4, 4);
    // Each case has to change the image, and init has to make it white again. After another write,
    // setWhite and a full white fill each have to write white again instead of relying on an
    // earlier white state.
    for (const Case& c : cases) {
        tImage img(4, 4);
        img.setWhite();
        c.write(img, dot);
        EXPECT_NE(img.cs(), white.cs()) << c.name;
        img.init(4, 4);
        EXPECT_EQ(img.cs(), white.cs()) << c.name;
        c.write(img, dot);
        img.setWhite();
        EXPECT_EQ(img.cs(), white.cs()) << c.name;
        c.write(img, dot);
        img.setColorToArea(0, 0, 4, 4, 0xFFFFFFFFu);
        EXPECT_EQ(img.cs(), white.cs()) << c.name;
        // A white fill of part of a white image leaves it white and cheap.
        img.setColorToArea(1, 1, 2, 2, 0xFFFFFFFFu);
        EXPECT_EQ(img.cs(), white.cs()) << c.name;
    }
}

TEST(RasterImage, VersionAlphaImageAndPaths) {
    EXPECT_STREQ(tImage::version(), "1.5.1.119");
    tImage img(2, 1);
    img.setPixel(0, 0, 0x80123456);
    tImageMin alpha;
    // The alpha byte becomes a grey level: 0x80 gives 0xFF808080, and the opaque second pixel
    // gives white.
    img.getAlphaImage(&alpha);
    EXPECT_EQ(alpha.getPixel(0, 0), 0xFF808080u);
    EXPECT_EQ(alpha.getPixel(1, 0), 0xFFFFFFFFu);

    EXPECT_EQ(tImage::svg_workDir(), "/mnt/luvorn/work/");
    EXPECT_EQ(tImage::svg_fontDir(), "/mnt/luvorn/work/fonts/");
    // A work directory without a trailing slash gets one; the font directory already has one.
    tImage::svg_setPaths("/tmp/w", "/tmp/f/");
    EXPECT_EQ(tImage::svg_workDir(), "/tmp/w/");
    EXPECT_EQ(tImage::svg_fontDir(), "/tmp/f/");
    // The paths are global, so the test puts the earlier values back for the tests that follow.
    tImage::svg_setPaths("/mnt/luvorn/work/", "/mnt/luvorn/work/fonts/");

    tPixel p(0xFF804020);
    // 0x80, 0x40, 0x20 counts as red and not as green, an even grey does not count as red, and a
    // default tPixel holds 0.
    EXPECT_TRUE(p.isRed());
    EXPECT_FALSE(p.isGreen());
    EXPECT_FALSE(tPixel(0xFF808080).isRed());
    EXPECT_EQ(tPixel().value, 0u);
}
