#pragma once
// The pictures the simulated e-paper controllers write (OVRA_SIM_EPDC_OUT):
// panel<port>.png is what the panel on that port shows now.
#include <functional>
#include <string>

#include "tImage.h"

namespace e2e {

// Waits until the picture of the panel on port is there and check accepts
// it; false after timeoutMs (scaled for the machine, testsupport::scaledMs).
// out, when given, receives the picture.
bool waitForPanel(const std::string& panelsDir, unsigned port, const std::function<bool(const tImage&)>& check,
                  int timeoutMs, tImage* out = nullptr);

// The share of dark pixels in [x0, x1) x [y0, y1), sampled every step
// pixels each way.
double darkShare(const tImage& img, unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned step = 4);

} // namespace e2e
