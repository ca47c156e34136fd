#pragma once
// The dew point the sign reports from its case temperature and humidity.
#include <cstdint>

namespace ovra {

// Magnus formula over water, in °C; the humidity is clamped to 1..100 % so
// that a missing reading (0) cannot take the logarithm of 0.
double dewPoint(double temperature_C, uint8_t humidity_percent);

} // namespace ovra
