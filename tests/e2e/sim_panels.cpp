#include "sim_panels.h"

#include <chrono>
#include <thread>

#include "kt/tFile.h"

namespace e2e {

bool waitForPanel(const std::string& panelsDir, unsigned port, const std::function<bool(const tImage&)>& check,
                  int timeoutMs, tImage* out) {
    const std::string file = panelsDir + "/panel" + std::to_string(port) + ".png";
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        tImage picture;
        if (tFileInfo::exists(file.c_str()) && picture.load(file, "e2e", false) && check(picture)) {
            if (out) out->set(&picture);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

double darkShare(const tImage& img, unsigned x0, unsigned y0, unsigned x1, unsigned y1, unsigned step) {
    unsigned dark = 0, all = 0;
    for (unsigned y = y0; y < y1; y += step)
        for (unsigned x = x0; x < x1; x += step, ++all) dark += (img.pixels()[y * img.width() + x] & 0xFF) < 128 ? 1 : 0;
    return all ? double(dark) / all : 0;
}

} // namespace e2e
