// The whole display road in the running program: pictures of three kinds
// dropped into the work directory are rendered by the frame buffer cache,
// shown through the display road by the refresh engine and read back from
// the two simulated panels of the board.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "kt/tMsgQueue.h"
#include "ovra_process.h"
#include "pk_testServer.h"
#include "sim_panels.h"
#include "protocol/pk_messages.h"
#include "read_and_wait.h"
#include "json/tJson.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

using e2e::darkShare;

constexpr int kStartMs = 30000;
constexpr int kShowMs = 60000;
constexpr int kStopMs = 30000;
constexpr unsigned kW = 1280, kH = 960;  // each panel; the display is both, one above the other

class DisplayUpdate : public ::testing::Test {
protected:
    DisplayUpdate()
        : root_(dir_.dir("root")), work_(dir_.dir("work")), panels_(dir_.dir("panels")), requests_(dir_.dir("show")) {
        dir_.dir("root/tmp");
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  <serverConnection ena=\"false\"/>\n</ovra>\n");
        EXPECT_TRUE(ovra::writePanelFiles(work_));
        dir_.dir("work/fonts");
        const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
        std::filesystem::copy_file(fonts + "DejaVuSans.ttf", work_ + "/fonts/sans.ttf");
        std::filesystem::copy_file(fonts + "DejaVuSans-Bold.ttf", work_ + "/fonts/sansBold.ttf");
    }

    std::vector<std::string> environment() const {
        return {"OVRA_ROOT=" + root_,
                "OVRA_CFG_WAIT_MS=1000",
                "OVRA_SIM_BOARD=1",
                "OVRA_WEB_PORTS=0",
                "OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33",
                "OVRA_SIM_EPDC_OUT=" + panels_,
                "OVRA_TEST_SHOW_DIR=" + requests_};
    }

    void show(const std::string& file, int n) {
        const std::string request = requests_ + "/" + std::to_string(n) + ".show";
        ASSERT_TRUE(tFile::writeFileAtomic(request.c_str(), file.data(), file.size()));
    }

    // What the panel on port shows, once check accepts it; false after the limit.
    bool waitForPanel(unsigned port, const std::function<bool(const tImage&)>& check, tImage* out) {
        return e2e::waitForPanel(panels_, port, check, kShowMs, out);
    }

    testsupport::TempDir dir_;
    std::string root_, work_, panels_, requests_;
};

TEST_F(DisplayUpdate, PngLayoutAndPdfReachBothPanelsAndTheProgramStopsCleanly) {
    // Top half of the display (port 1): black left, white right.  Bottom
    // half (port 0): white left, black right.
    tImage png;
    png.init(kW, 2 * kH, 3);
    png.setWhite();
    png.setColorToArea(0, 0, kW / 2, kH, 0xFF000000u);
    png.setColorToArea(kW / 2, kH, kW / 2, kH, 0xFF000000u);
    ASSERT_TRUE(png.savePng(work_ + "/quadrants.png"));
    const std::string data = std::string(OVRA_SOURCE_DIR) + "/content/layout/tests/data/";
    std::filesystem::copy_file(data + "board_layout.xml", work_ + "/board.xrt");
    std::filesystem::copy_file(data + "board_data.xml", work_ + "/board_data.xml");
    std::filesystem::copy_file(std::string(OVRA_SOURCE_DIR) + "/content/pdf/tests/data/shapes.pdf",
                               work_ + "/shapes.pdf");

    e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name("out.txt"));
    ASSERT_TRUE(ovra.started());
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();

    // The PNG: port 0 shows its half as it is, port 1 turned by half a
    // turn, so its black half lies on the panel's right.
    show("quadrants.png", 1);
    auto halves = [](bool darkLeft) {
        return [darkLeft](const tImage& p) {
            const double left = darkShare(p, 16, 16, kW / 2 - 16, kH - 16);
            const double right = darkShare(p, kW / 2 + 16, 16, kW - 16, kH - 16);
            return darkLeft ? left > 0.99 && right < 0.01 : right > 0.99 && left < 0.01;
        };
    };
    ASSERT_TRUE(waitForPanel(0, halves(false), nullptr)) << ovra.output();
    ASSERT_TRUE(waitForPanel(1, halves(false), nullptr)) << ovra.output();

    // The departure board: its black header band is the display's top,
    // the bottom rows of the turned panel 1; departures fill the rest.
    show("board.xrt", 2);
    tImage top, bottom;
    auto headerAtBottom = [](const tImage& p) { return darkShare(p, 0, kH - 150, kW, kH - 40) > 0.6; };
    ASSERT_TRUE(waitForPanel(1, headerAtBottom, &top)) << ovra.output();
    const double departures = darkShare(top, 0, 0, kW, kH - 200);
    EXPECT_GT(departures, 0.02);
    EXPECT_LT(departures, 0.6);

    // The PDF page replaces the board on both panels.
    show("shapes.pdf", 3);
    auto notBoard = [](const tImage& p) { return darkShare(p, 0, kH - 150, kW, kH - 40) < 0.5; };
    ASSERT_TRUE(waitForPanel(1, notBoard, &top)) << ovra.output();
    ASSERT_TRUE(waitForPanel(0, [](const tImage&) { return true; }, &bottom));
    // The engine reports an update once its run has ended, which may be
    // after the panel's picture was written.
    for (const char* file : {"quadrants.png", "board.xrt", "shapes.pdf"})
        EXPECT_TRUE(ovra.waitForOutput(std::string("plat: 'show image' -> 'idle' (reason: display update o.k. (") + file,
                                       kShowMs))
            << file << "\n" << ovra.output();

    ovra.signal(SIGTERM);
    const int status = ovra.waitForExit(kStopMs);
    ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_NE(ovra.output().find("prxy: deleted.platform"), std::string::npos);
}

TEST_F(DisplayUpdate, ConsoleMessageOfTheQueueIsWrittenOntoThePanels) {
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                               work_ + "/fonts/courbd.ttf");
    const std::string queue = "/ovra-e2e-console-" + std::to_string(::getpid());
    tMsgQueue::remove(queue);
    std::vector<std::string> env = environment();
    env.push_back("OVRA_MSG_QUEUE=" + queue);
    e2e::OvraProcess ovra({"-path" + work_}, env, dir_.name("out.txt"));
    ASSERT_TRUE(ovra.started());
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();

    ASSERT_TRUE(tMsgQueue::send(queue, "console:Linie 5 faellt heute aus"));
    // The canvas's top rows hold the text: the display's top is the bottom
    // of the turned panel 1; the rest stays white.
    auto text = [](const tImage& p) {
        const double share = darkShare(p, 0, 0, kW, kH);
        return share > 0.0005 && share < 0.1;
    };
    ASSERT_TRUE(waitForPanel(1, text, nullptr)) << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("display update o.k. (" + work_ + "/test_console.png", kShowMs)) << ovra.output();

    ovra.signal(SIGTERM);
    ovra.waitForExit(kStopMs);
    tMsgQueue::remove(queue);
}

// The central server's road: an image sent on the protocol link is stored,
// a "showFile" task shows it, and the panels read back black.
TEST_F(DisplayUpdate, ImageOfTheServerIsShownOnThePanels) {
    pk_testServer server;
    ASSERT_TRUE(server.start(0));
    const std::string cfg = "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                            "  <serverConnection server=\"127.0.0.1\" port=\"" + std::to_string(server.port()) +
                            "\"/>\n</ovra>\n";
    dir_.file("work/cfg.xml", cfg);
    tImage black;
    black.init(kW, 2 * kH, 3);
    black.setColorToArea(0, 0, kW, 2 * kH, 0xFF000000u);
    const std::string pngPath = dir_.name("black.png");
    ASSERT_TRUE(black.savePng(pngPath));
    tBlob png;
    ASSERT_TRUE(png.loadFromFile(pngPath.c_str()));

    e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name("out.txt"));
    ASSERT_TRUE(ovra.started());
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();
    ASSERT_TRUE(server.waitForDevice(kStartMs)) << ovra.output();

    pk_messageImage image(4);
    ASSERT_TRUE(image.addFile(42, "black", "image/png", png));
    tBlob reply;
    ASSERT_TRUE(server.request(image, pk_protocol::kAddressBroadcast, 30, reply)) << ovra.output();
    EXPECT_TRUE(tFileInfo::exists((work_ + "/image_id42.png").c_str())) << ovra.output();

    pk_messageGenericReq task(4);
    task.set("json", R"({"action":"handleTask","task":"showFile","filename":"image_id42.png","frm":0,"id":1})");
    ASSERT_TRUE(server.request(task, pk_protocol::kAddressBroadcast, 30, reply)) << ovra.output();
    std::unique_ptr<pk_message> answer(pk_message::getMessage(&reply));
    ASSERT_TRUE(answer);
    tJson result;
    ASSERT_TRUE(result.parse(static_cast<pk_messageGenericRsp*>(answer.get())->getPayload()));
    EXPECT_TRUE(result.getBool("result")) << ovra.output();

    auto allBlack = [](const tImage& p) { return darkShare(p, 16, 16, kW - 16, kH - 16) > 0.99; };
    ASSERT_TRUE(waitForPanel(0, allBlack, nullptr)) << ovra.output();
    ASSERT_TRUE(waitForPanel(1, allBlack, nullptr)) << ovra.output();

    ovra.signal(SIGTERM);
    EXPECT_NE(ovra.waitForExit(kStopMs), -1);
    server.stop();
}

// An end asked for while a panel update runs waits for the update: the
// soft exit is put off until the engine is idle, and the update's finished
// event still counts in the statistics.  The end comes from SIGTERM or from
// the server's "restartSystem" task in mode "soft".
TEST_F(DisplayUpdate, SoftExitWaitsForTheRunningUpdate) {
    const bool fromServerCases[] = {false, true};
    for (const bool fromServer : fromServerCases) {
        SCOPED_TRACE(fromServer ? "server restartSystem soft" : "SIGTERM");
        pk_testServer server;
        ASSERT_TRUE(server.start(0));
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <serverConnection server=\"127.0.0.1\" port=\"" +
                                      std::to_string(server.port()) + "\"" + (fromServer ? "" : " ena=\"false\"") +
                                      "/>\n</ovra>\n");
        std::remove((work_ + "/statistics.stat").c_str());
        tImage png;
        png.init(kW, 2 * kH, 3);
        png.setWhite();
        png.setColorToArea(0, 0, kW / 2, 2 * kH, 0xFF000000u);
        ASSERT_TRUE(png.savePng(work_ + "/half.png"));

        e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name(fromServer ? "out2.txt" : "out1.txt"));
        ASSERT_TRUE(ovra.started());
        ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();
        if (fromServer) {
            ASSERT_TRUE(server.waitForDevice(kStartMs)) << ovra.output();
        }

        show("half.png", fromServer ? 2 : 1);
        ASSERT_TRUE(ovra.waitForOutput("-> 'show image'", kShowMs)) << ovra.output();
        if (fromServer) {
            pk_messageGenericReq task(4);
            task.set("json", R"({"action":"restartSystem","mode":"soft"})");
            tBlob reply;
            ASSERT_TRUE(server.request(task, pk_protocol::kAddressBroadcast, 30, reply)) << ovra.output();
        } else {
            ovra.signal(SIGTERM);
        }
        const int status = ovra.waitForExit(kShowMs);
        ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
        EXPECT_EQ(0, WEXITSTATUS(status));
        const std::string out = ovra.output();
        std::string order;
        if (e2e::softExitOutwaitedTheUpdate(out, &order)) {
            EXPECT_EQ(order, "") << out;
            server.stop();
            continue;
        }
        EXPECT_EQ(e2e::outOfOrder(out, {"prxy: shutdown requested, update in progress, exit later",
                                        "(reason: display update o.k. (half.png))", "prxy: begin soft off"}),
                  "")
            << out;
        tString stats;
        ASSERT_TRUE(stats.loadFromFile((work_ + "/statistics.stat").c_str(), 65536));
        EXPECT_TRUE(stats.contains("updateCounter=1\n") || stats.contains("updateCounter=1\r")) << stats.c_str();
        EXPECT_TRUE(stats.contains("currentImage_name_0=half.png")) << stats.c_str();
        server.stop();
    }
}

} // namespace
