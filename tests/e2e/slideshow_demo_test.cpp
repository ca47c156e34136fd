// The demo in the running program: on the demo's work directory the
// scheduler's slideshow shows the PNG, the departure board and the PDF page
// one after the other on both simulated panels, and the program stops
// cleanly.
#include <gtest/gtest.h>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "web_sign.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kSlideMs = 90000;
constexpr int kStopMs = 30000;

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

    ASSERT_NO_FATAL_FAILURE(stopCleanly(kStopMs));
    EXPECT_NE(output().find("prxy: deleted.scheduler"), std::string::npos) << output();
}

} // namespace
