// DAB+ in the running program: a scripted ensemble on the simulated
// receiver board broadcasts a MOT picture, which the rendering script hands
// back and the panels show, and then Journaline alarm titles that put the
// sign into calamity mode, with its warning picture, and out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "demo_workdir.h"
#include "data_group_builder.h"
#include "journaline_builder.h"
#include "json/tJson.h"
#include "kt/tFile.h"
#include "ovra_process.h"
#include "sim_panels.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kShowMs = 60000;
constexpr int kStopMs = 30000;
constexpr unsigned kW = 1280, kH = 960;  // each panel; the display is both, one above the other
// kSid and kCid go into both cfg.xml (through std::to_string) and the ensemble script, so they
// must agree; in decimal they are 53249 and 17, the pair the service-selection log line carries.
constexpr int64_t kSid = 0xD001;
constexpr int64_t kCid = 0x11;

// Builds one block of the simulated ensemble script. An empty waitFor leaves the key out, so only
// the alarm blocks name a file that the test creates later.
tJson block(const dabtest::Bytes& payload, int dscty, const std::string& waitFor = "") {
    tJson b;
    b.set("dscty", dscty);
    b.setBinary("payload", payload.data(), payload.size());
    if (!waitFor.empty()) b.set("waitFor", waitFor.c_str());
    return b;
}

// Wraps one Journaline object in an unsegmented data group of type 0 without user access. Block 1
// carries the title and block 3 the body.
dabtest::Bytes journaline(uint16_t id, const std::string& title, const std::string& body) {
    dabtest::Jml jml;
    jml.block(1, title).block(3, body);
    dabtest::DataGroup group;
    group.segmented = false;
    group.userAccess = false;
    group.type = 0;
    group.field = dabtest::journalineObject(id, 2, jml.bytes);
    return group.build();
}

class DabBroadcast : public ::testing::Test {
protected:
    // The initialiser list calls dir_.dir, so dir_ must be declared before the path strings;
    // members are built in declaration order.
    DabBroadcast()
        : root_(dir_.dir("root")), work_(dir_.dir("work")), panels_(dir_.dir("panels")),
          render_(dir_.dir("render")) {
        dir_.dir("root/tmp");
        EXPECT_TRUE(ovra::writePanelFiles(work_));
        dir_.dir("work/fonts");
        const std::string fonts = "/usr/share/fonts/truetype/dejavu/";
        std::filesystem::copy_file(fonts + "DejaVuSans.ttf", work_ + "/fonts/sans.ttf");
        std::filesystem::copy_file(fonts + "DejaVuSans-Bold.ttf", work_ + "/fonts/sansBold.ttf");

        dir_.dir("work/dab/firmware");
        dir_.file("work/dab/firmware/rom00_patch.016.bin", std::vector<uint8_t>(64, 0x11));
        dir_.file("work/dab/firmware/dab_radio_5_0_5.bin", std::vector<uint8_t>(3000, 0x22));
        dir_.dir("work/Images");
        // The warning template is 1280x1920, the height of both 960-row panels together. Its
        // idWarnMessage text element is what the calamity picture is made from.
        dir_.file("work/Images/ewf_template.svg",
                  std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1280\" height=\"1920\">"
                              "<rect width=\"1280\" height=\"1920\" fill=\"white\"/>"
                              "<text id=\"idWarnMessage\" x=\"40\" y=\"200\" font-size=\"60\">-</text></svg>"));
        // The rendering engine takes the broadcast picture as it is.
        const std::string script = dir_.file("render.sh", "#!/bin/sh\n[ -n \"$1\" ] || exit 0\ncp \"$1\" \"" +
                                                              render_ + "/news.png\"\nprintf "
                                                              "'anzeige.2026.01.01-00:00:00=news.png\\n' > \"" +
                                                              render_ + "/out.txt\"\n");
        // Without owner execute permission the program could not run the rendering script.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The rendering script's directory and outFile point at render_, where the script writes
        // news.png and out.txt. The calamity start and end tags match the titles built in
        // writeScript: "EWF_ALARM Sturm" begins with the start tag and "EWF_ALARM_ENDE" is the end
        // tag.
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                  "  <serverConnection ena=\"false\"/>\n"
                  "  <basic bidMig=\"true\" dabEna=\"true\" calamityModeEna=\"true\"/>\n"
                  "  <operation mode=\"1\"/>\n"
                  "  <dab userEnabled=\"1\" recvMot=\"1\" recvJournaline=\"1\" sid=\"" + std::to_string(kSid) +
                      "\" cid=\"" + std::to_string(kCid) + "\" freq=\"174928\" script=\"" + script +
                      "\" directory=\"" + render_ + "\" outFile=\"out.txt\" interval=\"0\"/>\n"
                  "  <calamityMode userEna=\"1\" refSvgFile=\"ewf_template.svg\" ewfStartTag=\"EWF_ALARM\" "
                  "ewfEndTag=\"EWF_ALARM_ENDE\"/>\n</ovra>\n");
    }

    // The ensemble with one service whose component carries Journaline; a
    // black MOT picture, then the alarm and its end once the test says so.
    std::string writeScript(const std::string& picture) {
        tJson component;
        component.set("cid", kCid);
        component.set("label", "Warnings");
        component.addToArray("userApplications", int64_t(0x44A));
        tJson service;
        service.set("sid", kSid);
        service.set("label", "Info");
        service.addToArray("components", component);
        tJson script;
        script.set("frequency", int64_t(174928));
        script.set("eid", int64_t(0x1001));
        script.set("label", "Ensemble");
        script.addToArray("services", service);
        tBlob png;
        // This is EXPECT, not ASSERT, so a failed load goes on with empty content: the header then
        // announces size 0 and no body group is added.
        EXPECT_TRUE(png.loadFromFile(picture.c_str()));
        const dabtest::Bytes content(png.bytes().begin(), png.bytes().end());
        // Transport id 9 in the header is the id the test later waits for in the log.
        script.addToArray("blocks", block(dabtest::motHeaderGroup(9, "news.png", uint32_t(content.size())), 60));
        // Segments of at most 4000 bytes (the segment size has 13 bits).
        const size_t kSegment = 4000;
        // For 9000 bytes the loop yields parts at 0, 4000 and 8000 of 4000, 4000 and 1000 bytes,
        // numbered 0 to 2. Only the last has end == content.size() and so is flagged final.
        for (size_t at = 0, n = 0; at < content.size(); at += kSegment, ++n) {
            const size_t end = std::min(content.size(), at + kSegment);
            const dabtest::Bytes part(content.begin() + long(at), content.begin() + long(end));
            script.addToArray("blocks", block(dabtest::motBodyGroup(9, uint16_t(n), end == content.size(), part), 60));
        }
        // The two Journaline objects have distinct ids 0x101 and 0x102. They are held back until
        // the files "alarm" and "end" exist in dir_.
        script.addToArray("blocks", block(journaline(0x101, "EWF_ALARM Sturm", "Sturmwarnung"), 5, dir_.name("alarm")));
        script.addToArray("blocks", block(journaline(0x102, "EWF_ALARM_ENDE", ""), 5, dir_.name("end")));
        return dir_.file("dab.json", std::string(script.getJson()));
    }

    // Port 0 lets the web server and the DAB feed pick their own ports. The two simulated panels,
    // on ports 0 and 1, write their pictures into panels_.
    std::vector<std::string> environment(const std::string& script) const {
        return {"OVRA_ROOT=" + root_,
                "OVRA_CFG_WAIT_MS=1000",
                "OVRA_SIM_BOARD=1",
                "OVRA_WEB_PORTS=0",
                "OVRA_DAB_FEED_PORT=0",
                "OVRA_SIM_DAB=" + script,
                "OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33",
                "OVRA_SIM_EPDC_OUT=" + panels_};
    }

    bool waitForPanel(unsigned port, const std::function<bool(const tImage&)>& check) {
        return e2e::waitForPanel(panels_, port, check, kShowMs);
    }

    // Measures only the inner area, leaving a 16-pixel margin on every side. On a 1280x960 panel
    // that is columns 16 to 1264 and rows 16 to 944.
    static double darkShare(const tImage& img) {
        return e2e::darkShare(img, 16, 16, img.width() - 16, img.height() - 16);
    }

    testsupport::TempDir dir_;
    std::string root_, work_, panels_, render_;
};

} // namespace

TEST_F(DabBroadcast, MotPictureIsShownAndAnAlarmTitleRunsCalamityMode) {
    tImage black;
    // The picture is 1280x1920, so each panel gets one 960-row half.
    black.init(kW, 2 * kH, 3);
    black.setColorToArea(0, 0, kW, 2 * kH, 0xFF000000u);
    const std::string picture = dir_.name("black.png");
    ASSERT_TRUE(black.savePng(picture));

    // This out.txt lies in the temporary directory's root, apart from the rendering script's
    // out.txt in render_.
    e2e::OvraProcess ovra({"-path" + work_}, environment(writeScript(picture)), dir_.name("out.txt"));
    ASSERT_TRUE(ovra.started());
    ASSERT_TRUE(ovra.waitForOutput("main: app.inited", kStartMs)) << ovra.output();
    ASSERT_TRUE(ovra.waitForOutput("DAB+: seleceted desired service, start receiving MOT data (53249, 17)", kShowMs))
        << ovra.output();

    // The broadcast picture, through the rendering script, on both panels.
    ASSERT_TRUE(ovra.waitForOutput("DAB+: transport id for file is 9; not handled on this day", kShowMs))
        << ovra.output();
    // More than 99 % dark on both panels shows the script's copy of the black broadcast picture
    // reached each half.
    ASSERT_TRUE(waitForPanel(0, [](const tImage& p) { return darkShare(p) > 0.99; })) << ovra.output();
    ASSERT_TRUE(waitForPanel(1, [](const tImage& p) { return darkShare(p) > 0.99; })) << ovra.output();

    // The alarm: the warning picture replaces it.
    dir_.file("alarm", std::string("go"));
    ASSERT_TRUE(ovra.waitForOutput("cal : enter calamity mode", kShowMs)) << ovra.output();
    // The white template with a single line of text is mostly light, so less than 20 % dark tells
    // the warning picture apart from the black one.
    ASSERT_TRUE(waitForPanel(0, [](const tImage& p) { return darkShare(p) < 0.2; })) << ovra.output();
    EXPECT_TRUE(ovra.waitForOutput("display update o.k. (" + work_ + "/ewf.svg", kShowMs)) << ovra.output();

    dir_.file("end", std::string("go"));
    ASSERT_TRUE(ovra.waitForOutput("cal : leave calamity mode", kShowMs)) << ovra.output();

    // After SIGTERM the program must exit normally with status 0 and log the removal of the DAB
    // part.
    ovra.signal(SIGTERM);
    const int status = ovra.waitForExit(kStopMs);
    ASSERT_TRUE(WIFEXITED(status)) << ovra.output();
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_NE(ovra.output().find("prxy: deleted.dab"), std::string::npos);
}
