// The demo in the running program: on the demo's work directory the
// scheduler's slideshow shows the PNG, the departure board and the PDF page
// one after the other on both simulated panels, and the program stops
// cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "ovra_process.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kSlideMs = 90000;
constexpr int kStopMs = 30000;

TEST(SlideshowDemo, EachSlideReachesBothPanelsAndTheProgramStopsCleanly) {
    testsupport::TempDir dir;
    const std::string work = dir.dir("work"), panels = dir.dir("panels"), root = dir.dir("root");
    dir.dir("root/tmp");
    ASSERT_TRUE(ovra::writeDemoWorkDirectory(work, OVRA_SOURCE_DIR));

    e2e::OvraProcess ovra({"-path" + work},
                          {"OVRA_ROOT=" + root, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                           "OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33", "OVRA_SIM_EPDC_OUT=" + panels},
                          dir.name("out.txt"));
    ASSERT_TRUE(ovra.started());
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("schd: 'idle' --> 'slideshow_0'", kStartMs)) << ovra.output();

    for (const char* slide : ovra::kDemoSlides)
        EXPECT_TRUE(ovra.waitForOutput(std::string("(reason: display update o.k. (") + slide, kSlideMs))
            << slide << "\n" << ovra.output();
    for (const char* panel : {"/panel0.png", "/panel1.png"})
        EXPECT_TRUE(tFileInfo::exists((panels + panel).c_str())) << panel;

    ovra.signal(SIGTERM);
    const int status = ovra.waitForExit(kStopMs);
    ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_NE(ovra.output().find("prxy: deleted.scheduler"), std::string::npos) << ovra.output();
}

} // namespace
