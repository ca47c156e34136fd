// The line display's dot map: the wiring the panel documents, the edges of
// the display and the mirrored mounting.
#include <gtest/gtest.h>

#include <set>

#include "dot_table.h"
#include "lcd/Mbgf00101002.h"

namespace {

// Bit n is bit n%8 of byte n/8 of the image, as the flip test checks. Row 0 of column 0 is bit
// 536, and the rest of that column runs down from 551.
TEST(DotMapTest, DocumentedColumnsAreExact) {
    struct Case {
        unsigned column;
        uint16_t bits[9];
    };
    const Case cases[] = {
        {0, {536, 551, 550, 549, 548, 547, 546, 545, 544}},
        {1, {529, 528, 543, 542, 541, 540, 539, 538, 537}},
        {59, {13, 12, 11, 10, 9, 8, 23, 22, 21}},
    };
    for (const Case& c : cases)
        for (unsigned y = 0; y < 9; ++y) EXPECT_EQ(c.bits[y], Mbgf00101002_translate(c.column, y)) << c.column << "," << y;
}

// 60 columns times 9 rows give 540 distinct bits, all within 8..551, so no dot falls in byte 0.
TEST(DotMapTest, EveryDotHasItsOwnBitAmongTheImageBits) {
    std::set<unsigned> seen;
    for (unsigned x = 0; x < 60; ++x)
        for (unsigned y = 0; y < 9; ++y) {
            const unsigned n = Mbgf00101002_translate(x, y);
            EXPECT_GE(n, 8u);
            EXPECT_LE(n, 551u);
            seen.insert(n);
        }
    EXPECT_EQ(540u, seen.size());
}

// Zero is the out-of-range answer because no dot maps to bit 0. setPixel must leave every byte
// alone, flipped or not.
TEST(DotMapTest, DotsOutsideTheDisplayTranslateToZeroAndChangeNothing) {
    struct Case {
        unsigned x, y;
    };
    const Case cases[] = {{60, 0}, {60, 8}, {0, 9}, {59, 9}, {1000, 1000}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, Mbgf00101002_translate(c.x, c.y)) << c.x << "," << c.y;
        uint8_t image[70];
        Mbgf00101002_clear(image);
        Mbgf00101002_setPixel(image, c.x, c.y, true, false);
        Mbgf00101002_setPixel(image, c.x, c.y, true, true);
        for (uint8_t b : image) EXPECT_EQ(0, b);
        EXPECT_EQ(0, Mbgf00101002_getPixel(image, c.x, c.y));
    }
}

TEST(DotMapTest, SettingAndClearingADotTouchesOnlyItsBit) {
    uint8_t image[70];
    Mbgf00101002_clear(image);
    // Bit 23 is byte 2, bit 7, hence 0x80.
    Mbgf00101002_setPixel(image, 59, 6, true, false);  // bit 23
    EXPECT_EQ(0x80, image[2]);
    EXPECT_EQ(1, Mbgf00101002_getPixel(image, 59, 6));
    EXPECT_EQ(0, Mbgf00101002_getPixel(image, 59, 7));
    Mbgf00101002_setPixel(image, 59, 6, false, false);
    for (uint8_t b : image) EXPECT_EQ(0, b);
}

TEST(DotMapTest, FlippedDotLandsOnTheMirroredPosition) {
    uint8_t image[70];
    Mbgf00101002_clear(image);
    // Flip mirrors both axes: (0,0) lands on (59,8), which is bit 21, byte 2 with mask 0x20.
    Mbgf00101002_setPixel(image, 0, 0, true, true);
    const unsigned n = Mbgf00101002_translate(59, 8);
    EXPECT_EQ(21u, n);
    EXPECT_EQ(1u << (n % 8), image[n / 8]);
    EXPECT_EQ(1, Mbgf00101002_getPixel(image, 59, 8));
    EXPECT_EQ(0, Mbgf00101002_getPixel(image, 0, 0));
}

TEST(DotMapTest, BitIndexInvertAndHeader) {
    uint8_t image[70];
    Mbgf00101002_clear(image);
    // Bit 559 is the last bit of 70 bytes: byte 69, mask 0x80. Bit 3 is byte 0, mask 0x08.
    Mbgf00101002_setIdx(image, 559);
    Mbgf00101002_setIdx(image, 560);  // past the image: nothing
    Mbgf00101002_setIdx(image, 3);
    EXPECT_EQ(0x80, image[69]);
    EXPECT_EQ(0x08, image[0]);
    // Invert complements bytes 1 to 69 only: byte 69 goes from 0x80 to 0x7F, and the empty byte 1
    // goes to 0xFF.
    Mbgf00101002_invert(image);
    EXPECT_EQ(0x08, image[0]);  // the header byte is left alone
    EXPECT_EQ(0x7F, image[69]);
    EXPECT_EQ(0xFF, image[1]);
    // getBuf returns the same buffer and zeroes byte 0 on the way.
    EXPECT_EQ(image, Mbgf00101002_getBuf(image));
    EXPECT_EQ(0, image[0]);
    EXPECT_EQ(70u, Mbgf00101002_getBufSize());
}

} // namespace
