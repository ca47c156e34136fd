// Sizing, stacking, margins, frames, backgrounds and parameters.
#include "layout_test_util.h"

using layout_test::LayoutTest;

namespace {

// Opaque white: the pixel value wherever these layouts paint nothing, as the margin and gap checks
// below expect.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

class GeometryTest : public LayoutTest {};

// On a 400 x 600 canvas the 20 % child takes 120 px. The 480 px left over is split evenly, giving
// the two unsized children 240 each. So the tops run 0, 120, 360, and every child spans the full
// width.
TEST_F(GeometryTest, ColumnSharesWhatFixedChildrenLeave) {
    auto l = render(doc("<entry type='column'><entry type='space' height='20'/>"
                        "<entry type='space'/><entry type='space'/></entry>"),
                    "<data/>", 400, 600);
    ASSERT_EQ(l->childCount(), 1u);
    const CLayoutElement* column = l->child(0);
    ASSERT_EQ(column->childCount(), 3u);
    const int heights[] = {120, 240, 240};
    const int tops[] = {0, 120, 360};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(column->child(i)->height(), heights[i]) << i;
        EXPECT_EQ(column->child(i)->y(), tops[i]) << i;
        EXPECT_EQ(column->child(i)->width(), 400) << i;
    }
}

// Two 60 % children of 600 px each get 360, so the second spans 360..719 and runs 120 px past the
// column. Row 359 stays white because the first child has no background.
TEST_F(GeometryTest, FixedChildrenMayRunPastTheColumn) {
    auto l = render(doc("<entry type='column'><entry type='space' height='60'/>"
                        "<entry type='space' height='60' bgColor='FF000000'/></entry>"),
                    "<data/>", 100, 600);
    const CLayoutElement* column = l->child(0);
    EXPECT_EQ(column->child(0)->height(), 360);
    EXPECT_EQ(column->child(1)->height(), 360);
    EXPECT_EQ(column->child(1)->y(), 360);
    // Drawn down to the canvas edge, nothing beyond.
    EXPECT_EQ(px(50, 599), kBlack);
    EXPECT_EQ(px(50, 359), kWhite);
}

TEST_F(GeometryTest, RowPlacesChildrenLeftToRight) {
    auto l = render(doc("<entry type='row'><entry type='space' width='25'/>"
                        "<entry type='space'/><entry type='space' width='15' margin='left:10'/>"
                        "</entry>"),
                    "<data/>", 800, 100);
    const CLayoutElement* row = l->child(0);
    // 25 % of 800, then 15 % (120 px, left margin 10 % of 120), the rest shared.
    EXPECT_EQ(row->child(0)->width(), 200);
    EXPECT_EQ(row->child(2)->width(), 120);
    EXPECT_EQ(row->child(1)->width(), 480);
    EXPECT_EQ(row->child(1)->x(), 200);
    // x() is the content edge: the box starts at 200 + 480 = 680, and the 12 px left margin moves
    // it to 692, leaving 120 - 12 = 108 inside.
    EXPECT_EQ(row->child(2)->x(), 680 + 12);
    EXPECT_EQ(row->child(2)->innerWidth(), 108);
    // With no height given, a row child takes the row's full 100 px.
    EXPECT_EQ(row->child(0)->height(), 100);
}

TEST_F(GeometryTest, PercentagesAreSinglePrecisionProductsTruncated) {
    // 2.6 % of 1500 is 39 exactly, 38.99... in single precision; 4.6 % gives
    // 69.0001 there and 68.99... in double precision.
    auto l = render(doc("<entry type='column'><entry type='space' height='2.6' width='4.6'/>"
                        "</entry>"),
                    "<data/>", 1500, 1500);
    const CLayoutElement* space = l->child(0)->child(0);
    // Truncating rather than rounding is what turns 38.99... into 38 and keeps 69.0001 at 69.
    EXPECT_EQ(space->height(), 38);
    EXPECT_EQ(space->width(), 69);
}

// A bare number sets all four sides. "side:value" pairs separated by spaces set only the sides
// they name, and a pair with an unknown word such as "bottomn" sets nothing.
TEST_F(GeometryTest, MarginTexts) {
    struct Case {
        const char* margin;
        float left, right, top, bottom;
    } cases[] = {
        {"10", 10, 10, 10, 10},
        {"left:10", 10, 0, 0, 0},
        {"right:5 top:2.5", 0, 5, 2.5f, 0},
        {"bottom:7", 0, 0, 0, 7},
        {"bottomn:7", 0, 0, 0, 0},
        {"left:0", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // build only parses the layout, so margins are read back as the percentages written, with
        // no sizing done.
        auto l = build(doc(std::string("<entry type='space' margin='") + c.margin + "'/>"), "<data/>",
                       10, 10);
        const CLayoutElement* e = l->child(0);
        EXPECT_FLOAT_EQ(e->marginPercent("left"), c.left) << c.margin;
        EXPECT_FLOAT_EQ(e->marginPercent("right"), c.right) << c.margin;
        EXPECT_FLOAT_EQ(e->marginPercent("top"), c.top) << c.margin;
        EXPECT_FLOAT_EQ(e->marginPercent("bottom"), c.bottom) << c.margin;
    }
}

TEST_F(GeometryTest, BottomMarginIsSpaceAboveTheContentAndTopMarginBelowIt) {
    auto l = render(doc("<entry type='column'>"
                        "<entry type='space' height='50' margin='bottom:10' bgColor='FF000000'/>"
                        "<entry type='space' height='50' margin='top:10' bgColor='FF000000'/>"
                        "</entry>"),
                    "<data/>", 100, 400);
    const CLayoutElement* a = l->child(0)->child(0);
    const CLayoutElement* b = l->child(0)->child(1);
    // a's box is 0..199 (50 % of 400). Its bottom margin, 10 % of 200 = 20, lies above the fill,
    // so the content starts at y 20 and is 180 high.
    EXPECT_EQ(a->y(), 20);
    EXPECT_EQ(a->innerHeight(), 180);
    EXPECT_EQ(px(50, 19), kWhite);
    EXPECT_EQ(px(50, 20), kBlack);
    EXPECT_EQ(px(50, 199), kBlack);
    // b's box starts right below a, at 200. Its top margin takes the last 20 rows, so its fill
    // covers 200..379 and row 380 stays white.
    EXPECT_EQ(b->y(), 200);
    EXPECT_EQ(px(50, 200), kBlack);
    EXPECT_EQ(px(50, 379), kBlack);
    EXPECT_EQ(px(50, 380), kWhite);
}

TEST_F(GeometryTest, FrameFlagsDrawAlongTheOuterBox) {
    // A 100 x 100 box at (50, 50), margin 10 %: the background fills
    // (60, 60)..(139, 139); frame lines run along the outer box and stop one
    // pixel short of their end point.
    struct Case {
        // The frame attribute text. The flags say which outer-box lines it should draw: "top"
        // gives the lowest line (y 149), "bottomn" the highest (y 50), and "bottom" none.
        const char* frame;
        bool left, right, highest, lowest;
    } cases[] = {
        {"top", false, false, false, true},
        {"bottomn", false, false, true, false},
        {"bottom", false, false, false, false},
        {"left", true, false, false, false},
        {"right", false, true, false, false},
        {"all", true, true, true, true},
    };
    for (const Case& c : cases) {
        // The 25 % spacer of 200 puts the row at y 50, 100 high. Inside the row, the 25 % spacer
        // puts the framed box at x 50, 100 wide.
        const std::string entry = std::string("<entry type='column'><entry type='space' height='25'/>"
                                              "<entry type='row' height='50'><entry type='space' width='25'/>"
                                              "<entry type='space' width='50' margin='10' bgColor='FF808080' frame='") +
                                  c.frame + "'/></entry></entry>";
        auto l = render(doc(entry), "<data/>", 200, 200);
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(px(60, 60), 0xFF808080u);
        EXPECT_EQ(px(139, 139), 0xFF808080u);
        EXPECT_EQ(px(59, 100), kWhite);  // the margin is not filled
        EXPECT_EQ(px(50, 100), c.left ? kBlack : kWhite);
        EXPECT_EQ(px(149, 100), c.right ? kBlack : kWhite);
        EXPECT_EQ(px(100, 50), c.highest ? kBlack : kWhite);
        EXPECT_EQ(px(100, 149), c.lowest ? kBlack : kWhite);
        // The lines end one pixel before their end points.
        EXPECT_EQ(px(149, 149), kWhite);
        EXPECT_EQ(px(50, 149), c.lowest ? kBlack : kWhite);
        if (c.highest) {
            EXPECT_EQ(px(148, 50), kBlack);
        }
        EXPECT_EQ(px(149, 50), c.right ? kBlack : kWhite);
        // The count is 80 x 80 background pixels plus 99 per line, since each 100-pixel side loses
        // its end pixel. Only the left and highest lines share a pixel, (50, 50), so it counts
        // once: "all" gives 6400 + 396 - 1 = 6795. The grey 0x808080 counts as inked.
        EXPECT_EQ(inked(0, 0, 200, 200),
                  80 * 80 + 99 * (int(c.left) + int(c.right) + int(c.highest) + int(c.lowest)) -
                      (c.left && c.highest));
    }
}

TEST_F(GeometryTest, ChildrenOfPlainBoxesFillTheirParentsInnerBox) {
    for (const char* type : {"space", "text", "picture", "qr"}) {
        auto l = render(doc(std::string("<entry type='") + type + "' margin='10'>"
                            "<entry type='space'/><entry type='space' margin='left:50'/></entry>"),
                        "<data/>", 200, 100);
        SCOPED_TRACE(type);
        const CLayoutElement* parent = l->child(0);
        ASSERT_EQ(parent->childCount(), 2u);
        // A 10 % margin of 200 wide and 100 high puts the parent at (20, 10), with a 160 x 80
        // inner box.
        EXPECT_EQ(parent->x(), 20);
        EXPECT_EQ(parent->y(), 10);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(parent->child(i)->width(), parent->innerWidth());
            EXPECT_EQ(parent->child(i)->height(), parent->innerHeight());
        }
        EXPECT_EQ(parent->child(0)->x(), 20);
        // Children are not stacked: both take the whole inner box, and the second one's 50 % left
        // margin of 160 shifts it right by 80.
        EXPECT_EQ(parent->child(1)->x(), 20 + 80);
        EXPECT_EQ(parent->child(1)->y(), 10);
    }
}

TEST_F(GeometryTest, ColoursAreUnsignedArgb) {
    auto l = render(doc("<entry type='row'><entry type='space' bgColor='FF000000'/>"
                        "<entry type='space' bgColour='ff336699'/><entry type='space' bgColor='80112233'/>"
                        "<entry type='space' bgColor='1FF000000'/><entry type='space' bgColor='xyz'/>"
                        "</entry>"),
                    "<data/>", 500, 10);
    // Five unsized spaces share the 500 px row at 100 each, so each check samples the middle of
    // one cell.
    EXPECT_EQ(px(50, 5), 0xFF000000u);
    EXPECT_EQ(px(150, 5), 0xFF336699u);
    // The canvas holds 0x80112233 as given, not blended with the white below it.
    EXPECT_EQ(px(250, 5), 0x80112233u);
    // A nine-digit value leaves its cell white, while text that is not hexadecimal paints
    // 0x00000000.
    EXPECT_EQ(px(350, 5), 0xFFFFFFFFu);
    EXPECT_EQ(px(450, 5), 0x00000000u);
    // No fntColor is given here, so the font colour is opaque black.
    EXPECT_EQ(l->child(0)->child(0)->getFontColor(), 0xFF000000u);
}

TEST_F(GeometryTest, ParametersSubstituteWholeAttributeValues) {
    auto l = render(doc("<parameter name='FG' value='FF0000'/><parameter name='H' value='30'/>"
                        "<parameter name='FG' value='00FF00'/><parameter name='noValue'/>"
                        "<entry type='column'><entry type='space' fntColor='FG' height='H'/>"
                        "<entry type='space' fntColor='FG2'/></entry>"),
                    "<data/>", 10, 100);
    ASSERT_EQ(l->parameters().size(), 3u);
    const CLayoutElement* column = l->child(0);
    // FG is defined twice and the first value, FF0000, is the one used. Six digits carry no alpha,
    // so the colour is 0x00FF0000.
    EXPECT_EQ(column->child(0)->getFontColor(), 0x00FF0000u);
    // H is replaced by 30, which is 30 % of the 100 px height.
    EXPECT_EQ(column->child(0)->height(), 30);
    EXPECT_EQ(column->child(1)->getFontColor(), 0x0000000Fu);  // "F", then not hexadecimal
    EXPECT_EQ(l->getParameterValue("FG"), "FF0000");
    // A name with no parameter comes back unchanged. That is why "FG2" above is parsed as written
    // rather than as FG followed by 2.
    EXPECT_EQ(l->getParameterValue("other"), "other");
}

TEST_F(GeometryTest, InheritedValues) {
    auto l = build(doc("<entry type='column' font='sans.ttf' fntColor='FF112233'>"
                       "<entry type='space' font='sansBold.ttf'/><entry type='space'/></entry>"),
                   "<data/>", 10, 10);
    const CLayoutElement* column = l->child(0);
    EXPECT_EQ(column->child(0)->getFont(), "sansBold.ttf");
    // A child without its own font or fntColor takes its parent's.
    EXPECT_EQ(column->child(1)->getFont(), "sans.ttf");
    EXPECT_EQ(column->child(1)->getFontColor(), 0xFF112233u);
    // The image directory is kept exactly as passed to CLayout. The font directory, passed without
    // a trailing slash, gains one.
    EXPECT_EQ(column->child(1)->imageDirectory(), dir + "/");
    EXPECT_EQ(column->child(1)->fontDirectory(), dir + "/fonts/");
    // With no parent and no layout, an element falls back to opaque black, an empty image
    // directory, and parameter names returned as given.
    CLayoutElement orphan(nullptr, nullptr, nullptr, "", nullptr);
    EXPECT_EQ(orphan.getFontColor(), 0xFF000000u);
    EXPECT_EQ(orphan.imageDirectory(), "");
    EXPECT_EQ(orphan.getParameterValue("x"), "x");
}

TEST_F(GeometryTest, AlignmentWords) {
    auto l = build(doc("<entry type='space' hAlign='right' vAlign='bottom'/>"
                       "<entry type='space' halign='center' valign='center'/>"
                       "<entry type='space' hAlign='middle'/>"),
                   "<data/>", 10, 10);
    // "right" with "bottom" gives 0x11, and "center" on both axes gives 0x22; the lower-case
    // attribute names are read as well. The unknown word "middle" with no vAlign gives 0.
    EXPECT_EQ(l->child(0)->alignment(), 0x11);
    EXPECT_EQ(l->child(1)->alignment(), 0x22);
    EXPECT_EQ(l->child(2)->alignment(), 0x00);
}

TEST_F(GeometryTest, ElementOperations) {
    CLayoutElement root(nullptr, nullptr, nullptr, "", nullptr);
    CLayoutElement* a = root.addElement(new CLayoutElement(nullptr, nullptr, &root, "", nullptr));
    // addElement returns the element it was given, so null gives null.
    EXPECT_EQ(root.addElement(nullptr), nullptr);
    EXPECT_EQ(root.getIndex(a), 0);
    // getIndex gives -1 for null and for anything that is not a direct child, including the
    // element itself.
    EXPECT_EQ(root.getIndex(nullptr), -1);
    EXPECT_EQ(root.getIndex(&root), -1);
    // Here "bottomn" is taken as the bottom side, unlike in the margin attribute text above. A
    // word the method does not know returns false.
    EXPECT_TRUE(a->setDesiredMargin("bottomn", 5));
    EXPECT_FLOAT_EQ(a->marginPercent("bottom"), 5);
    EXPECT_FALSE(a->setDesiredMargin("middle", 5));
    a->setDesiredWidth(12.5);
    EXPECT_DOUBLE_EQ(a->getDesiredWidth(), 12.5);
    EXPECT_FALSE(a->is("CLayoutText"));
    root.setSize(100, 50, true);
    root.setPosition(3, 4);
    // There is one line per element. The root is at (3, 4), 100 x 50, with max being position plus
    // size. Then comes a, filling the root: its 5 % bottom margin of 50 (2.5, truncated to 2)
    // moves its top to 6 and leaves 48.
    EXPECT_EQ(root.getInfo(), "at(3,4) size(100,50)  max(103,54) \r\n"
                              "at(3,6) size(100,48)  max(103,54) \r\n");
}

TEST_F(GeometryTest, HugePercentagesStayBounded) {
    auto l = render(doc("<entry type='column'><entry type='space' height='1e30' width='nan' "
                        "bgColor='FF000000' frame='all'/>"
                        "<entry type='space' height='-50' margin='left:-1e300' frame='all'/></entry>"),
                    "<data/>", 50, 50);
    // Heights of 1e30 % and -50 %, a NaN width and a -1e300 % margin must still lay out and draw.
    // The first box's black fill reaches both opposite corners of the 50 x 50 canvas.
    EXPECT_EQ(px(0, 0), kBlack);
    EXPECT_EQ(px(49, 49), kBlack);
}

}  // namespace
