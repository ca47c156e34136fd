/*
 * Makes the two test pictures. The ramp is drawn pixel by pixel, and the closing page is text
 * rendered onto a white page. Each picture goes through savePng: it is encoded to PNG in memory
 * and written atomically to workDir plus its file name, with a log line on failure. A font that
 * cannot be selected skips the page but keeps the ramp's result.
 */
#include "test/test_images.h"

#include "core/dfi_ovra_log.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "tImage.h"
#include "tImageFreetype.h"

namespace epdctest {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

bool savePng(tImage& image, const tString& path) {
    tBlob png;
    if (image.savePngToBlob(&png) && tFile::writeFileAtomic(path.c_str(), png.getBuf(), png.size())) return true;
    dfi_ovra_log("test: cannot write %s", path.c_str());
    return false;
}

} // namespace

void drawRamp(tImage* out) {
    out->init(kImageWidth, kImageHeight);
    // In 32 bits x*y*255 stays below 489 million. The far corner (1199, 1599) gives
    // 1917201*255/1920000 = 254, so the ramp never quite reaches 255.
    for (uint32_t y = 0; y < kImageHeight; ++y)
        for (uint32_t x = 0; x < kImageWidth; ++x) out->setPixelGray(x, y, uint8_t(x * y * 255 / 1920000));
}

bool writeTestImages(const tString& workDir, const tString& fontFile) {
    tImage ramp;
    drawRamp(&ramp);
    bool ok = savePng(ramp, workDir + "epdcTestImg1.png");

    tImageFreetype page(kImageWidth, kImageHeight);
    page.setWhite();
    if (!page.selectFont(fontFile)) {
        dfi_ovra_log("test: font %s missing, no closing page", fontFile.c_str());
        return ok;
    }
    page.setText("Test abgeschlossen", 50, 20, 70, true, kBlack);
    // savePng comes before && ok, so the page is written even when the ramp failed.
    ok = savePng(page, workDir + "epdcTestImg2.png") && ok;
    return ok;
}

} // namespace epdctest
