// The DAB wrapper and calamity mode in a controller on the simulated board:
// a scripted ensemble on the simulated receiver delivers a MOT file to the
// scheduler's rendering script and Journaline titles that start and end
// calamity mode, whose warning is spoken through the recording sound thread.
#include <cstdlib>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "cy_serial.h"
#include "dab/dab_metrics.h"
#include "dab/dab_service.h"
#include "dabsim/receiver_board.h"
#include "data_group_builder.h"
#include "journaline_builder.h"
#include "core/pk_user.h"
#include "core/user_store.h"
#include "json/tJson.h"
#include "kt/tXML.h"
#include "recording_sound.h"

namespace {

using controllertest::ControllerFixture;
using controllertest::RecordingSound;

// In decimal these are 53249 and 17, the numbers in the log line checked after start.
constexpr uint32_t kSid = 0xD001;
constexpr uint16_t kCid = 0x11;

class DabAndCalamity : public ControllerFixture {
protected:
    DabAndCalamity() {
        // The variable is set before the controller starts and is removed only in the destructor,
        // after the proxy is gone.
        setenv("OVRA_DAB_FEED_PORT", "0", 1);
        dabsim::Component news;
        news.cid = kCid;
        news.label = "Warnings";
        news.userApplications.push_back({0x44A, {0x01, 0xAB}});
        dabsim::Service service;
        service.sid = kSid;
        service.label = "Info";
        service.components = {news};
        dabsim::Ensemble ensemble;
        ensemble.frequencyKHz = 174928;
        ensemble.eid = 0x1001;
        ensemble.label = "Ensemble";
        ensemble.services = {service};
        // The ensemble's frequency 174928 is the one written into the DAB config and read back
        // from the metrics.
        chip().addEnsemble(ensemble);

        dir_.dir("work/dab/firmware");
        dir_.file("work/dab/firmware/rom00_patch.016.bin", std::vector<uint8_t>(64, 0x11));
        dir_.file("work/dab/firmware/dab_radio_5_0_5.bin", std::vector<uint8_t>(3000, 0x22));
        dir_.dir("work/Images");
        // The template's text element idWarnMessage is what warningPicture reads back from ewf.svg
        // once calamity mode has filled it.
        dir_.file("work/Images/ewf_template.svg",
                  std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                              "<text id=\"idWarnMessage\" x=\"10\" y=\"50\">-</text></svg>"));
        // script_ keeps the returned path, which goes into the config and is matched against the
        // runner's recorded calls.
        script_ = dir_.file("render.sh", std::string("#!/bin/sh\n"));
        dir_.dir("render");
        // sid and cid are written in decimal through to_string; ewfStartTag and ewfEndTag are the
        // title prefixes that sendJournaline sends.
        dir_.file("work/cfg.xml",
                  "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n  <log sysLog=\"1\"/>\n"
                  "  <basic bidMig=\"true\" audioEna=\"true\" dabEna=\"true\" calamityModeEna=\"true\"/>\n"
                  "  <operation mode=\"1\"/>\n"
                  "  <dab userEnabled=\"1\" recvMot=\"1\" recvJournaline=\"1\" sid=\"" + std::to_string(kSid) +
                      "\" cid=\"" + std::to_string(kCid) + "\" freq=\"174928\" script=\"" + script_ +
                      "\" directory=\"" + dir_.name("render") + "\" outFile=\"out.txt\"/>\n"
                  "  <calamityMode userEna=\"1\" refSvgFile=\"ewf_template.svg\" ewfStartTag=\"EWF_ALARM\" "
                  "ewfEndTag=\"EWF_ALARM_ENDE\"/>\n</ovra>\n");
    }
    ~DabAndCalamity() override {
        // The controller is shut down first, so the variable is still set for as long as the proxy
        // lives.
        proxy_.reset();
        unsetenv("OVRA_DAB_FEED_PORT");
    }

    dabsim::Receiver& chip() { return *receiverBoard_.receiver; }

    // The tests in this file pass 60 for MOT data groups and 5 for Journaline objects.
    void queue(uint8_t dscty, const dabtest::Bytes& payload) {
        dabsim::DataBlock block;
        block.dscty = dscty;
        block.payload = payload;
        chip().queueData(block);
    }
    // The title goes into block 1 and the body into block 3, inside one unsegmented data group
    // without user access.
    void sendJournaline(uint16_t id, const std::string& title, const std::string& body) {
        dabtest::Jml jml;
        jml.block(1, title).block(3, body);
        dabtest::DataGroup group;
        group.segmented = false;
        group.userAccess = false;
        group.type = 0;
        group.field = dabtest::journalineObject(id, 2, jml.bytes);
        queue(5, group.build());
    }
    std::string warningPicture() const {
        tXML svg;
        if (!svg.openFile((work_ + "/ewf.svg").c_str())) return "<none>";
        svg.registerNamespace("ns", "http://www.w3.org/2000/svg");
        // The SVG elements are in the SVG namespace, so the XPath needs the registered prefix to
        // match them.
        return svg.GetXUTF8("//ns:text[@id='idWarnMessage']");
    }
    size_t occurrences(const std::string& line) const {
        const std::string text = logText();
        size_t n = 0;
        // The search resumes one character past each match, so overlapping occurrences are counted
        // as well.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    bool scriptCalledWith(const std::string& argument) {
        for (const std::vector<std::string>& call : runner_->calls())
            if (call.size() == 2 && call[0] == script_ && call[1].find(argument) != std::string::npos) return true;
        return false;
    }

    // The simulated receiver is attached to the fixture's board under the USB ids that cCySerial
    // declares.
    dabsim::ReceiverBoard receiverBoard_ =
        dabsim::attachReceiverBoard(board_, cCySerial::kVendorId, cCySerial::kProductId);
    RecordingSound sound_;
    std::string script_;
};

TEST_F(DabAndCalamity, BroadcastFilesReachTheSchedulerAndAlarmsTheSign) {
    start();
    ASSERT_TRUE(waitFor([] { return pk_proxy::dab_state() == "IDLE"; }));
    // The text is matched as logged, spelling included.
    EXPECT_TRUE(logged("DAB+: seleceted desired service, start receiving MOT data (53249, 17)"));
    EXPECT_TRUE(tFileInfo::exists((work_ + "/dab/dabScan.bin.xml").c_str()));
    dab_metrics_digital metrics;
    ASSERT_TRUE(pk_proxy::dab_getMetrics(&metrics));
    EXPECT_EQ(metrics.frequency, 174928u);
    tDabServiceList services;
    ASSERT_TRUE(pk_proxy::dab_serviceList(&services));
    ASSERT_EQ(services.services.size(), 1u);
    EXPECT_EQ(services.services[0]->cid, kCid);

    // A MOT file goes to the rendering script under its safe base name.
    queue(60, dabtest::motHeaderGroup(9, "slides/news.png", 3));
    queue(60, dabtest::motBodyGroup(9, 0, true, {'p', 'n', 'g'}));
    ASSERT_TRUE(waitForLog("DAB+: transport id for file is 9; not handled on this day"));
    EXPECT_TRUE(waitFor([&] { return scriptCalledWith("slides_news.png"); }));

    // An alarm title starts calamity mode with the body as the warning.
    EXPECT_EQ(proxy_->calamityMode_state(), "idle");
    // The title starts with the start tag, so the log shows the rest " Sturm" with its leading
    // space, and the body becomes the warning text.
    sendJournaline(0x0101, "EWF_ALARM Sturm", "Sturmwarnung fuer Muenchen");
    ASSERT_TRUE(waitFor([&] { return proxy_->calamityMode_state() == "ACTIVE"; }));
    EXPECT_TRUE(waitForLog("cal : received ewf alarm start notification: ' Sturm'"));
    EXPECT_TRUE(waitFor([&] { return warningPicture() == "Sturmwarnung fuer Muenchen"; }));
    EXPECT_TRUE(waitForLog("prxy: event: set light flashing: true"));
    EXPECT_TRUE(waitFor([&] { return sound_.has("prepare Sturmwarnung fuer Muenchen ttsCalMode 1"); }));
    // Spoken after 5 s on the test clock.
    EXPECT_TRUE(waitFor([&] {
        // Each poll moves the test clock on by 1 s, so the 5 s delay passes after about five
        // polls.
        clock_->advanceMs(1000);
        return sound_.has("speak Sturmwarnung fuer Muenchen ttsCalMode");
    }));

    // The end tag comes as a title with an empty body.
    sendJournaline(0x0102, "EWF_ALARM_ENDE", "");
    ASSERT_TRUE(waitFor([&] { return proxy_->calamityMode_state() == "idle"; }));
    EXPECT_TRUE(waitForLog("prxy: event: set light flashing: false"));

    // Deleting the proxy removes the DAB and calamity mode objects; after that the static DAB
    // accessors report an empty state and getMetrics fails.
    proxy_.reset();
    EXPECT_TRUE(logged("prxy: deleted.dab"));
    EXPECT_TRUE(logged("prxy: deleted.calamityMode"));
    EXPECT_EQ(pk_proxy::dab_state(), "");
    EXPECT_FALSE(pk_proxy::dab_getMetrics(&metrics));
    EXPECT_EQ(metrics.snr, 255);
}

TEST_F(DabAndCalamity, TheWebTestStartsCalamityModeAndASelectedServiceIsSaved) {
    start();
    ASSERT_TRUE(waitFor([] { return pk_proxy::dab_state() == "IDLE"; }));
    ASSERT_TRUE(pk_proxy::user_add("web"));
    // A freshly added user still has the default password, and authorizing with it yields the user
    // id that the rights and the ajax call use.
    const int user = pk_proxy::cfg_authorizeUser("web", tUserStore::ADDED_DEFAULT_PASSWORD);
    // The calModeTest action is sent by a user holding the test right.
    ASSERT_TRUE(pk_proxy::user_setRight(user, rightTest, true));
    tJson request, reply;
    ASSERT_TRUE(request.parse(R"({"action":"calModeTest","text":"EWF_ALARM test"})"));
    // Here the whole text, tag included, becomes the warning, as the check on the picture below
    // shows.
    pk_proxy::sHandleAjax(request, reply, user, "", nullptr);
    ASSERT_TRUE(waitFor([&] { return proxy_->calamityMode_state() == "ACTIVE"; }));
    EXPECT_TRUE(waitFor([&] { return warningPicture() == "EWF_ALARM test"; }));

    // Selecting the service also stores its sid in the DAB config read back below.
    ASSERT_TRUE(pk_proxy::dab_selectService(kSid, kCid, 174928));
    tDabConfig dab;
    ASSERT_TRUE(pk_proxy::getDabConfig(&dab));
    EXPECT_EQ(dab.sid, kSid);
    // The service is started afresh.
    EXPECT_TRUE(waitFor([&] { return occurrences("DAB+: seleceted desired service") == 2; }));
}

} // namespace
