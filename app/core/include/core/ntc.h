#pragma once
// The NTC thermistor of the analog temperature inputs: 8-bit readings to
// degrees Celsius and back, by linear interpolation in a fixed table.

// Readings above the coldest row are extrapolated along the first step;
// readings below the hottest row give the hottest row's temperature.
double OVRA_ntc_tempFromAnalog(int reading);
// Temperatures above the hottest row are extrapolated along the last step
// (down to 0); below the coldest row the result is 233, one past the table.
int OVRA_ntc_tempToAnalog(int celsius);
