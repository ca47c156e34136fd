// Image conversion before a picture goes to the panels.
#include "config/cfg_section.h"

namespace {

// Gamma correction and linear brightening each have a switch and a value under a child element of
// image. Both children therefore use the same attribute names, enabled and value, without
// clashing.
const tCfgAttr kImage[] = {
    CFG_ROW("image", "dithering", dither, 0),
    CFG_ROW("image", "stretching", stretch, 0),
    CFG_ROW("image", "ditherColorDepth", ditherColorDepth, 1),
    CFG_ROW("image", "ditherAlgorithmn", ditherAlgorithm, 0),
    CFG_ROW("image/gammaCorrection", "enabled", gammaCorrection, 0),
    CFG_ROW("image/gammaCorrection", "value", gammaValue, 1.0),
    CFG_ROW("image/brightenLinear", "enabled", brightenLinear, 0),
    CFG_ROW("image/brightenLinear", "value", brightenValue, 1.0),
    CFG_ROW("image", "invertImage", invert, 0),
};

} // namespace

// The count follows the table through sizeof.
extern const tCfgSection cfgSectionImage = {"image", 10, kImage, sizeof kImage / sizeof kImage[0], nullptr, nullptr};
