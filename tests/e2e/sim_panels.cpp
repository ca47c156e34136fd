/*
 * Test helpers for the pictures of the simulated panels: waitForPanel polls one panel's PNG until
 * a caller's check accepts it, and darkShare measures how much of a region is dark.
 */
#include "sim_panels.h"

#include "kt/tFile.h"
#include "testsupport/time_scale.h"

namespace e2e {

bool waitForPanel(const std::string& panelsDir, unsigned port, const std::function<bool(const tImage&)>& check,
                  int timeoutMs, tImage* out) {
    const std::string file = panelsDir + "/panel" + std::to_string(port) + ".png";
    return testsupport::waitUntil(
        [&] {
            tImage picture;
            // A missing file, a failed load or a rejected picture all count as "not yet", so a
            // half-written or old picture only makes the next poll, 200 ms later, try again.
            if (!tFileInfo::exists(file.c_str()) || !picture.load(file, "e2e", false) || !check(picture)) return false;
            if (out) out->set(&picture);
            return true;
        },
        timeoutMs, 200);
}

double darkShare(const tImage& img, unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned step) {
    unsigned dark = 0, all = 0;
    for (unsigned y = y0; y < y1; y += step)
        for (unsigned x = x0; x < x1; x += step, ++all) dark += (img.pixels()[y * img.width() + x] & 0xFF) < 128 ? 1 : 0;
    return all ? double(dark) / all : 0;
}

} // namespace e2e
