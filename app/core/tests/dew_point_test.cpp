#include "core/dew_point.h"

#include <gtest/gtest.h>

namespace {

TEST(DewPoint, MagnusValuesAndAMissingHumidity) {
    struct Case {
        double temperature;
        uint8_t humidity;
        double expected;
    } const cases[] = {
        {25.0, 50, 13.85},   // a common reference point
        {20.0, 100, 20.0},   // saturated air: the temperature itself
        {0.0, 80, -3.02},
        {-10.0, 60, -16.31},
        {25.0, 0, -34.99},   // no reading counts as 1 %, not a logarithm of 0
        {25.0, 200, 25.0},   // above 100 % counts as 100 %
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ovra::dewPoint(c.temperature, c.humidity), c.expected, 0.05) << c.temperature << " " << int(c.humidity);
}

} // namespace
