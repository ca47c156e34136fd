// The customer device interface in the running program: the customer
// system puts its realtime image on the display, then stops answering the
// sign's keep-alive requests; the sign gives the link up and its panel
// shows the no-connection fall-back picture, and the images the customer
// system marked "remove on fallback" go.  A customer image puts the
// slideshow back to its start.  An end asked for during the customer
// image's update still reports the update to the customer system.
//
// The keep-alive's deadline runs in real time here: this run takes about
// a minute and a half.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "demo_workdir.h"
#include "fake_customer_system.h"
#include "json/tJson.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "ovra_process.h"
#include "pk_testServer.h"
#include "protocol/pk_messages.h"
#include "read_and_wait.h"
#include "sim_panels.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kConnectMs = 60000;
constexpr int kShowMs = 60000;
// The deadline (90 s) and a loaded machine's margin.
constexpr int kKeepAliveMs = 180000;
constexpr int kStopMs = 30000;
constexpr unsigned kW = 1280, kH = 960;  // each panel; the display is both, one above the other

class PcdiFallback : public ::testing::Test {
protected:
    PcdiFallback() : root_(dir_.dir("root")), work_(dir_.dir("work")), panels_(dir_.dir("panels")) {
        dir_.dir("root/tmp");
        writeConfig("", "");
        // The tiled portrait display: port 1 (turned by half a turn) above port 0.
        EXPECT_TRUE(ovra::writePanelFiles(work_));
    }

    // The customer interface's settings: pcdi adds attributes of its
    // element, settings elements of <ovra>; server is the server link's
    // element (switched off unless given).
    void writeConfig(const std::string& pcdi, const std::string& settings,
                     const std::string& server = "<serverConnection ena=\"false\"/>") {
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  " + server +
                      "\n  <basic bidMig=\"true\" pcdiEna=\"true\"/>\n"
                      "  <pcdi userEnabled=\"true\" server=\"127.0.0.1\" port=\"" +
                      std::to_string(customer_.port()) +
                      "\" realtimeImage=\"info2.png\" ncFbImg=\"fallback.png\" ncFbTime=\"0\" fallbackDelay=\"0\""
                      " showDefaultImageOnStartup=\"false\"" +
                      pcdi + "/>\n" + settings + "</ovra>\n");
    }

    // The customer system's image, sent with its request.
    static std::string sendImage(const std::string& path, const std::string& id) {
        tBlob content;
        EXPECT_TRUE(content.loadFromFile(path.c_str()));
        tJson send;
        send.set("action", "sendImage");
        send.set("type", "request");
        send.set("id", id);
        send.set("name", "info2.png");
        send.set("method", "base64");
        send.setBinary("content", content.getBuf(), content.size());
        return send.getJson(false);
    }

    // The program's start up to the customer link's first keep-alive.
    void connect(e2e::OvraProcess& ovra) {
        ASSERT_TRUE(ovra.started());
        ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();
        ASSERT_TRUE(customer_.waitConnected(kConnectMs)) << ovra.output();
        ASSERT_TRUE(customer_.waitForMessage(R"("action":"keepAlive","type":"request","id":1,)", nullptr, kConnectMs))
            << ovra.output();
    }

    std::vector<std::string> environment() const {
        return {"OVRA_ROOT=" + root_, "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1", "OVRA_WEB_PORTS=0",
                "OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33", "OVRA_SIM_EPDC_OUT=" + panels_};
    }

    // A picture of the whole display whose lower half (panel 0) is black
    // on one side.
    static bool picture(const std::string& path, bool darkLeft) {
        tImage png;
        png.init(kW, 2 * kH, 3);
        png.setWhite();
        png.setColorToArea(darkLeft ? 0 : kW / 2, kH, kW / 2, kH, 0xFF000000u);
        return png.savePng(path);
    }

    bool panelDarkOn(bool left, int ms) {
        return e2e::waitForPanel(panels_, 0, [left](const tImage& p) {
            const double l = e2e::darkShare(p, 16, 16, kW / 2 - 16, kH - 16);
            const double r = e2e::darkShare(p, kW / 2 + 16, 16, kW - 16, kH - 16);
            return left ? l > 0.99 && r < 0.01 : r > 0.99 && l < 0.01;
        }, ms);
    }

    testsupport::TempDir dir_;
    FakeCustomerSystem customer_;
    std::string root_, work_, panels_;
};

TEST_F(PcdiFallback, UnansweredKeepAlivesBringTheFallbackPictureOntoThePanel) {
    ASSERT_TRUE(picture(work_ + "/fallback.png", false));
    // Images of the customer system: one it marked to go on a fallback,
    // one to stay.
    ASSERT_TRUE(picture(work_ + "/offer.png", true));
    ASSERT_TRUE(picture(work_ + "/kept.png", true));
    const std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imageInfo>\n"
                             "  <image name=\"offer.png\" id=\"0\" checksum=\"\" slideshow=\"true\" "
                             "removeOnPcdiFallback=\"true\" removeTtsOnPcdiFallback=\"false\"/>\n"
                             "  <image name=\"kept.png\" id=\"0\" checksum=\"\" slideshow=\"true\" "
                             "removeOnPcdiFallback=\"false\" removeTtsOnPcdiFallback=\"false\"/>\n</imageInfo>\n";
    ASSERT_TRUE(tFile::writeFileAtomic((work_ + "/fileInfo.xml").c_str(), info.data(), info.size()));
    const std::string realtime = dir_.name("realtime.png");
    ASSERT_TRUE(picture(realtime, true));

    e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name("out.txt"));
    ASSERT_NO_FATAL_FAILURE(connect(ovra));

    ASSERT_TRUE(customer_.push(sendImage(realtime, "rt1")));
    ASSERT_TRUE(panelDarkOn(true, kShowMs)) << ovra.output();
    tJson update;
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"imageUpdate")", &update, kShowMs)) << ovra.output();
    EXPECT_EQ(update.getString("id"), "rt1");
    EXPECT_EQ(update.getInt("errorCode"), 0);

    // No answer to the keep-alive: 90 s after the request the link goes.
    ASSERT_TRUE(ovra.waitForOutput("pcdi: state: 'idle' -> 'close' (keepAlive to occured, close sckt)", kKeepAliveMs))
        << ovra.output();
    ASSERT_TRUE(panelDarkOn(false, kShowMs)) << ovra.output();
    const std::string output = ovra.output();
    EXPECT_NE(output.find("pcdi: fallback activated"), std::string::npos);
    EXPECT_NE(output.find("pcdi: do not fallback to other image this time"), std::string::npos) << output;
    EXPECT_FALSE(tFileInfo::exists((work_ + "/info2.png").c_str()));
    // The image marked for the fallback is gone from the work directory
    // and its records; the other stays.
    EXPECT_TRUE(ovra.waitForOutput("prxy: remove file '" + work_ + "/offer.png' (src: fLst, pcdi fallback)", kShowMs))
        << ovra.output();
    EXPECT_FALSE(tFileInfo::exists((work_ + "/offer.png").c_str()));
    EXPECT_TRUE(tFileInfo::exists((work_ + "/kept.png").c_str()));

    ovra.signal(SIGTERM);
    EXPECT_NE(ovra.waitForExit(kStopMs), -1) << ovra.output();
}


// A customer image starts the slideshow's position again: the scheduler's
// next slide counts from the first image, not from where it stood.  The
// slideshow's three images change every 20 s; the customer image comes
// while b.png is shown.
TEST_F(PcdiFallback, ACustomerImageStartsTheSlideshowOver) {
    // The customer's realtime image goes before the slideshow's.
    writeConfig(" realtimeStrikesPassengerInput=\"true\"", "  <operation mode=\"2\" slideshowInterval_sec=\"20\"/>\n");
    std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imageInfo>\n";
    for (const char* slide : {"a.png", "b.png", "c.png"}) {
        ASSERT_TRUE(picture(work_ + "/" + slide, slide[0] != 'b'));
        info += std::string("  <image name=\"") + slide +
                "\" id=\"0\" checksum=\"\" slideshow=\"true\" removeOnPcdiFallback=\"false\" "
                "removeTtsOnPcdiFallback=\"false\"/>\n";
    }
    info += "</imageInfo>\n";
    ASSERT_TRUE(tFile::writeFileAtomic((work_ + "/fileInfo.xml").c_str(), info.data(), info.size()));
    const std::string realtime = dir_.name("realtime.png");
    ASSERT_TRUE(picture(realtime, true));

    e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name("out.txt"));
    ASSERT_NO_FATAL_FAILURE(connect(ovra));
    // The slideshow begins after the first image: at b.png, index 1.
    ASSERT_TRUE(ovra.waitForOutput("prxy: show image by index: idx = 1, image: b.png", kShowMs)) << ovra.output();
    ASSERT_TRUE(ovra.waitForOutput("display update o.k. (b.png)", kShowMs)) << ovra.output();
    const size_t pushed = ovra.output().size();
    ASSERT_TRUE(customer_.push(sendImage(realtime, "rt1")));
    ASSERT_TRUE(customer_.waitForMessage(R"("action":"imageUpdate")", nullptr, kShowMs)) << ovra.output();

    // The next slide after the customer image: counted from where its
    // update begins, since the position starts over there.  (On a slow
    // machine the slideshow's own 20-s step may come between the push and
    // that point, still counting from b.png.)
    size_t shown = std::string::npos;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            shown = ovra.output().find("plat: added update task (disp/frm: 0, clr: 0, file info2.png", pushed);
            return shown != std::string::npos;
        },
        kShowMs))
        << ovra.output();
    std::string next;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            const std::string out = ovra.output();
            const size_t at = out.find("schd: 'slideshow_", shown);
            if (at == std::string::npos) return false;
            next = out.substr(at, out.find('\n', at) - at);
            return true;
        },
        kShowMs))
        << ovra.output();
    EXPECT_EQ(next.find("schd: 'slideshow_0' --> 'slideshow_0'"), 0u) << next;

    ovra.signal(SIGTERM);
    EXPECT_NE(ovra.waitForExit(kStopMs), -1) << ovra.output();
}

// An end asked for while the customer's image goes onto the panel waits
// for the update, and the customer system still gets its report: the
// image shown without error, under the id of its request, before the
// program begins to switch off.  The end comes from SIGTERM or from the
// server's "restartSystem" task in mode "soft"; each case is a new start
// and a new connection of the customer link.
TEST_F(PcdiFallback, SoftExitStillReportsTheCustomersImage) {
    const std::string realtime = dir_.name("realtime.png");
    ASSERT_TRUE(picture(realtime, true));
    // The first message containing part among those from index from on.
    const auto waitForNew = [&](const std::string& part, size_t from, tJson* out) {
        return testsupport::waitUntil(
            [&] {
                const std::vector<tJson> messages = customer_.messages();
                for (size_t i = from; i < messages.size(); ++i)
                    if (messages[i].getJson(false).find(part) != std::string::npos) {
                        if (out) *out = messages[i];
                        return true;
                    }
                return false;
            },
            kShowMs);
    };
    for (const bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "server restartSystem soft" : "SIGTERM");
        pk_testServer server;
        ASSERT_TRUE(server.start(0));
        if (fromServer)
            writeConfig("", "",
                        "<serverConnection server=\"127.0.0.1\" port=\"" + std::to_string(server.port()) + "\"/>");
        const std::string id = fromServer ? "rt2" : "rt1";
        const int connections = customer_.connections();
        const size_t seen = customer_.messages().size();
        e2e::OvraProcess ovra({"-path" + work_}, environment(), dir_.name(fromServer ? "out2.txt" : "out1.txt"));
        ASSERT_TRUE(ovra.started());
        ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();
        ASSERT_TRUE(testsupport::waitUntil([&] { return customer_.connections() > connections; }, kConnectMs))
            << ovra.output();
        ASSERT_TRUE(waitForNew(R"("action":"keepAlive","type":"request","id":1,)", seen, nullptr)) << ovra.output();
        if (fromServer) {
            ASSERT_TRUE(server.waitForDevice(kConnectMs)) << ovra.output();
        }

        ASSERT_TRUE(customer_.push(sendImage(realtime, id)));
        ASSERT_TRUE(ovra.waitForOutput("-> 'show image'", kShowMs)) << ovra.output();
        if (fromServer) {
            pk_messageGenericReq task(4);
            task.set("json", R"({"action":"restartSystem","mode":"soft"})");
            tBlob reply;
            ASSERT_TRUE(server.request(task, pk_protocol::kAddressBroadcast, 30, reply)) << ovra.output();
        } else {
            ovra.signal(SIGTERM);
        }
        const int status = ovra.waitForExit(kStopMs + kShowMs);
        ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
        EXPECT_EQ(0, WEXITSTATUS(status));
        const std::string out = ovra.output();
        std::string order;
        if (e2e::softExitOutwaitedTheUpdate(out, &order)) {
            EXPECT_EQ(order, "") << out;
            server.stop();
            continue;
        }

        tJson update;
        ASSERT_TRUE(waitForNew(R"("action":"imageUpdate")", seen, &update)) << ovra.output();
        EXPECT_EQ(update.getString("id"), id);
        EXPECT_EQ(update.getString("name"), "info2.png");
        EXPECT_EQ(update.getInt("errorCode"), 0);
        EXPECT_EQ(e2e::outOfOrder(ovra.output(), {"prxy: shutdown requested, update in progress, exit later",
                                                  "send notification on image update (ec: 0, img: info2.png) o.k.",
                                                  "prxy: begin soft off"}),
                  "")
            << ovra.output();
        server.stop();
    }
}

} // namespace
