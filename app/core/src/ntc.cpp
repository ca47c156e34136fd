#include "core/ntc.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct NtcPoint {
    uint8_t reading;
    int8_t celsius;
};

// Falling readings, rising temperatures.  There are no points between
// -20 and 10 degrees and between 45 and 60 degrees.
constexpr uint8_t NTC_COUNT = 20;
constexpr NtcPoint NTC_TABLE[NTC_COUNT] = {
    {232, -40}, {224, -35}, {215, -30}, {203, -25}, {190, -20},
    {95, 10},   {69, 20},   {59, 25},   {50, 30},   {42, 35},
    {35, 40},   {29, 45},   {17, 60},   {15, 65},   {12, 70},
    {10, 75},   {9, 80},    {7, 85},    {6, 90},    {5, 95},
};

} // namespace

double OVRA_ntc_tempFromAnalog(int reading) {
    for (int i = 1; i < NTC_COUNT; ++i) {
        const NtcPoint& p = NTC_TABLE[i];
        if (p.reading == reading) return p.celsius;
        if (p.reading < reading) {
            const NtcPoint& b = NTC_TABLE[i - 1];
            return p.celsius - std::abs(p.celsius - b.celsius) * std::abs(double(p.reading) - reading) /
                                   std::abs(b.reading - p.reading);
        }
    }
    // Hotter than the table: an NTC's resistance keeps falling, so the
    // hottest known temperature is the honest lower bound, not 0 degrees.
    return NTC_TABLE[NTC_COUNT - 1].celsius;
}

int OVRA_ntc_tempToAnalog(int celsius) {
    for (int j = NTC_COUNT - 2; j >= 0; --j) {
        const NtcPoint& p = NTC_TABLE[j];
        if (p.celsius == celsius) return p.reading;
        if (p.celsius < celsius) {
            const NtcPoint& n = NTC_TABLE[j + 1];
            // 64 bits: the product overflows int for temperatures far out of range.
            const int64_t r = p.reading - (int64_t(p.reading) - n.reading) * (int64_t(celsius) - p.celsius) /
                                              (n.celsius - p.celsius);
            return r < 0 ? 0 : static_cast<int>(r & 0xff);
        }
    }
    return NTC_TABLE[0].reading + 1;
}
