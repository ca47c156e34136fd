/*
 * Computes the dew point with the Magnus formula. Humidity is held to 1..100, so the logarithm
 * stays finite even for 0 percent.
 */
#include "core/dew_point.h"

#include <algorithm>
#include <cmath>

namespace ovra {

double dewPoint(double temperature_C, uint8_t humidity_percent) {
    const double a = 17.62, b = 243.12;
    const double rh = std::min(100.0, std::max(1.0, static_cast<double>(humidity_percent)));
    const double gamma = std::log(rh / 100.0) + a * temperature_C / (b + temperature_C);
    return b * gamma / (a - gamma);
}

} // namespace ovra
