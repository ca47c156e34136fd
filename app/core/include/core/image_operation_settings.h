#pragma once
// How a picture is turned into panel content when it is rendered ahead of
// time: the configuration's image settings as the frame buffer cache
// receives them from the controller.
#include <cstdint>

#include "core/dither_settings.h"

struct tstImageOperationSettings {
    enum : uint8_t {
        STRETCH = 0x01,           // fill the target area, ignoring the aspect ratio
        DITHER = 0x02,
        GAMMA_CORRECTION = 0x04,
        BRIGHTEN_LINEAR = 0x08,
        INVERT = 0x10
    };

    uint8_t flags = 0;
    tePkColorDepth ditherColorDepth = PK_COLOR_DEPTH_4BIT;
    tePkDitherAlgorithm ditherAlgorithm = PK_DITHER_ATKINSON;
    float gammaCorrectionValue = 1.0f;
    float brightenLinearValue = 1.0f;

    bool stretch() const { return flags & STRETCH; }
    bool dither() const { return flags & DITHER; }
    bool gammaCorrection() const { return flags & GAMMA_CORRECTION; }
    bool brightenLinear() const { return flags & BRIGHTEN_LINEAR; }
    bool invert() const { return flags & INVERT; }
    void set(uint8_t flag, bool on) { flags = on ? uint8_t(flags | flag) : uint8_t(flags & ~flag); }
};
