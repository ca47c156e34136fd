// Drawing primitives.
#include "tImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <utility>

namespace {

// Opaque black; a fresh tImage reads back as 0xFFFFFFFF at every pixel these tests leave
// untouched, so any pixel equal to this value was written by the call under test.
const uint32_t kInk = 0xFF000000u;

// Returns every (x, y) whose pixel equals colour exactly, so a half-blended pixel is not counted;
// the ordered set lets a whole shape be compared with == and single points checked with count.
std::set<std::pair<uint32_t, uint32_t>> inked(const tImageMin& img, uint32_t colour = kInk) {
    std::set<std::pair<uint32_t, uint32_t>> s;
    for (uint32_t y = 0; y < img.height(); ++y)
        for (uint32_t x = 0; x < img.width(); ++x)
            if (img.getPixel(x, y) == colour) s.insert({x, y});
    return s;
}

// Transform that sends every point to x = -1, y = INT_MAX, both outside any image, so a routine
// that applies its transform before writing draws nothing; the context pointer is ignored.
void offCanvas(int& x, int& y, void*) {
    x = -1;
    y = INT_MAX;
}

// Reflects x about the width held in ctx: with width 20, x 0 becomes 19 and x 3 becomes 16; y is
// left as it is.
void mirrorX(int& x, int&, void* ctx) { x = *static_cast<int*>(ctx) - 1 - x; }

} // namespace

// Lines are half-open: from x 0 to x 10 the test expects 10 pixels, 0 through 9, and a zero-length
// line still marks its start point.
TEST(DrawLine, EndPointIsNotDrawn) {
    tImage img(12, 5);
    img.DrawLine(0, 0, 10, 0, kInk);
    auto s = inked(img);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_TRUE(s.count({0, 0}));
    EXPECT_TRUE(s.count({9, 0}));
    EXPECT_FALSE(s.count({10, 0}));

    tImage dot(5, 5);
    dot.DrawLine(3, 3, 3, 3, kInk);
    EXPECT_EQ(inked(dot), (std::set<std::pair<uint32_t, uint32_t>>{{3, 3}}));

    // Backwards and diagonal: start drawn, end not, minor coordinate truncated.
    tImage diag(6, 6);
    // Going from (4,4) towards (0,0), the four pixels from (4,4) down to (1,1) are marked and
    // (0,0) is not.
    diag.DrawLine(4, 4, 0, 0, kInk);
    EXPECT_EQ(inked(diag), (std::set<std::pair<uint32_t, uint32_t>>{{4, 4}, {3, 3}, {2, 2}, {1, 1}}));

    tImage blend(2, 1);
    // With the blend flag and an ink whose alpha is 0, the white background is expected to come
    // through unchanged.
    blend.DrawLine(0, 0, 2, 0, 0x00000000u, true);  // transparent ink leaves the picture
    EXPECT_EQ(blend.getPixel(0, 0), 0xFFFFFFFFu);
}

// Both lines run from y 0 to y 40 and stop before 40; dashed alternates 10 on and 10 off (0-9,
// 20-29), dotted marks one pixel every 10 (0, 10, 20, 30).
TEST(DrawLine, DashedAndDottedPatterns) {
    tImage dashed(1, 45);
    dashed.DrawExtendedLine(0, 0, 0, 40, LINE_DASHED, kInk);
    tImage dotted(1, 45);
    dotted.DrawExtendedLine(0, 0, 0, 40, LINE_DOTTED, kInk);
    for (uint32_t y = 0; y < 45; ++y) {
        EXPECT_EQ(dashed.getPixel(0, y) == kInk, y < 10 || (y >= 20 && y < 30)) << y;
        EXPECT_EQ(dotted.getPixel(0, y) == kInk, y == 0 || y == 10 || y == 20 || y == 30) << y;
    }
    tImage none(5, 5);
    // Style values 3 and -1 are expected to draw nothing at all.
    none.DrawExtendedLine(0, 0, 4, 0, 3, kInk);
    none.DrawExtendedLine(0, 0, 4, 0, -1, kInk);
    EXPECT_TRUE(inked(none).empty());
}

TEST(DrawLine, FarCoordinatesAreClippedQuickly) {
    tImage img(10, 10);
    // The full int range spans about four billion steps, and only x 0 to 9 on row 5 may end up
    // marked.
    img.DrawLine(INT_MIN, 5, INT_MAX, 5, kInk);  // four billion steps, ten of them visible
    EXPECT_EQ(inked(img).size(), 10u);
    tImage rect(10, 10);
    // The outline lies on x = -5, y = -5 and the far edges, so no side passes through (0,0), which
    // must stay white.
    rect.DrawRect(-5, -5, INT_MAX, INT_MAX, kInk);
    EXPECT_EQ(rect.getPixel(0, 0), 0xFFFFFFFFu);
}

TEST(DrawRect, OutlineAndFills) {
    tImage img(6, 6);
    // The arguments act as corner coordinates: a 5x5 ring has 16 pixels, and the expected 15 leave
    // out only the far corner (4,4).
    img.DrawRect(0, 0, 4, 4, kInk);
    EXPECT_FALSE(img.getPixel(4, 4) == kInk);
    EXPECT_EQ(img.getPixel(0, 4), kInk);
    EXPECT_EQ(img.getPixel(4, 0), kInk);
    EXPECT_EQ(img.getPixel(4, 3), kInk);
    EXPECT_EQ(inked(img).size(), 15u);

    tImage fill(10, 10);
    // FillRect takes inclusive corners: (2,2,2,2) fills one pixel, a right edge left of the left
    // edge fills none, and (INT_MIN, INT_MIN, 1, 0) clips to (0,0) and (1,0), giving 3 in total.
    fill.FillRect(5, 5, 4, 9);
    EXPECT_TRUE(inked(fill).empty());
    fill.FillRect(2, 2, 2, 2);
    EXPECT_EQ(inked(fill).size(), 1u);
    fill.FillRect(INT_MIN, INT_MIN, 1, 0);
    EXPECT_EQ(inked(fill).size(), 3u);
    fill.FillRect(0, 0, 9, 9);
    // A 10x10 black fill with a white 8x8 centre leaves a ring of 100 - 64 = 36 pixels.
    fill.FillRectWhite(1, 1, 8, 8);
    EXPECT_EQ(inked(fill).size(), 36u);

    tImage modules(20, 20);
    // The resulting box covers columns 4 to 10 and rows 8 to 9, so 7 times 2 pixels.
    modules.setLine(2, 3, 1, 2, 3, 2.5);  // left 4, top 8, right 4 + 7.5 - 1 = 10, bottom 9
    auto s = inked(modules);
    EXPECT_EQ(s.size(), 7u * 2u);
    EXPECT_TRUE(s.count({4, 8}));
    EXPECT_TRUE(s.count({10, 9}));
}

TEST(DrawShapes, HlineAndCircle) {
    tImage img(12, 3);
    // A negative length runs leftwards and stops before the start: x 9, 8 and 7; length 0 draws
    // nothing; from x 11 a length of 5 is clipped to the single column 11.
    img.hline(10, 0, -3, kInk);
    img.hline(0, 1, 0, kInk);
    img.hline(11, 2, 5, kInk);
    EXPECT_EQ(inked(img), (std::set<std::pair<uint32_t, uint32_t>>{{7, 0}, {8, 0}, {9, 0}, {11, 2}}));

    tImage c(5, 5);
    // Radius 1 marks the four axis neighbours but not the centre, while radius 0 marks only the
    // centre.
    c.circle(2, 2, 1, kInk);
    EXPECT_EQ(inked(c), (std::set<std::pair<uint32_t, uint32_t>>{{1, 2}, {3, 2}, {2, 1}, {2, 3}}));
    tImage c0(5, 5);
    c0.circle(2, 2, 0, kInk);
    EXPECT_EQ(inked(c0), (std::set<std::pair<uint32_t, uint32_t>>{{2, 2}}));

    // A larger circle is symmetric and stays on its radius.
    tImage big(41, 41);
    big.circle(20, 20, 15, kInk);
    // Each marked pixel must have its mirror images across both the vertical and the horizontal
    // centre line marked too, and lie within one pixel of radius 15.
    for (const auto& p : inked(big)) {
        const int dx = int(p.first) - 20, dy = int(p.second) - 20;
        EXPECT_EQ(big.getPixel(uint32_t(20 - dx), p.second), kInk);
        EXPECT_EQ(big.getPixel(p.first, uint32_t(20 - dy)), kInk);
        EXPECT_NEAR(std::sqrt(double(dx * dx + dy * dy)), 15.0, 1.0);
    }
}

TEST(DrawShapes, RoundedRectangle) {
    // Both radii 0: the plain filled rectangle, and the call returns.
    tImage img(10, 10);
    // The arguments act as x, y, width, height: 5 by 4 from (2,3) covers x 2 to 6 and y 3 to 6,
    // which is 20 pixels.
    img.rectRoundedCorners(2, 3, 5, 4, 0, 0, kInk);
    auto s = inked(img);
    EXPECT_EQ(s.size(), 20u);
    EXPECT_TRUE(s.count({2, 3}));
    EXPECT_TRUE(s.count({6, 6}));
    EXPECT_FALSE(s.count({7, 6}));

    tImage one(3, 3);
    one.rectRoundedCorners(1, 1, 1, 1, 0, 0, kInk);
    EXPECT_EQ(inked(one).size(), 1u);

    // A radius beyond half the width acts as half the width.
    tImage a(30, 20), b(30, 20);
    // The box is 20 wide, so horizontal radii of 40 and 10 are expected to give identical shapes.
    a.rectRoundedCorners(2, 2, 20, 12, 40, 3, kInk);
    b.rectRoundedCorners(2, 2, 20, 12, 10, 3, kInk);
    EXPECT_EQ(inked(a), inked(b));

    // Rounded corners: the corner pixel stays free, the middle is filled, nothing leaves the box.
    tImage r(30, 20);
    // The box covers x 2 to 21 and y 2 to 13; its four corner pixels stay clear while the edge
    // midpoints are filled.
    r.rectRoundedCorners(2, 2, 20, 12, 5, 4, kInk);
    auto rs = inked(r);
    EXPECT_FALSE(rs.count({2, 2}));
    EXPECT_FALSE(rs.count({21, 13}));
    EXPECT_TRUE(rs.count({12, 8}));
    EXPECT_TRUE(rs.count({2, 8}));
    EXPECT_TRUE(rs.count({21, 8}));
    EXPECT_TRUE(rs.count({12, 2}));
    EXPECT_TRUE(rs.count({12, 13}));
    for (const auto& p : rs) {
        EXPECT_GE(p.first, 2u);
        EXPECT_LE(p.first, 21u);
        EXPECT_GE(p.second, 2u);
        EXPECT_LE(p.second, 13u);
    }
    // Every row of the shape is one unbroken run.
    for (uint32_t y = 2; y <= 13; ++y) {
        int runs = 0;
        for (uint32_t x = 0; x < 30; ++x)
            if (r.getPixel(x, y) == kInk && (x == 0 || r.getPixel(x - 1, y) != kInk)) ++runs;
        EXPECT_EQ(runs, 1) << y;
    }

    tImage neg(10, 10);
    // Negative radii give the plain 4x4 square of 16 pixels.
    neg.rectRoundedCorners(2, 2, 4, 4, -3, -3, kInk);  // negative radii draw square corners
    EXPECT_EQ(inked(neg).size(), 16u);
}

TEST(DrawShapes, RoundedRectangleStroke) {
    tImage img(40, 30);
    // The asserts place the band two pixels outside the box edges (x 8 and 31, y 6 and 23) and two
    // pixels inside them (y 6 to 9 on top, y 10 is clear).
    img.rectRoundedCornersStroke(10, 8, 20, 14, 4, 4, kInk, 3);  // stroke 4: ring from 8 to 31
    EXPECT_EQ(img.getPixel(20, 15), 0xFFFFFFFFu);  // inside stays
    EXPECT_EQ(img.getPixel(20, 6), kInk);          // top side
    EXPECT_EQ(img.getPixel(20, 9), kInk);
    EXPECT_EQ(img.getPixel(20, 10), 0xFFFFFFFFu);
    EXPECT_EQ(img.getPixel(8, 15), kInk);    // left side
    EXPECT_EQ(img.getPixel(31, 15), kInk);   // right side
    EXPECT_EQ(img.getPixel(32, 15), 0xFFFFFFFFu);
    EXPECT_EQ(img.getPixel(8, 6), 0xFFFFFFFFu);  // outer corner rounded off
    for (const auto& p : inked(img)) {
        EXPECT_GE(p.first, 8u);
        EXPECT_LE(p.first, 31u);
        EXPECT_GE(p.second, 6u);
        EXPECT_LE(p.second, 23u);
    }
    tImage none(10, 10);
    // Stroke 0 is expected to draw nothing.
    none.rectRoundedCornersStroke(2, 2, 5, 5, 1, 1, kInk, 0);
    EXPECT_TRUE(inked(none).empty());
    tImage solid(10, 10);
    // The 2x2 box is narrower than the band, so the whole area comes out solid.
    solid.rectRoundedCornersStroke(4, 4, 2, 2, 0, 0, kInk, 4);  // inner shape vanishes: filled
    EXPECT_EQ(solid.getPixel(4, 4), kInk);
    EXPECT_EQ(solid.getPixel(5, 5), kInk);
}

TEST(DrawShapes, TransformsAreApplied) {
    // Every operation that takes a transform writes nothing when it moves every point away.
    tImage img(20, 20);
    // Each of these five calls goes through its transform, and offCanvas must stop every one of
    // them from writing.
    img.hline(0, 0, 10, kInk, offCanvas, nullptr);
    img.circle(10, 10, 5, kInk, offCanvas, nullptr);
    img.rectRoundedCorners(1, 1, 15, 15, 3, 3, kInk, offCanvas, nullptr);
    img.rectRoundedCornersStroke(1, 1, 15, 15, 3, 3, kInk, 2, offCanvas, nullptr);
    img.setColorToArea(0, 0, 20, 20, kInk, offCanvas, nullptr);
    EXPECT_TRUE(inked(img).empty());

    int width = 20;
    // A run of length 4 from x 0 on row 3, mirrored about width 20, lands on x 19 down to 16.
    img.hline(0, 3, 4, kInk, mirrorX, &width);
    EXPECT_EQ(inked(img), (std::set<std::pair<uint32_t, uint32_t>>{{19, 3}, {18, 3}, {17, 3}, {16, 3}}));
}
