// The thermistor conversions both ways and the customer list.
#include <gtest/gtest.h>

#include <climits>

#include "core/customers.h"
#include "core/ntc.h"

namespace {

// Readings fall as the temperature rises, and between table rows the temperature is interpolated:
// 228 lies halfway between 224 (-35) and 232 (-40), so it gives -37.5.
TEST(Ntc, ReadingToTemperature) {
    struct Case {
        int reading;
        double celsius;
    } cases[] = {
        {95, 10.0},  {5, 95.0},     {232, -40.0}, {240, -45.0}, {224, -35.0},
        {228, -37.5}, {23, 52.5},   {6, 90.0},    {190, -20.0},
        // Hotter than the table's hottest row: that row's temperature.
        {4, 95.0},   {0, 95.0},     {-3, 95.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(OVRA_ntc_tempFromAnalog(c.reading), c.celsius) << c.reading;
    // 127 lies between rows, so the result is near zero but not exactly zero.
    EXPECT_NEAR(OVRA_ntc_tempFromAnalog(127), -0.105, 0.001);
}

TEST(Ntc, TemperatureToReading) {
    struct Case {
        int celsius;
        int reading;
    } cases[] = {
        {0, 127},  {10, 95},  {12, 90},  {-40, 232}, {-41, 233}, {-1000, 233},
        {95, 5},   {90, 6},   {100, 4},  {120, 0},   {200, 0},   {INT_MAX, 0},
        {50, 25},  {-20, 190},
    };
    // The output is clamped at both ends: anything colder than -40 gives 233, and 120 or hotter
    // gives 0.
    for (const Case& c : cases) EXPECT_EQ(OVRA_ntc_tempToAnalog(c.celsius), c.reading) << c.celsius;
}

TEST(Ntc, ConversionsAreNotExactInverses) {
    EXPECT_EQ(OVRA_ntc_tempToAnalog(0), 127);
    EXPECT_NE(OVRA_ntc_tempFromAnalog(127), 0.0);
}

TEST(Customers, MakerFirstAndEmptyPastTheEnd) {
    // Indices 0 to 3 have both names; every index from 4 up to UINT_MAX gives an empty string
    // instead of failing.
    EXPECT_STREQ(pkCus_getDomainName(0), "lu");
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STRNE(pkCus_getDomainName(i), "");
        EXPECT_STRNE(pkCus_getLongName(i), "");
    }
    EXPECT_STREQ(pkCus_getLongName(4), "");
    EXPECT_STREQ(pkCus_getDomainName(4), "");
    EXPECT_STREQ(pkCus_getLongName(UINT_MAX), "");
}

} // namespace
