#pragma once
// The two pictures the production test shows on the board under test: a
// grey ramp that exercises every grey level of the panel, and the closing
// page.
#include "kt/tString.h"

class tImage;

namespace epdctest {

constexpr unsigned kImageWidth = 1200;
constexpr unsigned kImageHeight = 1600;

// Grey value x * y * 255 / 1 920 000 at (x, y): black along the left and top
// edges, white towards the far corner.
void drawRamp(tImage* out);

// Writes both pictures into the work directory; the closing page only when
// fontFile can be used.  False when a picture could not be written.
bool writeTestImages(const tString& workDir, const tString& fontFile);

} // namespace epdctest
