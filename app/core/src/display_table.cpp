/*
 * Holds the sign variants built into the program as constant tables. kBuiltInHardware gives each
 * hardware configuration a name, the resolution of its panels and its controller type.
 * kBuiltInArrays lists the logical displays: each is bound to a hardware row by that row's index,
 * and rows sharing a software name form one software configuration. Both counts come from the
 * array sizes, so they follow any appended row without further edits.
 */
#include "display_table.h"

namespace display_table {

// Array::hardware refers to these rows by position. For example, index 3 is the tiled quad
// portrait row, which the 2 x 2 "quad" array uses with ports 3, 2, 1 and 0. Moving or removing a
// row would rebind every array and every stored index.
const Hardware kBuiltInHardware[] = {
    {"luVorn_PL_tiled_portrait", 1280, 960, EPDC_TYPE_PL_107T11},
    {"luVorn_PL_tiled_portrait_DVB", 1280, 960, EPDC_TYPE_PL_107T11},
    {"luVorn_PL_Type4_DVB", 1280, 960, EPDC_TYPE_PL_107T4},
    {"luVorn_PL_tiled_quad_portrait", 1280, 960, EPDC_TYPE_PL_107T11},
    {"eInk_13.3", 1600, 1200, EPDC_TYPE_EINK_ES133UT1},
    {"PL_T4_test", 1280, 960, EPDC_TYPE_PL_107T4},
    {"eInk_31.2", 1440, 640, EPDC_TYPE_EINK_ED312TT1},
    {"luVorn_PL_tiled_portrait_T3", 1280, 960, EPDC_TYPE_PL_107T3},
    {"luVorn_PL_T3_SINGLE_TEST", 1280, 960, EPDC_TYPE_PL_107T3},
    {"luVorn_PL_T11_SINGLE_TEST", 1280, 960, EPDC_TYPE_PL_107T11},
    {"eInk_13.3_Rav2", 1600, 1200, EPDC_TYPE_EINK_ES133UT1},
    {"eInk_13.3_Rav3", 1600, 1200, EPDC_TYPE_EINK_ES133UT1},
    {"eInk_13.3_Rav4", 1600, 1200, EPDC_TYPE_EINK_ES133UT1},
    {"eInk_31.2_CFA_(EC312TT2)", 720, 320, EPDC_TYPE_EINK_EC312TT2},
};
const size_t kBuiltInHardwareCount = sizeof kBuiltInHardware / sizeof kBuiltInHardware[0];

// Units are {column, row, port, rotation}; (0, 0) is the top-left panel.
const Array kBuiltInArrays[] = {
    {0, "dual", "dual", 1, 2, {{0, 0, 1, 2}, {0, 1, 0, 0}}},
    {0, "single", "top", 1, 1, {{0, 0, 1, 2}}},
    {0, "single", "bottom", 1, 1, {{0, 0, 0, 0}}},
    {1, "dual", "dual", 2, 1, {{0, 0, 0, 1}, {1, 0, 1, 1}}},
    {2, "dual", "dual", 2, 1, {{0, 0, 0, 1}, {1, 0, 1, 1}}},
    {3, "dual", "dual_right", 1, 2, {{0, 0, 1, 2}, {0, 1, 0, 0}}},
    {3, "dual", "dual_left", 1, 2, {{0, 0, 3, 2}, {0, 1, 2, 0}}},
    {3, "single", "top", 1, 1, {{0, 0, 1, 2}}},
    {3, "single", "bottom", 1, 1, {{0, 0, 0, 0}}},
    {3, "single", "right_top", 1, 1, {{0, 0, 3, 2}}},
    {3, "single", "right_bottom", 1, 1, {{0, 0, 2, 0}}},
    {3, "quad", "quad", 2, 2, {{0, 0, 3, 2}, {0, 1, 2, 0}, {1, 0, 1, 2}, {1, 1, 0, 0}}},
    {4, "eInk_single_test", "one_and_only", 1, 1, {{0, 0, 0, 0}}},
    {5, "PL_T4_test", "one_and_only", 1, 1, {{0, 0, 0, 0}}},
    {6, "quad", "quad_0", 4, 1, {{0, 0, 0, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 1, 1}}},
    {6, "d0", "d_0", 1, 1, {{0, 0, 0, 1}}},
    {6, "d1", "d_1", 1, 1, {{0, 0, 1, 1}}},
    {6, "d2", "d_2", 1, 1, {{0, 0, 2, 1}}},
    {6, "d3", "d_3", 1, 1, {{0, 0, 3, 1}}},
    {7, "dual", "dual", 1, 2, {{0, 0, 1, 2}, {0, 1, 0, 0}}},
    {7, "single", "top", 1, 1, {{0, 0, 1, 2}}},
    {7, "single", "bottom", 1, 1, {{0, 0, 0, 0}}},
    {8, "single_TEST", "single_TEST", 1, 1, {{0, 0, 0, 0}}},
    {9, "single_TEST", "single_TEST", 1, 1, {{0, 0, 0, 0}}},
    {10, "eInk_single_test", "one_and_only", 1, 1, {{0, 0, 1, 0}}},
    {11, "eInk_single_test", "one_and_only", 1, 1, {{0, 0, 2, 0}}},
    {12, "eInk_single_test", "one_and_only", 1, 1, {{0, 0, 3, 0}}},
    {13, "quad_colour", "quad_colour_0", 4, 1, {{0, 0, 0, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 1, 1}}},
};
// Each array lists exactly columns x rows units, at most four. Unused slots of units are
// zero-filled by aggregate initialisation, so they read as column 0, row 0, port 0.
const size_t kBuiltInArrayCount = sizeof kBuiltInArrays / sizeof kBuiltInArrays[0];

}  // namespace display_table
