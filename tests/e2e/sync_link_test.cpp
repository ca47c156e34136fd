// Two signs on one machine, each the device program on its own simulated
// board and work directory: the source shows a picture and the drain,
// connected to it over loopback, shows the same on its panels.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "kt/tMsgQueue.h"
#include "ovra_process.h"
#include "sim_panels.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_dir.h"

namespace {

// The link's first listen and connect follow 25 s after the start.
constexpr int kLinkMs = 90000;
// Time for a requested picture to reach a panel, or for the source to log its sync attempt.
constexpr int kShowMs = 60000;
constexpr int kStopMs = 30000;
constexpr unsigned kW = 1280, kH = 960;

// One sign: its directories, configuration and panels.
struct Sign {
    // Each sign gets its own root, work, panels and request directories under its name. The queue
    // name carries the process id, so two test runs on one machine do not share a queue.
    Sign(testsupport::TempDir& dir, const std::string& name, const std::string& dispSync)
        : root(dir.dir(name + "/root")),
          work(dir.dir(name + "/work")),
          panels(dir.dir(name + "/panels")),
          requests(dir.dir(name + "/show")),
          queue("/ovra-e2e-sync-" + name + "-" + std::to_string(::getpid())),
          output(dir.name(name + "/out.txt")) {
        // The root's tmp directory is created before the program starts, as for the other
        // simulated signs.
        dir.dir(name + "/root/tmp");
        dir.file(name + "/work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                             "  <serverConnection ena=\"false\"/>\n  " +
                                             dispSync + "\n</ovra>\n");
        EXPECT_TRUE(ovra::writePanelFiles(work));
        // A queue left over from an earlier run with the same name is removed before the program
        // starts; the destructor removes it again.
        tMsgQueue::remove(queue);
    }
    ~Sign() { tMsgQueue::remove(queue); }

    // Each program gets its own root, panel output, queue and request directory, so that two
    // programs can run side by side. Both simulate two 1280x960 panels.
    std::vector<std::string> environment() const {
        return {"OVRA_ROOT=" + root,
                "OVRA_CFG_WAIT_MS=1000",
                "OVRA_SIM_BOARD=1",
                "OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33",
                "OVRA_SIM_EPDC_OUT=" + panels,
                "OVRA_MSG_QUEUE=" + queue,
                "OVRA_TEST_SHOW_DIR=" + requests};
    }

    std::string root, work, panels, requests, queue, output;
};


TEST(SyncLinkE2e, PictureShownByTheSourceAppearsOnTheDrainsPanels) {
    testsupport::TempDir dir;
    const uint16_t port = testsupport::freePort();
    // freePort gives 0 when it finds no port, and the test cannot go on without one.
    ASSERT_NE(0, port);
    const std::string p = std::to_string(port);
    Sign source(dir, "source", "<dispSync role=\"1\" port=\"" + p + "\"/>");
    Sign drain(dir, "drain", "<dispSync role=\"2\" server=\"127.0.0.1\" port=\"" + p + "\"/>");

    // Port 0 (bottom half of the display): white left, black right; port 1
    // (top, turned by half a turn): black on the panel's right as well.
    tImage png;
    // The picture is one panel wide and two panels high, with three channels.
    png.init(kW, 2 * kH, 3);
    png.setWhite();
    // Black area in the top half: x 0 to 639, y 0 to 959.
    png.setColorToArea(0, 0, kW / 2, kH, 0xFF000000u);
    // Black area in the bottom half: x 640 to 1279, y 960 to 1919.
    png.setColorToArea(kW / 2, kH, kW / 2, kH, 0xFF000000u);
    // The picture is saved in the source's work directory, and the request names it only by its
    // file name.
    ASSERT_TRUE(png.savePng(source.work + "/quadrants.png"));

    e2e::OvraProcess sourceProgram({"-path" + source.work}, source.environment(), source.output);
    ASSERT_TRUE(sourceProgram.started());
    // The drain starts only after the source listens, so its first connect finds a listener.
    ASSERT_TRUE(sourceProgram.waitForOutput("sync: on listen", kLinkMs)) << sourceProgram.output();
    e2e::OvraProcess drainProgram({"-path" + drain.work}, drain.environment(), drain.output);
    ASSERT_TRUE(drainProgram.started());
    ASSERT_TRUE(sourceProgram.waitForOutput("sync: on client connect", kLinkMs))
        << sourceProgram.output() << drainProgram.output();

    const std::string request = source.requests + "/1.show";
    // The request file 1.show holds the 13 characters of the picture's name with no terminator. It
    // is written atomically, so the whole request appears at once.
    ASSERT_TRUE(tFile::writeFileAtomic(request.c_str(), "quadrants.png", 13));
    // Sampling stays 16 px away from the edges and from the midline. The right half must be over
    // 99% dark and the left half under 1%.
    auto darkRight = [](const tImage& img) {
        return e2e::darkShare(img, kW / 2 + 16, 16, kW - 16, kH - 16) > 0.99 &&
               e2e::darkShare(img, 16, 16, kW / 2 - 16, kH - 16) < 0.01;
    };
    // The source's own panel is checked first; the sync and the drain's panels are only expected
    // after it.
    ASSERT_TRUE(e2e::waitForPanel(source.panels, 0, darkRight, kShowMs)) << sourceProgram.output();
    EXPECT_TRUE(sourceProgram.waitForOutput("sync: try to sync", kShowMs)) << sourceProgram.output();
    // One check serves both of the drain's panels, because port 1's half-turn also puts its black
    // on the panel's right.
    EXPECT_TRUE(e2e::waitForPanel(drain.panels, 0, darkRight, kShowMs)) << drainProgram.output();
    EXPECT_TRUE(e2e::waitForPanel(drain.panels, 1, darkRight, kShowMs)) << drainProgram.output();
    EXPECT_NE(drainProgram.output().find("prxy: try to show synced image"), std::string::npos)
        << drainProgram.output();

    // The drain is stopped first, then the source; both exits are then waited for.
    drainProgram.signal(SIGTERM);
    sourceProgram.signal(SIGTERM);
    const int drainStatus = drainProgram.waitForExit(kStopMs);
    const int sourceStatus = sourceProgram.waitForExit(kStopMs);
    EXPECT_TRUE(WIFEXITED(drainStatus) && WEXITSTATUS(drainStatus) == 0) << drainProgram.output();
    EXPECT_TRUE(WIFEXITED(sourceStatus) && WEXITSTATUS(sourceStatus) == 0) << sourceProgram.output();
    EXPECT_NE(drainProgram.output().find("sync: thread successful stopped"), std::string::npos);
}

} // namespace
