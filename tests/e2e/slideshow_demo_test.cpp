// The demo in the running program: on the demo's work directory the
// scheduler's slideshow shows the PNG, the departure board and the PDF page
// one after the other on both simulated panels, each update's pictures are
// kept under the name of the slide it showed, and the program stops
// cleanly.
#include <gtest/gtest.h>

#include <functional>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "read_and_wait.h"
#include "testsupport/time_scale.h"
#include "sim_panels.h"
#include "web_sign.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kSlideMs = 90000;
constexpr int kStopMs = 30000;
constexpr unsigned kW = 1280, kH = 960;  // each panel

// What a kept picture of the slide shows, as seen from its panel: the
// station picture a black right half on both panels (panel 1 is turned by
// half a turn), the departure board its black header band at the bottom of
// panel 1, the PDF page neither.
bool blackRightHalf(const tImage& p) {
    return e2e::darkShare(p, kW / 2 + 16, 16, kW - 16, kH - 16) > 0.99 &&
           e2e::darkShare(p, 16, 16, kW / 2 - 16, kH - 16) < 0.01;
}
bool headerBand(const tImage& p) { return e2e::darkShare(p, 0, kH - 150, kW, kH - 40) > 0.6; }

// The kept picture is written as its update ends, about when the update's
// log line appears: waited for.
bool keptPictureShows(const std::string& file, const std::function<bool(const tImage&)>& check) {
    if (!testsupport::waitUntil([&] { return tFileInfo::exists(file.c_str()); }, 30000)) return false;
    tImage picture;
    return picture.load(file, "e2e", false) && check(picture);
}

class SlideshowDemo : public e2e::WebSign {};

TEST_F(SlideshowDemo, EachSlideReachesBothPanelsAndTheProgramStopsCleanly) {
    const std::string panels = dir_.dir("panels");
    ASSERT_TRUE(ovra::writeDemoWorkDirectory(work_, OVRA_SOURCE_DIR));

    ASSERT_NO_FATAL_FAILURE(launch({"OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33", "OVRA_SIM_EPDC_OUT=" + panels}));
    ASSERT_TRUE(ovra_->waitForOutput("main: app.inited", kStartMs)) << output();
    EXPECT_TRUE(ovra_->waitForOutput("schd: 'idle' --> 'slideshow_0'", kStartMs)) << output();

    for (const char* slide : ovra::kDemoSlides)
        EXPECT_TRUE(ovra_->waitForOutput(std::string("(reason: display update o.k. (") + slide, kSlideMs))
            << slide << "\n" << output();
    for (const char* panel : {"/panel0.png", "/panel1.png"})
        EXPECT_TRUE(tFileInfo::exists((panels + panel).c_str())) << panel;
    const std::string station = panels + "/" + ovra::kDemoSlides[0];
    const std::string board = panels + "/" + ovra::kDemoSlides[1];
    const std::string page = panels + "/" + ovra::kDemoSlides[2];
    EXPECT_TRUE(keptPictureShows(station + "_panel0.png", blackRightHalf));
    EXPECT_TRUE(keptPictureShows(station + "_panel1.png", blackRightHalf));
    EXPECT_TRUE(keptPictureShows(board + "_panel1.png", [](const tImage& p) { return headerBand(p) && !blackRightHalf(p); }));
    EXPECT_TRUE(keptPictureShows(page + "_panel1.png", [](const tImage& p) { return !headerBand(p) && !blackRightHalf(p); }));

    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
    EXPECT_NE(output().find("prxy: deleted.scheduler"), std::string::npos) << output();
}

} // namespace
