// Display units and unit arrays: grid, sizes, turns and copies.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/tDisplayUnitArray.h"

namespace {

// Every panel here is 1280x960 of one type, so units differ only in port and rotation.
tDisplayUnit panel(uint8_t port, int8_t rotation) {
    return tDisplayUnit(port, rotation, 1280, 960, EPDC_TYPE_PL_107T11);
}

// A columns x rows array whose units are given row by row as {port, rotation}.
tDisplayUnitArray makeArray(uint8_t columns, uint8_t rows, std::initializer_list<std::pair<int, int>> units) {
    // The i-th pair goes to column i % columns and row i / columns. Places after the last pair
    // stay as the constructor made them.
    tDisplayUnitArray array(columns, rows);
    unsigned i = 0;
    for (const auto& u : units) {
        const tDisplayUnit unit = panel(uint8_t(u.first), int8_t(u.second));
        array.configDisplayUnit(i % columns, i / columns, &unit, 0);
        ++i;
    }
    return array;
}

// "port/rotation" of every place, row by row.
std::string layout(const tDisplayUnitArray& array) {
    // A place for which get returns null prints as "-".
    std::string text;
    for (unsigned r = 0; r < array.height(); ++r)
        for (unsigned c = 0; c < array.width(); ++c) {
            const tDisplayUnit* unit = array.get(c, r);
            text += unit ? std::to_string(unit->port()) + "/" + std::to_string(unit->rotation()) + " " : "- ";
        }
    return text;
}

// Each of the three ways to set a rotation (the static helper, the constructor and the setter)
// stores it modulo 4 in 0..3. For example, -1 gives 3, -6 gives 2, 127 gives 3 and -128 gives 0.
TEST(DisplayUnit, RotationIsAlwaysNormalised) {
    struct Case {
        int given;
        int stored;
    } cases[] = {{0, 0}, {3, 3}, {4, 0}, {6, 2}, {-1, 3}, {-4, 0}, {-6, 2}, {127, 3}, {-128, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(tDisplayUnitArray::correctRotation(c.given), c.stored) << c.given;
        EXPECT_EQ(tDisplayUnit(0, int8_t(c.given), 1, 1, EPDC_TYPE_PL_107T11).rotation(), c.stored) << c.given;
        tDisplayUnit unit = panel(0, 0);
        unit.rotation(int8_t(c.given));
        EXPECT_EQ(unit.rotation(), c.stored) << c.given;
    }
}

// Odd rotations swap the logical width and height, so at 1 and 3 the 1280x960 panel is 960 wide
// and 1280 high.
TEST(DisplayUnit, LogicalSizeFollowsTheTurn) {
    EXPECT_EQ(panel(0, 0).resolutionX(), 1280);
    EXPECT_EQ(panel(0, 0).resolutionY(), 960);
    EXPECT_EQ(panel(0, 1).resolutionX(), 960);
    EXPECT_EQ(panel(0, 1).resolutionY(), 1280);
    EXPECT_EQ(panel(0, 2).resolutionX(), 1280);
    EXPECT_EQ(panel(0, 3).resolutionY(), 1280);
}

// The offset is in turned, logical coordinates, while left and top are on the panel. At rotation 1
// the part lands at left 1280 - 300 - 20 = 960, top 10; at rotation 2 at 970, 740; at rotation 3
// at 20, 750.
TEST(DisplayUnit, PartPositionOnThePanelByRotation) {
    // A 1280 x 960 panel, a turned part of 300 x 200 placed at logical offset (10, 20).
    struct Case {
        int rotation;
        int left;
        int top;
    } cases[] = {
        {0, 10, 20},
        {1, 1280 - 300 - 20, 10},
        {2, 1280 - 300 - 10, 960 - 200 - 20},
        {3, 20, 960 - 200 - 10},
    };
    for (const Case& c : cases) {
        tDisplayUnit unit = panel(0, int8_t(c.rotation));
        ASSERT_TRUE(unit.image().init(300, 200));
        unit.setOffset(10, 20);
        EXPECT_EQ(unit.left(), c.left) << c.rotation;
        EXPECT_EQ(unit.top(), c.top) << c.rotation;
    }
}

// The copy constructor keeps the port, offset and active flag, but not the image part.
TEST(DisplayUnit, CopiesLeaveThePartBehindUnlessAsked) {
    tDisplayUnit unit = panel(2, 1);
    ASSERT_TRUE(unit.image().init(4, 3));
    unit.image().setPixel(1, 1, 0xFF123456u);
    unit.setOffset(7, 8);
    unit.setActive(true);

    const tDisplayUnit copy(unit);
    EXPECT_EQ(copy.imgWidth(), 0u);
    EXPECT_EQ(copy.port(), 2);
    EXPECT_EQ(copy.offsetX(), 7);
    EXPECT_TRUE(copy.active());

    tDisplayUnit turned = panel(0, 0);
    // set takes the other unit's data plus an extra turn, so rotation 1 + 2 gives 3, still without
    // the image. A null source leaves the unit as it was.
    turned.set(&unit, 2);
    EXPECT_EQ(turned.rotation(), 3);
    EXPECT_EQ(turned.imgWidth(), 0u);
    turned.set(nullptr, 1);
    EXPECT_EQ(turned.rotation(), 3);

    tDisplayUnit deep = panel(0, 0);
    // setWithImage brings the pixels into deep's own image, so a later change to the source's
    // pixel does not show in deep.
    deep.setWithImage(&unit);
    EXPECT_EQ(deep.rotation(), 1);
    ASSERT_EQ(deep.imgWidth(), 4u);
    EXPECT_EQ(deep.image().getPixel(1, 1), 0xFF123456u);
    unit.image().setPixel(1, 1, 0xFF000000u);
    EXPECT_EQ(deep.image().getPixel(1, 1), 0xFF123456u);
}

// init resizes the array to 2x2 and names it. Every place holds an unconfigured unit with port 5,
// zero resolution and inactive.
TEST(DisplayUnitArray, InitMakesUnconfiguredUnits) {
    tDisplayUnitArray array(tString("x"));
    array.init(2, 2, "quad");
    EXPECT_EQ(array.name(), "quad");
    EXPECT_EQ(array.count(), 4);
    for (unsigned i = 0; i < 4; ++i) {
        const tDisplayUnit* unit = array.get(i % 2, i / 2);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->port(), 5);
        EXPECT_EQ(unit->resolutionX(), 0);
        EXPECT_FALSE(unit->active());
    }
    const tDisplayUnit fourth = panel(3, 0);
    array.configDisplayUnit(1, 1, &fourth, 0);
    EXPECT_EQ(layout(array), "5/0 5/0 5/0 3/0 ");
    // Row 1 has no column 2, so get returns null.
    EXPECT_EQ(array.get(2, 1), nullptr);
    // A column past the width is not the next row's first unit.
    EXPECT_EQ(array.get(2, 0), nullptr);
    EXPECT_EQ(array.get(0, 2), nullptr);

    // A zero width empties the array whatever the height, and its pixel width is 0.
    array.init(0, 3, "none");
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(array.get(0, 0), nullptr);
    EXPECT_EQ(array.resolutionX(), 0);
}

// Column 5 is outside the 2-column grid, and a null unit is refused too; both print the same
// unbounded message. Reads outside the grid print and return 0. The grid and its valid reads stay
// as they were.
TEST(DisplayUnitArray, OutOfGridAccessIsReportedAndChangesNothing) {
    tDisplayUnitArray array = makeArray(2, 1, {{0, 1}, {1, 1}});
    const tDisplayUnit other = panel(3, 2);
    testing::internal::CaptureStdout();
    array.configDisplayUnit(5, 0, &other, 0);
    array.configDisplayUnit(0, 0, nullptr, 0);
    EXPECT_EQ(array.displayPort(0, 1), 0);
    EXPECT_EQ(array.displayRotation(2, 0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "error: configDisplayUnit unbounded (x: 5, x: 0)\r\n"
              "error: configDisplayUnit unbounded (x: 0, x: 0)\r\n"
              "error: displayPort unbounded (x: 0, x: 1)\r\n"
              "error: displayRotation unbounded (x: 2, x: 0)\r\n");
    EXPECT_EQ(layout(array), "0/1 1/1 ");
    EXPECT_EQ(array.displayPort(1, 0), 1);
    EXPECT_EQ(array.displayRotation(1, 0), 1);
}

TEST(DisplayUnitArray, RotationTexts) {
    const char* expected[] = {"inv", "  0", " 90", "180", "270", "inv"};
    // -1 and 4 are out of range and read "inv"; r + 1 indexes the expected table.
    for (int r = -1; r <= 4; ++r) EXPECT_STREQ(tDisplayUnitArray::rotationString(r), expected[r + 1]) << r;
}

// The pixel size adds the turned unit sizes along each axis. Two units stacked at rotations 2 and
// 0 stay 1280 wide and 2 x 960 = 1920 high. At rotation 1 they are 960 wide and 2 x 1280 = 2560
// high. Side by side at rotation 1 they give 1920x1280, and the 2x2 grid gives 2560x1920.
TEST(DisplayUnitArray, PixelSizeOfTheDisplay) {
    struct Case {
        tDisplayUnitArray array;
        int width;
        int height;
    } cases[] = {
        {makeArray(1, 2, {{1, 2}, {0, 0}}), 1280, 1920},
        {makeArray(1, 2, {{1, 1}, {0, 1}}), 960, 2560},
        {makeArray(2, 1, {{0, 1}, {1, 1}}), 1920, 1280},
        {makeArray(2, 2, {{3, 2}, {1, 2}, {2, 0}, {0, 0}}), 2560, 1920},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.array.resolutionX(), c.width) << layout(c.array);
        EXPECT_EQ(c.array.resolutionY(), c.height) << layout(c.array);
        EXPECT_TRUE(c.array.arrayConfigConsistent());
    }
}

// An unnamed empty array, unconfigured units, a 1280x960 unit beside a 960x1280 one, and a
// half-filled grid each fail the consistency check.
TEST(DisplayUnitArray, ConsistencyNeedsEqualNonzeroUnits) {
    EXPECT_FALSE(tDisplayUnitArray(tString()).arrayConfigConsistent());
    EXPECT_FALSE(tDisplayUnitArray(2, 1).arrayConfigConsistent());
    tDisplayUnitArray mixed = makeArray(2, 1, {{0, 0}, {1, 1}});
    EXPECT_FALSE(mixed.arrayConfigConsistent());
    tDisplayUnitArray half = makeArray(2, 1, {{0, 0}});
    EXPECT_FALSE(half.arrayConfigConsistent());
}

// The header line may appear anywhere, but the grid must end the output, with each unit printed as
// its port and rotationString.
TEST(DisplayUnitArray, PrintsTheGrid) {
    tDisplayUnitArray array = makeArray(2, 1, {{0, 1}, {1, 3}});
    testing::internal::CaptureStdout();
    array.printArrayConfig();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string grid = "[0  90]  [1 270]  \r\n";
    EXPECT_NE(out.find("width: 2, height: 1 (array is consistent: 1)\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - grid.size()), grid);
}

// Port 1 sits at (1,0) and at (0,1), and getDisplayUnit returns the first in row order, (1,0).
// Port 2 is absent, so its unit and image are null and its area width is 0. portActive is false
// until setActive, and stays false for a port no unit has.
TEST(DisplayUnitArray, FirstUnitOnAPortRowByRow) {
    tDisplayUnitArray array = makeArray(2, 2, {{3, 0}, {1, 0}, {1, 2}, {0, 0}});
    ASSERT_NE(array.getDisplayUnit(1), nullptr);
    EXPECT_EQ(array.getDisplayUnit(1), array.get(1, 0));
    EXPECT_EQ(array.getDisplayUnit(2), nullptr);
    EXPECT_EQ(array.imageAssignedToPort(2), nullptr);
    EXPECT_EQ(array.displayUnitAreaWidth(2), 0);
    EXPECT_FALSE(array.portActive(0));
    array.setActive();
    EXPECT_TRUE(array.portActive(0));
    EXPECT_FALSE(array.portActive(2));
}

// rotate returns a new, turned array and leaves wide unchanged. A quarter turn maps new place (c,
// r) to old place (r, height - 1 - c) and lowers each unit's rotation by r modulo 4. At r = 1
// units at rotation 1 become 0, and at r = 2 they become 3. r = 5 acts as 1 and r = -1 as 3.
TEST(DisplayUnitArray, TurningTheGrid) {
    const tDisplayUnitArray wide = makeArray(2, 1, {{0, 1}, {1, 1}});
    struct Case {
        int r;
        int width;
        int height;
        const char* layout;
    } cases[] = {
        {0, 2, 1, "0/1 1/1 "},
        {1, 1, 2, "0/0 1/0 "},
        {2, 2, 1, "1/3 0/3 "},
        {3, 1, 2, "1/2 0/2 "},
        {5, 1, 2, "0/0 1/0 "},
        {-1, 1, 2, "1/2 0/2 "},
    };
    for (const Case& c : cases) {
        const tDisplayUnitArray turned = wide.rotate(c.r);
        EXPECT_EQ(turned.width(), c.width) << c.r;
        EXPECT_EQ(turned.height(), c.height) << c.r;
        EXPECT_EQ(layout(turned), c.layout) << c.r;
        // The picture area turns with the grid.
        const bool odd = c.r & 1;
        EXPECT_EQ(turned.resolutionX(), odd ? wide.resolutionY() : wide.resolutionX()) << c.r;
        EXPECT_EQ(turned.name(), wide.name());
    }
}

// Turning by r and then by 4 - r makes a full turn, so the grid must come back. At r = 1 the
// bottom-left unit 2/0 becomes top-left with rotation 0 - 1 = 3.
TEST(DisplayUnitArray, FourQuarterTurnsGiveTheGridBack) {
    const tDisplayUnitArray quad = makeArray(2, 2, {{3, 2}, {1, 2}, {2, 0}, {0, 0}});
    EXPECT_EQ(layout(quad.rotate(1)), "2/3 3/1 0/3 1/1 ");
    for (int r = 0; r < 4; ++r) EXPECT_EQ(layout(quad.rotate(r).rotate(4 - r)), layout(quad)) << r;
}

TEST(DisplayUnitArray, CopiesAndMoves) {
    tDisplayUnitArray source = makeArray(2, 1, {{0, 1}, {1, 1}});
    // init resets every place to an unconfigured unit while naming the array, which is why both
    // units are configured again after it.
    source.init(source.width(), source.height(), "dual");
    const tDisplayUnit left = panel(0, 1), right = panel(1, 1);
    source.configDisplayUnit(0, 0, &left, 0);
    source.configDisplayUnit(1, 0, &right, 0);
    ASSERT_TRUE(source.get(0, 0)->image().init(2, 2));

    // Copy construction keeps the name and layout, but not the 2x2 image part of the first unit.
    const tDisplayUnitArray copy(source);
    EXPECT_EQ(copy.name(), "dual");
    EXPECT_EQ(layout(copy), "0/1 1/1 ");
    EXPECT_EQ(copy.get(0, 0)->imgWidth(), 0u);

    tDisplayUnitArray plain(1, 1);
    // set copies the units but not the name, so plain keeps its empty name. Only setWithImage also
    // brings the image, 2 pixels wide, and set(nullptr) leaves no units.
    plain.set(&source);
    EXPECT_EQ(plain.name(), "");
    EXPECT_EQ(layout(plain), "0/1 1/1 ");
    EXPECT_EQ(plain.get(0, 0)->imgWidth(), 0u);
    plain.setWithImage(&source);
    EXPECT_EQ(plain.get(0, 0)->imgWidth(), 2u);
    plain.set(nullptr);
    EXPECT_EQ(plain.count(), 0);

    // Moving into an array that holds units leaves exactly the moved ones.
    tDisplayUnitArray target = makeArray(2, 2, {{3, 0}, {3, 0}, {3, 0}, {3, 0}});
    tDisplayUnitArray moved(source);
    // Move assignment also takes the name and leaves moved with no units and an empty name.
    target = std::move(moved);
    EXPECT_EQ(target.count(), 2);
    EXPECT_EQ(target.name(), "dual");
    EXPECT_EQ(layout(target), "0/1 1/1 ");
    EXPECT_EQ(target.getDisplayUnit(3), nullptr);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(moved.name(), "");
}

}  // namespace
