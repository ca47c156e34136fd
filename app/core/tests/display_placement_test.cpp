// Placing a picture on a logical display and cutting one part per panel.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/tDisplayUnitArray.h"
#include "dfi_log_capture.h"

namespace {

// This is the native size of each panel, used unless a test passes another size.
constexpr uint16_t kPanelW = 1280, kPanelH = 960;

// Each pair goes to the unit's constructor as its first two arguments, and the cases use the
// second as the quarter-turn count. Units fill the array row by row: with 2 columns the third pair
// (i = 2) goes to column 0, row 1.
tDisplayUnitArray placementArray(uint8_t columns, uint8_t rows, std::initializer_list<std::pair<int, int>> units,
                            uint16_t resX = kPanelW, uint16_t resY = kPanelH) {
    tDisplayUnitArray array(columns, rows);
    unsigned i = 0;
    for (const auto& u : units) {
        const tDisplayUnit unit(uint8_t(u.first), int8_t(u.second), resX, resY, EPDC_TYPE_PL_107T11);
        array.configDisplayUnit(i % columns, i / columns, &unit, 0);
        ++i;
    }
    return array;
}

// Every pixel different from its neighbours, so a misplaced row or column shows.
void makePicture(tImage& picture, uint32_t w, uint32_t h) {
    // A failed ASSERT returns only from this helper, and the calling test goes on after it.
    ASSERT_TRUE(picture.init(w, h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) picture.setPixel(x, y, 0xFF000000u | ((x * 2654435761u ^ y * 40503u) & 0xFFFFFFu));
}

// Both tone pairs are passed as off and 0, so the pixels are not toned; dithering is off unless
// asked for.
bool place(tDisplayUnitArray& array, const tImage& picture, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
           bool dither = false, tePkColorDepth depth = PK_COLOR_DEPTH_1BIT,
           tePkDitherAlgorithm algorithm = PK_DITHER_FLOYD_STEINBERG) {
    return array.setImageToArray_WithinFrame(&picture, true, dither, depth, algorithm, false, 0, false, 0, x, y, w,
                                             h);
}

// Checks that every pixel of the frame shows up on the panel where the viewer
// sees it: found through the unit's logical place, its turn and the part's
// native position (displayUnitAreaLeft/Top), exactly as the framebuffer gets it.
void expectShownAsPlaced(tDisplayUnitArray& array, const tImage& picture, int fx, int fy) {
    // rowTop and colLeft add up the logical (viewer's) sizes of the units before the current one,
    // giving each panel pixel its place on the whole display.
    uint32_t rowTop = 0;
    for (unsigned r = 0; r < array.height(); ++r) {
        uint32_t colLeft = 0;
        for (unsigned c = 0; c < array.width(); ++c) {
            tDisplayUnit* unit = array.get(c, r);
            // uw and uh are the sizes as the viewer sees them: in case 1 below, nx runs up to uh -
            // 1, so the native width is uh.
            const uint32_t uw = unit->resolutionX(), uh = unit->resolutionY();
            const uint8_t port = unit->port();
            const tImage* part = array.imageAssignedToPort(port);
            const uint32_t left = array.displayUnitAreaLeft(port), top = array.displayUnitAreaTop(port);
            uint32_t shown = 0, wrong = 0;
            for (uint32_t ly = 0; ly < uh; ++ly) {
                for (uint32_t lx = 0; lx < uw; ++lx) {
                    // Example: for the second of two 1280-wide landscape panels with the frame at
                    // x = 100, lx = 0 gives px = 1280 - 100 = 1180.
                    const int px = int(colLeft + lx) - fx, py = int(rowTop + ly) - fy;
                    if (px < 0 || py < 0 || px >= int(picture.width()) || py >= int(picture.height())) continue;
                    // Logical (lx, ly) turned clockwise into the native frame.
                    uint32_t nx = lx, ny = ly;
                    switch (unit->rotation()) {
                        // Turned right: with uw 960 and uh 1280, the viewer's top-left (0, 0)
                        // lands at native (1279, 0).
                        case 1: nx = uh - 1 - ly; ny = lx; break;
                        case 2: nx = uw - 1 - lx; ny = uh - 1 - ly; break;
                        case 3: nx = ly; ny = uw - 1 - lx; break;
                    }
                    ++shown;
                    // A pixel that lies before the part's native start counts as wrong; this check
                    // comes first so that the unsigned subtraction cannot wrap.
                    if (nx < left || ny < top || part->getPixel(nx - left, ny - top) != picture.getPixel(px, py))
                        ++wrong;
                }
            }
            // A unit must be active exactly when it shows part of the frame. The part's area must
            // equal the count of pixels shown, so a part holds no pixels outside the frame.
            EXPECT_EQ(unit->active(), shown > 0) << "port " << int(port);
            EXPECT_EQ(wrong, 0u) << "port " << int(port) << " of " << shown;
            EXPECT_EQ(uint64_t(part->width()) * part->height(), shown) << "port " << int(port);
            colLeft += uw;
        }
        // The row height is taken from column 0, so all units in a row are taken to share one
        // logical height.
        rowTop += array.get(0, r)->resolutionY();
    }
}

TEST(Placement, NullPictureIsRefused) {
    tDisplayUnitArray array = placementArray(1, 1, {{0, 0}});
    EXPECT_FALSE(array.setImageToArray_WithinFrame(nullptr, true, false, PK_COLOR_DEPTH_1BIT, PK_DITHER_ATKINSON,
                                                   false, 0, false, 0, 0, 0, 10, 10));
}

TEST(Placement, PortraitPairTakesOnePartPerPanel) {
    // Two 1280x960 panels stacked make a 1280x1920 display. The upper one is the first pair, port
    // 1 turned twice, and each panel takes a whole part at offset 0.
    tDisplayUnitArray array = placementArray(1, 2, {{1, 2}, {0, 0}});
    tImage picture;
    makePicture(picture, 1280, 1920);
    ASSERT_TRUE(place(array, picture, 0, 0, 1280, 1920));
    for (uint8_t port : {0, 1}) {
        const tDisplayUnit* unit = array.getDisplayUnit(port);
        EXPECT_TRUE(unit->active());
        EXPECT_EQ(unit->imgWidth(), 1280u);
        EXPECT_EQ(unit->imgHeight(), 960u);
        EXPECT_EQ(unit->offsetX(), 0);
        EXPECT_EQ(unit->offsetY(), 0);
        EXPECT_EQ(array.displayUnitAreaLeft(port), 0);
        EXPECT_EQ(array.displayUnitAreaTop(port), 0);
    }
    expectShownAsPlaced(array, picture, 0, 0);

    // The upper half only: the lower panel gets nothing and keeps no old part.
    makePicture(picture, 1280, 960);
    // With only the upper half placed, port 0 (the lower panel) must come out inactive with an
    // area width of 0.
    ASSERT_TRUE(place(array, picture, 0, 0, 1280, 960));
    EXPECT_TRUE(array.portActive(1));
    EXPECT_FALSE(array.portActive(0));
    EXPECT_EQ(array.displayUnitAreaWidth(0), 0);
    expectShownAsPlaced(array, picture, 0, 0);
}

TEST(Placement, FrameStartingInsideTheFirstPanel) {
    // Two landscape panels side by side; the frame starts 100 pixels in.
    tDisplayUnitArray array = placementArray(2, 1, {{0, 0}, {1, 0}});
    tImage picture;
    makePicture(picture, 2000, 700);
    // The first panel takes 1280 - 100 = 1180 columns from offset (100, 50). The second panel
    // takes the remaining 2000 - 1180 = 820.
    ASSERT_TRUE(place(array, picture, 100, 50, 2000, 700));
    const tDisplayUnit* first = array.getDisplayUnit(0);
    EXPECT_EQ(first->offsetX(), 100);
    EXPECT_EQ(first->offsetY(), 50);
    EXPECT_EQ(first->imgWidth(), 1280u - 100u);
    EXPECT_EQ(array.getDisplayUnit(1)->imgWidth(), 2000u - 1180u);
    expectShownAsPlaced(array, picture, 100, 50);

    // A frame that begins on the second panel leaves the first one out.
    makePicture(picture, 500, 300);
    // A frame at x = 1400 starts 1400 - 1280 = 120 pixels into the second panel.
    ASSERT_TRUE(place(array, picture, 1400, 10, 500, 300));
    EXPECT_FALSE(array.portActive(0));
    EXPECT_EQ(array.getDisplayUnit(1)->offsetX(), 120);
    expectShownAsPlaced(array, picture, 1400, 10);
}

// In the 4x1 case the ports are not in column order (0, 2, 3, 1), so each cut must follow the
// unit's column rather than its port number.
TEST(Placement, EveryPixelReachesItsPanelOnTurnedArrays) {
    struct Case {
        const char* what;
        tDisplayUnitArray array;
        uint16_t x, y, w, h;
    } cases[] = {
        {"2x1 turned right", placementArray(2, 1, {{0, 1}, {1, 1}}), 0, 0, 1920, 1280},
        {"2x1 turned right, inner frame", placementArray(2, 1, {{0, 1}, {1, 1}}), 300, 200, 1300, 900},
        {"1x2 upper upside down", placementArray(1, 2, {{1, 2}, {0, 0}}), 40, 700, 1200, 600},
        {"2x1 turned left", placementArray(2, 1, {{1, 3}, {0, 3}}), 10, 20, 1900, 1250},
        {"2x2", placementArray(2, 2, {{3, 2}, {1, 2}, {2, 0}, {0, 0}}), 1000, 800, 600, 400},
        {"4x1 small panels", placementArray(4, 1, {{0, 1}, {2, 1}, {3, 1}, {1, 1}}, 72, 32), 5, 3, 110, 60},
    };
    // The loop takes a non-const reference because place changes the array.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        tImage picture;
        makePicture(picture, c.w, c.h);
        ASSERT_TRUE(place(c.array, picture, c.x, c.y, c.w, c.h));
        expectShownAsPlaced(c.array, picture, c.x, c.y);
    }
}

TEST(Placement, PartsSideBySideGiveThePictureBack) {
    // Here port i sits in column i and each turned panel is 960 wide, so parts turned back by
    // rotateImage(true) and set at port * 960 must rebuild the picture exactly.
    tDisplayUnitArray array = placementArray(2, 1, {{0, 1}, {1, 1}});
    tImage picture;
    makePicture(picture, 1920, 1280);
    ASSERT_TRUE(place(array, picture, 0, 0, 1920, 1280));
    tImage joined;
    ASSERT_TRUE(joined.init(1920, 1280));
    for (uint8_t port : {0, 1}) {
        tDisplayUnit* unit = array.getDisplayUnit(port);
        unit->rotateImage(true);
        joined.set(&unit->image(), port * 960, 0);
    }
    EXPECT_TRUE(joined.compare(&picture));
}

TEST(Placement, AGivenUpPictureIsPlacedAsACopiedOneWould) {
    // A picture of the frame's size becomes the work image itself; any other
    // size is scaled as before.  Dithered, so a missed step shows.
    struct Case {
        const char* what;
        uint32_t w, h;
        bool takenOver;
    } cases[] = {{"frame's size", 1280, 1920, true}, {"scaled", 640, 960, false}};
    // The same picture is placed once by pointer and once moved in. The parts must match port by
    // port, and mine is empty afterwards only when its size equals the 1280x1920 frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tImage picture;
        makePicture(picture, c.w, c.h);
        tDisplayUnitArray copied = placementArray(1, 2, {{1, 2}, {0, 0}});
        ASSERT_TRUE(place(copied, picture, 0, 0, 1280, 1920, true, PK_COLOR_DEPTH_4BIT, PK_DITHER_ATKINSON));
        tDisplayUnitArray given = placementArray(1, 2, {{1, 2}, {0, 0}});
        tImage mine;
        mine.set(&picture);
        ASSERT_TRUE(given.setImageToArray_WithinFrame(std::move(mine), true, true, PK_COLOR_DEPTH_4BIT,
                                                      PK_DITHER_ATKINSON, false, 0, false, 0, 0, 0, 1280, 1920));
        for (uint8_t port : {0, 1}) {
            EXPECT_TRUE(given.portActive(port));
            EXPECT_TRUE(given.imageAssignedToPort(port)->compare(copied.imageAssignedToPort(port))) << int(port);
        }
        EXPECT_EQ(mine.width() == 0, c.takenOver);
    }
}

TEST(Placement, WithoutDitherColoursStay) {
    // With dithering off and the default depth, a red fill must arrive at the panel unchanged.
    tDisplayUnitArray array = placementArray(1, 1, {{0, 0}}, 40, 30);
    tImage picture;
    ASSERT_TRUE(picture.init(40, 30));
    picture.setColorToArea(0, 0, 40, 30, 0xFFFF0000u);
    ASSERT_TRUE(place(array, picture, 0, 0, 40, 30));
    EXPECT_EQ(array.imageAssignedToPort(0)->getPixel(20, 15), 0xFFFF0000u);
}

TEST(Placement, ScalesIntoTheFrameAndTonesIt) {
    tDisplayUnitArray array = placementArray(1, 1, {{0, 0}}, 40, 30);
    tImage picture;
    ASSERT_TRUE(picture.init(4, 3));
    picture.setColorToArea(0, 0, 4, 3, 0xFF404040u);
    // The 4x3 grey is scaled to the 40x30 frame. With brightening on at 2.0, 0x40 becomes 0x80 in
    // each channel.
    ASSERT_TRUE(array.setImageToArray_WithinFrame(&picture, true, false, PK_COLOR_DEPTH_1BIT, PK_DITHER_ATKINSON,
                                                  false, 2.0, true, 2.0, 0, 0, 40, 30));
    // Gamma switched off, brightening doubled.
    EXPECT_EQ(array.imageAssignedToPort(0)->getPixel(20, 15), 0xFF808080u);
    EXPECT_EQ(array.imageAssignedToPort(0)->width(), 40u);
    // Values of 0 leave the tone alone even when switched on.
    ASSERT_TRUE(array.setImageToArray_WithinFrame(&picture, true, false, PK_COLOR_DEPTH_1BIT, PK_DITHER_ATKINSON,
                                                  true, 0, true, 0, 0, 0, 40, 30));
    EXPECT_EQ(array.imageAssignedToPort(0)->getPixel(20, 15), 0xFF404040u);
}

TEST(Placement, EmptyFramePlacesNothing) {
    tDisplayUnitArray array = placementArray(2, 1, {{0, 0}, {1, 0}});
    // Both ports are set active first, so the test shows that a frame of width 0 still returns
    // true and switches both ports off.
    array.setActive();
    tImage picture;
    makePicture(picture, 10, 10);
    EXPECT_TRUE(place(array, picture, 100, 0, 0, 500));
    EXPECT_FALSE(array.portActive(0));
    EXPECT_FALSE(array.portActive(1));
}

TEST(Placement, FrameTooLargeToHoldIsAFailure) {
    tDisplayUnitArray array = placementArray(1, 1, {{0, 0}}, 40, 30);
    tImage picture;
    makePicture(picture, 40, 30);
    ASSERT_TRUE(place(array, picture, 0, 0, 40, 30));
    // The capture starts after the first placement, so only lines from the failing call are
    // checked. The panel keeps its earlier part, as the checks below show.
    DfiLogCapture log;
    EXPECT_FALSE(place(array, picture, 0, 0, 65535, 65535));
    EXPECT_TRUE(log.contains("dua : no room for a 65535x65535 frame"));
    // The panel keeps the picture it had.
    EXPECT_TRUE(array.portActive(0));
    EXPECT_EQ(array.imageAssignedToPort(0)->getPixel(3, 4), picture.getPixel(3, 4));
}

// At depth 1 algorithms 0 and 1 log a 4 and may keep up to 16 greys, while algorithms 2 to 4 log 1
// and keep two greys at either depth. Depth 2 and algorithm 5 log nothing, and all 64 greys
// remain.
TEST(Placement, EachDitherIsAnnouncedAndApplied) {
    struct Case {
        int depth;
        int algorithm;
        const char* line;  // null: no dither
        int greyLevels;    // at most this many distinct greys afterwards
    } cases[] = {
        {0, 0, "dua : dither (atk 1)", 2},  {1, 0, "dua : dither (atk 4)", 16},
        {0, 1, "dua : dither (rim 1)", 2},  {1, 1, "dua : dither (rim 4)", 16},
        {0, 2, "dua : dither (fs 1)", 2},   {1, 2, "dua : dither (fs 1)", 2},
        {0, 3, "dua : dither (b88 1)", 2},  {1, 3, "dua : dither (b88 1)", 2},
        {0, 4, "dua : dither (jjn 1)", 2},  {1, 4, "dua : dither (jjn 1)", 2},
        {2, 0, nullptr, 0},                 {2, 1, nullptr, 0},
        {0, 5, nullptr, 0},
    };
    tImage picture;
    ASSERT_TRUE(picture.init(64, 16));
    // Column x gets grey x * 4 in all three channels, since 0x010101 copies the value into each
    // byte; this gives 64 distinct greys from 0 to 252.
    for (uint32_t x = 0; x < 64; ++x) picture.setColorToArea(int(x), 0, 1, 16, 0xFF000000u | (x * 4) * 0x010101u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "/" + std::to_string(c.algorithm));
        tDisplayUnitArray array = placementArray(1, 1, {{0, 0}}, 64, 16);
        // Each case has its own capture, so the one expected line must be the only line this
        // placement logs.
        DfiLogCapture log;
        ASSERT_TRUE(place(array, picture, 0, 0, 64, 16, true, tePkColorDepth(c.depth), tePkDitherAlgorithm(c.algorithm)));
        tImage::tPaletteGray palette;
        array.imageAssignedToPort(0)->getPalette(&palette);
        if (!c.line) {
            EXPECT_TRUE(log.lines().empty());
            EXPECT_EQ(palette.entries.size(), 64u);
            continue;
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        EXPECT_LE(palette.entries.size(), size_t(c.greyLevels));
        EXPECT_GE(palette.entries.size(), 2u);
    }
}

}  // namespace
