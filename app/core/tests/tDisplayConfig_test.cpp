// The display configuration model: the built-in sign variants and selections.
#include <gtest/gtest.h>

#include <string>

#include "core/tDisplayConfig.h"

namespace {

// One hardware configuration as text: name, panel, clock, then each software
// configuration with its logical displays and their units (column,row port/rotation).
std::string describe(tDisplayHardwareConfiguration& hw) {
    // Builds one line of text per hardware configuration so the whole built-in table can be
    // compared as one string per row. The loops visit software configurations, then arrays, then
    // places row by row.
    std::string text = hw.name() + " " + std::to_string(hw.maxSpiFreq_MHz()) + "MHz";
    for (uint16_t s = 0; s < hw.count(); ++s) {
        tDisplaySoftwareConfiguration* sw = hw.get(s);
        text += " | " + sw->name() + ":";
        for (uint16_t a = 0; a < sw->count(); ++a) {
            const tDisplayUnitArray* array = sw->get(a);
            // The width and height are the grid size in units, not in pixels.
            text += " " + array->name() + " " + std::to_string(array->width()) + "x" + std::to_string(array->height());
            for (unsigned r = 0; r < array->height(); ++r)
                for (unsigned c = 0; c < array->width(); ++c) {
                    const tDisplayUnit* unit = array->get(c, r);
                    // Each place prints its column,row and then port/rotation, for example "(0,1)
                    // 0/0".
                    text += " (" + std::to_string(c) + "," + std::to_string(r) + ") " + std::to_string(unit->port()) +
                            "/" + std::to_string(unit->rotation());
                }
            text += ";";
        }
    }
    return text;
}

// The rows must be in the model's order, since rows[i] is compared with model.get(i). Besides the
// text, every unit of every array must report the row's panel resolution and type, be active and
// hold no image part yet.
TEST(DisplayConfig, BuiltInTable) {
    struct Row {
        const char* text;
        int resX, resY, type;
    } rows[] = {
        {"luVorn_PL_tiled_portrait 24MHz | dual: dual 1x2 (0,0) 1/2 (0,1) 0/0; | single: top 1x1 (0,0) 1/2; "
         "bottom 1x1 (0,0) 0/0;",
         1280, 960, 1},
        {"luVorn_PL_tiled_portrait_DVB 24MHz | dual: dual 2x1 (0,0) 0/1 (1,0) 1/1;", 1280, 960, 1},
        {"luVorn_PL_Type4_DVB 24MHz | dual: dual 2x1 (0,0) 0/1 (1,0) 1/1;", 1280, 960, 3},
        {"luVorn_PL_tiled_quad_portrait 24MHz | dual: dual_right 1x2 (0,0) 1/2 (0,1) 0/0; dual_left 1x2 (0,0) 3/2 "
         "(0,1) 2/0; | single: top 1x1 (0,0) 1/2; bottom 1x1 (0,0) 0/0; right_top 1x1 (0,0) 3/2; right_bottom 1x1 "
         "(0,0) 2/0; | quad: quad 2x2 (0,0) 3/2 (1,0) 1/2 (0,1) 2/0 (1,1) 0/0;",
         1280, 960, 1},
        {"eInk_13.3 24MHz | eInk_single_test: one_and_only 1x1 (0,0) 0/0;", 1600, 1200, 2},
        {"PL_T4_test 24MHz | PL_T4_test: one_and_only 1x1 (0,0) 0/0;", 1280, 960, 3},
        {"eInk_31.2 24MHz | quad: quad_0 4x1 (0,0) 0/1 (1,0) 2/1 (2,0) 3/1 (3,0) 1/1; | d0: d_0 1x1 (0,0) 0/1; | d1: "
         "d_1 1x1 (0,0) 1/1; | d2: d_2 1x1 (0,0) 2/1; | d3: d_3 1x1 (0,0) 3/1;",
         1440, 640, 5},
        {"luVorn_PL_tiled_portrait_T3 24MHz | dual: dual 1x2 (0,0) 1/2 (0,1) 0/0; | single: top 1x1 (0,0) 1/2; "
         "bottom 1x1 (0,0) 0/0;",
         1280, 960, 6},
        {"luVorn_PL_T3_SINGLE_TEST 24MHz | single_TEST: single_TEST 1x1 (0,0) 0/0;", 1280, 960, 6},
        {"luVorn_PL_T11_SINGLE_TEST 24MHz | single_TEST: single_TEST 1x1 (0,0) 0/0;", 1280, 960, 1},
        {"eInk_13.3_Rav2 24MHz | eInk_single_test: one_and_only 1x1 (0,0) 1/0;", 1600, 1200, 2},
        {"eInk_13.3_Rav3 24MHz | eInk_single_test: one_and_only 1x1 (0,0) 2/0;", 1600, 1200, 2},
        {"eInk_13.3_Rav4 24MHz | eInk_single_test: one_and_only 1x1 (0,0) 3/0;", 1600, 1200, 2},
        {"eInk_31.2_CFA_(EC312TT2) 24MHz | quad_colour: quad_colour_0 4x1 (0,0) 0/1 (1,0) 2/1 (2,0) 3/1 (3,0) "
         "1/1;",
         720, 320, 7},
    };
    tDisplayConfig model;
    // The model must hold exactly as many hardware configurations as the table has rows, which is
    // 14.
    ASSERT_EQ(model.count(), sizeof rows / sizeof rows[0]);
    for (uint16_t i = 0; i < model.count(); ++i) {
        tDisplayHardwareConfiguration* hw = model.get(i);
        EXPECT_EQ(describe(*hw), rows[i].text) << i;
        for (uint16_t s = 0; s < hw->count(); ++s)
            for (uint16_t a = 0; a < hw->get(s)->count(); ++a) {
                tDisplayUnitArray* array = hw->get(s)->get(a);
                EXPECT_TRUE(array->arrayConfigConsistent()) << i;
                for (uint16_t u = 0; u < array->count(); ++u) {
                    // Unit u is found at column u % width and row u / width; for example, u = 3 in
                    // a 2x2 grid is (1,1).
                    const tDisplayUnit* unit = array->get(u % array->width(), u / array->width());
                    EXPECT_EQ(unit->resX(), rows[i].resX) << i;
                    EXPECT_EQ(unit->resY(), rows[i].resY) << i;
                    EXPECT_EQ(int(unit->epdcType()), rows[i].type) << i;
                    EXPECT_TRUE(unit->active()) << i;
                    EXPECT_EQ(unit->imgWidth(), 0u);
                }
            }
    }
    // 14 is one past the last index, so get returns null.
    EXPECT_EQ(model.get(14), nullptr);
}

// A fresh model selects nothing, so every accessor that depends on the selection returns null,
// zero or false.
TEST(DisplayConfig, FreshModelSelectsNothingUntilChecked) {
    tDisplayConfig model;
    EXPECT_EQ(model.selectedHwConfig_Idx(), DISPLAY_NONE_SELECTED);
    EXPECT_EQ(model.selectedSwConfig_Idx(), DISPLAY_NONE_SELECTED);
    EXPECT_EQ(model.selectedHwConfig(), nullptr);
    EXPECT_EQ(model.selectedDisplayArray(), nullptr);
    EXPECT_EQ(model.logicalDisplayCount(), 0);
    EXPECT_EQ(model._getDeviceRotation(), 0);
    EXPECT_FALSE(model.portActive(0));
    EXPECT_EQ(model.configuredDisplayArray().count(), 0);

    testing::internal::CaptureStdout();
    // With nothing selected, checkIntegrity falls back to hardware 0 and its software
    // configuration 0 ("dual") without printing anything, and returns 1.
    EXPECT_EQ(model.checkIntegrity(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(model.selectedHwConfig_Idx(), 0);
    EXPECT_EQ(model.selectedSwConfig_Idx(), 0);
    EXPECT_EQ(model.selectedSwConfig()->name(), "dual");

    // A valid selection is kept.
    ASSERT_TRUE(model.selectHwConfig(3));
    ASSERT_TRUE(model.selectSwConfigByIndex(1));
    // After hardware 3 and its second software configuration are chosen, checkIntegrity keeps that
    // choice and returns 4.
    EXPECT_EQ(model.checkIntegrity(), 4);
    EXPECT_EQ(model.selectedSwConfig()->name(), "single");
}

// All cases run on the same model in order, so the state carries over. The fifth case selects
// hardware 13 before failing on the software index. The sixth then works on hardware 13, whose
// software configuration has a single array, so array 1 is refused.
TEST(DisplayConfig, RefusedSelectionsSayWhy) {
    tDisplayConfig model;
    struct Case {
        // Lambdas without captures convert to this function pointer type, so the table can hold
        // them.
        bool (*call)(tDisplayConfig&);
        const char* message;
    } cases[] = {
        {[](tDisplayConfig& m) { return m.selectSwConfigByIndex(0); },
         "tDisplayConfig::selectSwConfig failed, invalid hardware config selected\r\n"},
        {[](tDisplayConfig& m) { return m.selectDisplayArray(0); },
         "tDisplayConfig::selectDisplayArray failed, invalid software config selected\r\n"},
        {[](tDisplayConfig& m) { return m.selectHwConfig(14); },
         "tDisplayConfig::selectHwConfig failed, invalid hardware selected\r\n"},
        {[](tDisplayConfig& m) { return m.get(0)->selectDisplayArray(0); },
         "tDisplayConfig::selectSwConfig failed, invalid hardware config selected\r\n"},
        {[](tDisplayConfig& m) { return m.selectHwConfig(13) && m.selectSwConfigByIndex(DISPLAY_NONE_SELECTED); },
         "tDisplayHardwareConfiguration::selectSwConfig failed, invalid software config selected\r\n"},
        {[](tDisplayConfig& m) { return m.selectSwConfigByIndex(0) && m.selectDisplayArray(1); },
         "tDisplaySoftwareConfiguration::selectDisplayArray failed, invalid display array selected\r\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // Every call must fail and print exactly its own message to stdout.
        EXPECT_FALSE(c.call(model));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    // The successful selectHwConfig(13) from the fifth case is what is still selected at the end.
    EXPECT_EQ(model.selectedHwConfig()->name(), "eInk_31.2_CFA_(EC312TT2)");
}

// In hardware 3, "dual" has two arrays, and index 1 is "dual_left". Selecting
// DISPLAY_NONE_SELECTED is accepted and clears the array selection in both the model and the
// software configuration.
TEST(DisplayConfig, DisplayArraySelection) {
    tDisplayConfig model;
    ASSERT_TRUE(model.selectHwConfig(3));
    ASSERT_TRUE(model.selectSwConfigByIndex(0));
    ASSERT_TRUE(model.selectDisplayArray(1));
    EXPECT_EQ(model.selectedDisplayArray()->name(), "dual_left");
    EXPECT_TRUE(model.selectDisplayArray(DISPLAY_NONE_SELECTED));
    EXPECT_EQ(model.selectedDisplayArray(), nullptr);
    EXPECT_EQ(model.selectedSwConfig()->selectedDisplayArray_Idx(), DISPLAY_NONE_SELECTED);
}

// Any int is brought into 0..3 modulo 4: -1 becomes 3, 6 becomes 2 and 4 becomes 0.
TEST(DisplayConfig, DeviceRotationIsNormalised) {
    tDisplayConfig model;
    struct Case {
        int given, stored;
    } cases[] = {{-1, 3}, {6, 2}, {3, 3}, {4, 0}};
    for (const Case& c : cases) {
        model._setDeviceRotation(c.given);
        EXPECT_EQ(model._getDeviceRotation(), c.stored) << c.given;
    }
}

// Hardware 3's "quad" uses ports 0 to 3, and port 4 is in no unit. getDisplayUnit(2) searches the
// hardware configuration and finds the port-2 unit with rotation 0.
TEST(DisplayConfig, PortsOfTheSelectedSoftwareConfiguration) {
    tDisplayConfig model;
    ASSERT_TRUE(model.selectHwConfig(3));
    ASSERT_TRUE(model.selectSwConfigByIndex(2));
    ASSERT_EQ(model.selectedSwConfig()->name(), "quad");
    for (uint8_t port = 0; port < 4; ++port) EXPECT_TRUE(model.portActive(port)) << int(port);
    EXPECT_FALSE(model.portActive(4));
    EXPECT_EQ(model.selectedHwConfig()->getDisplayUnit(2)->rotation(), 0);

    // Hardware 4 has a single unit on port 0, so port 1 is neither active nor found.
    ASSERT_TRUE(model.selectHwConfig(4));
    ASSERT_TRUE(model.selectSwConfigByIndex(0));
    EXPECT_TRUE(model.portActive(0));
    EXPECT_FALSE(model.portActive(1));
    EXPECT_EQ(model.selectedHwConfig()->getDisplayUnit(1), nullptr);
}

// After checkIntegrity returns 1, hardware 0 and "dual" are selected, and selectDisplayArray(0)
// picks from them.
TEST(DisplayConfig, ArraysHandedOutAreTurnedByTheDeviceRotation) {
    tDisplayConfig model;
    ASSERT_EQ(model.checkIntegrity(), 1);
    ASSERT_TRUE(model.selectDisplayArray(0));
    model._setDeviceRotation(2);
    // "dual": port 1 upside down above port 0; turned half way round.
    const tDisplayUnitArray turned = model.configuredDisplayArray();
    EXPECT_EQ(turned.name(), "dual");
    ASSERT_EQ(turned.count(), 2);
    EXPECT_EQ(turned.get(0, 0)->port(), 0);
    EXPECT_EQ(turned.get(0, 0)->rotation(), 2);
    EXPECT_EQ(turned.get(0, 1)->port(), 1);
    EXPECT_EQ(turned.get(0, 1)->rotation(), 0);

    tDisplayUnitArray copy(tString("old"));
    // Fills the given array with the turned array of logical display 0, replacing its name "old".
    // "dual" has only one logical display, so index 1 fails, and so does a null target.
    EXPECT_TRUE(model.getDisplayArrayByLogicalDisplayIdx(&copy, 0));
    EXPECT_EQ(copy.name(), "dual");
    EXPECT_EQ(copy.get(0, 0)->port(), 0);
    EXPECT_FALSE(model.getDisplayArrayByLogicalDisplayIdx(&copy, 1));
    EXPECT_FALSE(model.getDisplayArrayByLogicalDisplayIdx(nullptr, 0));
    // Placing into a handed-out array leaves the model's own units without parts.
    tImage picture;
    ASSERT_TRUE(picture.init(8, 8));
    ASSERT_TRUE(copy.setImageToArray_WithinFrame(&picture, true, false, PK_COLOR_DEPTH_1BIT, PK_DITHER_ATKINSON,
                                                 false, 0, false, 0, 0, 0, 8, 8));
    EXPECT_EQ(model.selectedDisplayArray()->getDisplayUnit(0)->imgWidth(), 0u);
}

// Hardware 6 is eInk_31.2, where software configuration 3 is "d2" with the single array "d_2".
TEST(DisplayConfig, CopyTakesEverySelection) {
    tDisplayConfig model;
    ASSERT_TRUE(model.selectHwConfig(6));
    ASSERT_TRUE(model.selectSwConfigByIndex(3));
    ASSERT_TRUE(model.selectDisplayArray(0));
    model._setDeviceRotation(1);

    tDisplayConfig other;
    // getCopy carries the hardware, software and array selections and the device rotation over to
    // other.
    EXPECT_TRUE(model.getCopy(&other));
    EXPECT_EQ(other.selectedHwConfig_Idx(), 6);
    EXPECT_EQ(other.selectedSwConfig_Idx(), 3);
    EXPECT_EQ(other.selectedDisplayArray()->name(), "d_2");
    EXPECT_EQ(other._getDeviceRotation(), 1);
    EXPECT_EQ(other.selectedHwConfig()->maxSpiFreq_MHz(), 24);

    // A null target is refused, and so is a source with nothing selected. Its output is captured
    // only to keep it out of the test log.
    EXPECT_FALSE(model.getCopy(nullptr));
    tDisplayConfig unselected, target;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unselected.getCopy(&target));
    testing::internal::GetCapturedStdout();
}

}  // namespace
