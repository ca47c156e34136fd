#pragma once
// Pixel arithmetic of the layout: single-precision percentages truncated
// toward zero, and sums that cannot overflow whatever sizes a layout asks for.
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace layout_px {

// Every pixel value is kept within +-kLimit, far beyond any canvas.
constexpr int kLimit = 1 << 30;

inline int clamp(int64_t v) {
    return v > kLimit ? kLimit : (v < -kLimit ? -kLimit : int(v));
}

// Truncates toward zero; NaN gives 0, values beyond the range are clamped.
inline int trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return kLimit;
    if (v <= -kLimit) return -kLimit;
    return int(v);
}

inline int add(int a, int b) { return clamp(int64_t(a) + b); }
inline int sub(int a, int b) { return clamp(int64_t(a) - b); }

// A percentage as stored (single precision); out-of-range values saturate.
inline float toFloat(double v) {
    if (std::isnan(v)) return float(v);
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return float(v);
}

// size * percent / 100 in single precision, truncated toward zero.
inline int percentOf(int size, float percent) {
    const float product = float(size) * percent;
    const float value = product / 100.0f;
    return trunc(value);
}

}  // namespace layout_px
