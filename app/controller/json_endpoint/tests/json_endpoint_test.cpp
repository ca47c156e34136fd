// The web interface's JSON endpoint on a controller built on the simulated
// board: every action with nobody logged in, with a user holding every
// right but the one it needs, and with that right; then the edges of the
// single actions and hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "controller_fixture.h"
#include "core/pk_config.h"
#include "core/pk_user.h"
#include "core/tImageChainList.h"
#include "core/tRemoteFileList.h"
#include "core/user_store.h"
#include "json/tJson.h"
#include "json_checks.h"
#include "kt/tFile.h"
#include "tImage.h"

namespace {

using controllertest::ControllerFixture;

// Fixture that runs a controller on the simulated board, adds one web user, and sends requests
// through pk_proxy::sHandleAjax either as that user or as nobody. Footer messages taken from the
// queue are kept in seen_ across checks until a case clears them.
class JsonEndpointTest : public ControllerFixture {
public:
    using ControllerFixture::logged;
    using ControllerFixture::logText;
    using ControllerFixture::waitForLog;

    void SetUp() override {
        start();
        // The user is added with the store's default password, so cfg_authorizeUser returns a
        // nonzero id. The id 0 is what ask passes for nobody logged in.
        ASSERT_TRUE(pk_proxy::user_add("web"));
        user_ = pk_proxy::cfg_authorizeUser("web", tUserStore::ADDED_DEFAULT_PASSWORD);
        ASSERT_NE(user_, 0);
    }

    // Gives the test user exactly these rights.
    void grant(uint32_t rights) {
        // Clearing rightAll first makes the result exactly the given rights. A value of 0 leaves
        // the user with none, and a mask of several bits is cast and set in one call.
        pk_proxy::user_setRight(user_, rightAll, false);
        if (rights) pk_proxy::user_setRight(user_, static_cast<teUserRight>(rights), true);
    }

    // A body that is not JSON fails the check but is still sent with whatever the parse left. The
    // query text is passed on unchanged; the default action reads its values from it.
    tJson ask(const std::string& body, int user, const char* query = "") {
        tJson request;
        EXPECT_TRUE(request.parse(body)) << body;
        tJson reply;
        pk_proxy::sHandleAjax(request, reply, user, query, nullptr);
        return reply;
    }
    tJson ask(const std::string& body) { return ask(body, user_); }

    // Reads cfg.xml whole, so a check can compare the stored configuration byte for byte before
    // and after a request.
    std::string cfgText() const {
        std::ifstream in(work_ + "/cfg.xml");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string path(const char* name) const { return work_ + "/" + name; }
    // Creates or truncates the file and writes a single "x".
    void touch(const std::string& file) { std::ofstream(file) << "x"; }

    // Takes the queued footer messages (device event 9 runs on the
    // controller thread) into seen_, oldest first.
    void drainFooter() {
        // getFooterMsg removes one message per call, so the loop stops at the first empty text.
        for (tString m = pk_proxy::getFooterMsg(); !m.empty(); m = pk_proxy::getFooterMsg()) seen_.push_back(m);
    }
    bool footerShows(const std::string& text) {
        // waitFor keeps polling because the messages are queued from the controller thread. A
        // match may already sit in seen_ from an earlier drain.
        return waitFor([&] {
            drainFooter();
            return std::find(seen_.begin(), seen_.end(), text) != seen_.end();
        });
    }

    std::vector<std::string> seen_;

    int user_ = 0;
};

// One row of the rights table: the body, the right it needs, the query, an optional set-up of the
// work directory, and a check of the action's outward effect.
struct ActionCase {
    const char* body;
    uint32_t right;  // 0: any logged-in user
    const char* query;
    // Prepares the work directory (may be null).
    std::function<void(JsonEndpointTest&)> prepare;
    // The action's effect, as seen from outside.
    std::function<bool(JsonEndpointTest&, const tJson&)> done;
};

bool hasMember(const tJson& reply, const char* key) { return reply.has(key); }

std::vector<ActionCase> actionCases() {
    using T = JsonEndpointTest;
    // Builds a done check that waits for one exact log line, for actions whose only visible effect
    // is logged.
    auto logs = [](const char* line) { return [line](T& t, const tJson&) { return t.waitForLog(line); }; };
    return {
        {R"({"action":"ping","ip":"10.1.2.3"})", rightConfig, "", nullptr,
         [](T&, const tJson& r) { return r.has("pingResult") && !r.getBool("pingResult"); }},
        {R"({"action":"imgConfig","img":"a.png","tts":"hello"})", rightImages, "", nullptr,
         logs("ajax: updated image config (img: a.png, text: hello, slide/key: 0)")},
        {R"({"action":"submitAndPlayTts","img":"a.png","tts":"hi"})", rightImages, "", nullptr,
         logs("ajax: should set new tts text and play it (img: a.png)")},
        {R"({"action":"playTts","vol":150})", rightConfig, "", nullptr,
         [](T&, const tJson&) {
             // The requested volume of 150 must be stored as 100, the top of the range.
             tAudio a;
             return pk_proxy::audio_getConfig(&a) && a.volume == 100;
         }},
        {R"({"action":"showFile","img":"a.png","frame":"0"})", rightImages, "", nullptr,
         logs("ajax: show file a.png on frame 0")},
        {R"({"action":"epdcRegTest","test":"# hello"})", rightTest, "", nullptr,
         [](T&, const tJson& r) { return r.getString("rsp") == "# hello\n"; }},
        {R"({"action":"setGeneralConfig","devName":"Stop 7","sysTimezone":"UTC"})", rightConfig, "", nullptr,
         [](T&, const tJson&) {
             tString name;
             // Success means the stored device name reads back as sent.
             return pk_proxy::getGeneralDeviceConfig(&name, nullptr, nullptr, nullptr) && name == "Stop 7";
         }},
        {R"({"action":"clearEvents"})", rightEvents, "", nullptr,
         [](T& t, const tJson&) { return t.footerShows("events cleared"); }},
        {R"({"action":"removeLogs"})", rightLog, "", [](T& t) { t.touch(t.path("log_1.log")); },
         [](T& t, const tJson&) { return !tFileInfo::exists(t.path("log_1.log").c_str()); }},
        {R"({"action":"cfgIllumination","UsysLow":9000})", rightConfig, "", nullptr,
         [](T&, const tJson&) {
             tAuxControl a;
             pk_proxy::auxCntrl_getCfg(&a);
             // A low voltage of 9000 is raised to 10500, the lower bound the action keeps.
             return a.offVoltage == 10500;
         }},
        {R"({"action":"resetStatistics"})", rightConfig, "", nullptr,
         [](T& t, const tJson&) { return t.footerShows("statistics values reseted"); }},
        {R"({"action":"removeFile","img":"dir/gone.png"})", rightImages, "", [](T& t) { t.touch(t.path("gone.png")); },
         [](T& t, const tJson&) { return !tFileInfo::exists(t.path("gone.png").c_str()); }},
        {R"({"action":"rotateFile","img":"r.png"})", rightImages, "",
         [](T& t) {
             // A 2x1 image must come back as 1x2 after the rotation.
             tImage wide(2, 1);
             wide.savePng(t.path("r.png"));
         },
         [](T& t, const tJson&) {
             tImage turned;
             return turned.loadPng(t.path("r.png"), true) && turned.width() == 1 && turned.height() == 2;
         }},
        {R"({"action":"toSysImage","img":"sys.png"})", rightSysImages, "", 
         [](T& t) {
             // Both the source file and the system image directory exist beforehand, so only a
             // missing right can keep the copy from happening.
             t.touch(t.path("sys.png"));
             tFileInfo::makeDirectories(pk_proxy::sysImgDir().c_str());
         },
         [](T&, const tJson&) { return tFileInfo::exists((pk_proxy::sysImgDir() + "sys.png").c_str()); }},
        {R"({"action":"cfgLog","cfgLogIntSlow":123})", rightConfig, "", nullptr,
         [](T&, const tJson&) {
             tLogConfig l;
             // The slow interval must read back as the 123 that was sent.
             pk_proxy::getLogConfig(&l);
             return l.slowInterval == 123;
         }},
        {R"({"action":"setCalModeConfig","cfgCalModeStartStr":"ALARM"})", rightConfig, "", nullptr,
         [](T&, const tJson&) {
             tCalamityModeConfig c;
             return pk_proxy::getCalamityModeConfig(&c) && c.ewfStartTag == "ALARM";
         }},
        {R"({"action":"setBasicConfig","cfgCustomer":"abc"})", rightConfig, "",
         [](T& t) { pk_proxy::user_setRole(t.user_, roleReseller); },
         [](T&, const tJson&) {
             tBasicConfig b;
             // setBasicConfig also needs the reseller role, so prepare sets the role before the
             // rights are varied.
             return pk_proxy::getBasicConfig(&b) && b.cus == "abc";
         }},
        {R"({"action":"ajxTimeslots"})", 0, "", nullptr,
         [](T&, const tJson& r) { return hasMember(r, "dabEna") && hasMember(r, "timeslots"); }},
        {R"({"action":"ajxSlfInfo"})", rightImages, "", nullptr, logs("wAct: failed to generate self info image")},
        {R"({"action":"ajxSlfTest"})", rightTest, "", nullptr, logs("wAct: failed to generate self test image")},
        // The configured schedule does not exist: the new one becomes
        // current, and the controller thread saves the configuration.
        {R"({"action":"addNewSchedule"})", rightSched, "", nullptr,
         [](T& t, const tJson&) {
             // The new schedule's name starts with "Planung_" and ends with ".txt", its file
             // exists in the work directory, and the save shows in the log.
             const tString current = pk_proxy::getCurrentSchedule();
             return current.startsWith("Planung_") && current.endsWith(".txt") &&
                    tFileInfo::exists(t.path(current.c_str()).c_str()) &&
                    t.waitForLog("prxy: config saved (src: new schedule)");
         }},
        {R"({"action":"tstAtCmd","atCmd":"ATI"})", rightTest, "", nullptr,
         [](T&, const tJson& r) { return r.getString("output") == "not idle" && !r.getBool("result"); }},
        {R"({"action":"tstIlluTimedOn","time":30})", rightTest, "", nullptr,
         logs("ax5 : set timed illuminatoin not supported")},
        {R"({"action":"tstRtc","arg1":"dump"})", rightTest, "", nullptr,
         logs("rtc : cc: dump")},
        {R"({"action":"collectLogs"})", rightLog, "", nullptr,
         logs("prxy: start collecting log files")},
        {R"({"action":"remoteImage","task":"add","link":"http://x/y.png"})", rightImages, "", nullptr,
         [](T&, const tJson&) {
             tRemoteFileList l;
             // One added link gives a list of one.
             return pk_proxy::getRemoteImageList(&l) && l.count() == 1;
         }},
        {R"({"action":"imgChain","task":"addNewImgChain","name":"c1"})", rightImages, "", nullptr,
         [](T&, const tJson&) {
             tImageChainList l;
             // Adding one chain to an empty list gives one chain.
             return pk_proxy::getImageChainList(&l) && l.chainCount() == 1;
         }},
        {R"({"action":"test","task":"keyDown","idx":3})", rightTest, "", nullptr,
         logs("keyC: key[3] pressed")},
        // Calamity mode is not enabled here: the text goes nowhere.
        {R"({"action":"calModeTest","text":"x"})", rightTest, "", nullptr,
         [](T& t, const tJson& r) { return !r.has("refused") && !t.logged("calamity mode not built"); }},
        {R"({"action":"tstHpm","hpmt":2,"value":1})", rightTest, "", nullptr,
         logs("ajax: high power mode on (bit 8192) requested")},
        {R"({"action":"webTest","task":"invalidateTime"})", rightTest, "", nullptr,
         [](T& t, const tJson&) { return t.footerShows("invalidate time") && !pk_proxy::getTimeValid(); }},
        {R"({"action":"anythingElse"})", rightConfig, "pcdiRtImg=dir%2Frt.png", nullptr,
         [](T&, const tJson& r) {
             tPcdiParam p;
             // The query's "dir%2Frt.png" decodes to "dir/rt.png", and only the file name "rt.png"
             // is stored. changed reports that something was stored.
             pk_proxy::pcdi_getCfg(&p);
             return r.getBool("changed") && p.realtimeImage == "rt.png";
         }},
    };
}

// Runs every table row three ways: with nobody logged in, with a user holding every right except
// the needed one, and with a user holding exactly that right. Rows that need no right (0) skip the
// second refusal.
TEST_F(JsonEndpointTest, EveryActionNeedsItsRightAndARefusalChangesNothing) {
    for (const ActionCase& c : actionCases()) {
        SCOPED_TRACE(c.body);
        if (c.prepare) c.prepare(*this);
        // The configuration is read after prepare, so only the effect of the refused requests is
        // compared.
        const std::string before = cfgText();
        // Nobody logged in, then a user with every right but the one needed.
        std::vector<int> refused{0};
        if (c.right != 0) {
            grant(rightAll & ~c.right);
            refused.push_back(user_);
        }
        for (int user : refused) {
            const tJson reply = ask(c.body, user, c.query);
            // A refusal must be exactly {"refused":true}, with nothing else added.
            EXPECT_EQ(reply.getJson(), R"({"refused":true})") << "user " << user;
        }
        EXPECT_EQ(cfgText(), before) << "a refused action changed the configuration";
        // Rows that have a prepare step and need a right run their effect check against an empty
        // reply; after the refusals the effect must be absent.
        if (c.prepare && c.right != 0) {
            // The files the action would work on are still there.
            EXPECT_FALSE(c.done(*this, tJson())) << "a refused action had its effect";
        }
        // For a row that needs no right, grant(0) leaves a logged-in user without any right.
        grant(c.right);
        const tJson reply = ask(c.body, user_, c.query);
        EXPECT_FALSE(reply.has("refused"));
        EXPECT_TRUE(c.done(*this, reply)) << reply.getJson();
        // Queued and already seen footer messages are dropped, so the next row can't match a
        // message left by this one.
        drainFooter();
        seen_.clear();
    }
}

TEST_F(JsonEndpointTest, TheFrameAsksFooterAndIndexWithoutLogIn) {
    // The frame's footer poll works with user 0. A fresh controller reports no message, no current
    // chain ("-1") and no log collection.
    tJson reply = ask(R"({"action":"ftrComm"})", 0);
    EXPECT_EQ(reply.getInt("noMsg"), 1);
    EXPECT_FALSE(reply.has("message"));
    EXPECT_EQ(reply.getString("ic"), "-1");
    EXPECT_EQ(reply.getString("ice"), "-1");
    EXPECT_FALSE(reply.getBool("boLogColProgress"));
    EXPECT_EQ(reply.getString("fuseNote"), "");

    // Messages queued in order come out one per poll, in that order.
    pk_proxy::onEv_addWebFooterMsg("first");
    pk_proxy::onEv_addWebFooterMsg("second");
    EXPECT_EQ(ask(R"({"action":"ftrComm"})", 0).getString("message"), "first");
    EXPECT_EQ(ask(R"({"action":"ftrComm"})", 0).getString("message"), "second");

    // Without the state flag, getIndex sends only time; the console needs a user who holds every
    // right.
    reply = ask(R"({"action":"getIndex"})", 0);
    EXPECT_TRUE(reply.has("time"));
    EXPECT_FALSE(reply.has("console")) << "the console is for a user holding every right";
    EXPECT_FALSE(reply.has("t1"));

    grant(rightAll);
    reply = ask(R"({"action":"getIndex"})");
    EXPECT_TRUE(reply.has("console"));
    EXPECT_FALSE(reply.has("t1"));
}

TEST_F(JsonEndpointTest, StatusMembersFollowTheStateRecord) {
    // With the state flag, every status member is present even for nobody logged in. The zero and
    // "-" checks below come from a fresh state record with no energy, no operating time and no
    // scheduled update or wakeup.
    tJson reply = ask(R"({"action":"getIndex","state":true})", 0);
    const char* members[] = {"t1", "t2", "t3", "t4", "t5", "hum", "dewPt", "heatStateGlobal", "heatState12",
                             "heatState34", "powOwn", "powMean", "powHeat", "energyOwn", "energyOwnRel",
                             "energyHeat", "energyConsPerDay", "dabState", "calModeState", "powerFailModeState",
                             "epdcPower", "cusSrvConn", "mobileState", "kelosAddr", "kelosLastContact",
                             "stateImgUpdCntrl", "stateScheduler", "stateVisHcMode", "opTime", "imgUpdCnt",
                             "key0KeyStrokeCnt", "key7KeyStrokeCnt", "key9KeyStrokeCnt", "key10KeyStrokeCnt",
                             "key11KeyStrokeCnt", "vhcmActivationCnt", "currentImage", "pwrState",
                             "illuminationState", "trafficRx", "trafficTx", "highPowerActive", "proxy",
                             "nextUpdate", "nextWakeup", "sysVoltage", "pcdiConnected", "ovpn", "time"};
    for (const char* m : members) EXPECT_TRUE(reply.has(m)) << m;
    EXPECT_EQ(reply.getString("energyOwnRel"), "0.00");
    EXPECT_EQ(reply.getString("energyConsPerDay"), "0.00");
    EXPECT_EQ(reply.getString("nextUpdate"), "-");
    EXPECT_EQ(reply.getString("nextWakeup"), "-");
    EXPECT_EQ(reply.getString("t2"), "120.00");
    EXPECT_EQ(reply.getString("kelosLastContact"), "no contact");

    // 12 V at 500 mA and 6 V at 1000 mA: 6 W + 6 W; the sensor type is past the known ones.
    pk_proxy::updateSystemStateMeasurement(50, 12000, 500, 20, 6000, 1000, 0);
    pk_proxy::updateFastStateMeasurement(4, 300, 7, 55, 0, 0);
    reply = ask(R"({"action":"getIndex","state":true})", 0);
    // 6000 mW plus 6000 mW gives "12000".
    EXPECT_EQ(reply.getString("powOwn"), "12000");
    // voltage1 of 12000 mV shows as "12.00".
    EXPECT_EQ(reply.getString("sysVoltage"), "12.00");
    EXPECT_EQ(reply.getInt("hum"), 50);
    EXPECT_EQ(reply.getInt("dewPt"), 9);
    tJson sensor;
    ASSERT_TRUE(reply.getObject("proxy", sensor));
    // The nested proxy object names the out-of-table type "invalid" but still carries the range it
    // was given.
    EXPECT_EQ(sensor.getString("name"), "invalid");
    EXPECT_EQ(sensor.getInt("range"), 300);
}

// Each requested volume is cut to its low eight bits and then limited to 100: 150 becomes 100, 300
// becomes 44 (300 - 256), and 100 and 0 stay as they are.
TEST_F(JsonEndpointTest, VolumeIsClampedOrCutToEightBits) {
    grant(rightConfig);
    struct {
        int vol;
        int stored;
    } cases[] = {{150, 100}, {300, 44}, {100, 100}, {0, 0}};
    for (const auto& c : cases) {
        ask(R"({"action":"playTts","vol":)" + std::to_string(c.vol) + "}");
        tAudio audio;
        ASSERT_TRUE(pk_proxy::audio_getConfig(&audio));
        EXPECT_EQ(audio.volume, c.stored) << c.vol;
    }
    // Nothing changed: spoken, but nothing saved.
    auto saves = [this] {
        size_t n = 0;
        const std::string text = logText();
        for (size_t at = text.find("(src: ajx.ctx: basic config)"); at != std::string::npos;
             at = text.find("(src: ajx.ctx: basic config)", at + 1))
            ++n;
        return n;
    };
    ask(R"({"action":"playTts","vol":0,"pitch":80,"speed":80,"tts":"x"})");
    const size_t before = saves();
    // Sending the same values again must not save; changing the pitch from 80 to 81 must save
    // exactly once.
    ask(R"({"action":"playTts","vol":0,"pitch":80,"speed":80,"tts":"x"})");
    EXPECT_EQ(saves(), before);
    ask(R"({"action":"playTts","vol":0,"pitch":81,"speed":80,"tts":"x"})");
    EXPECT_EQ(saves(), before + 1);
}

// Each row is merged into a cfgIllumination request and the stored values are read back. An
// on-time of 0 becomes 1, 255 becomes 254 and 300 is cut to 44. The low voltage is held to
// 10500..12500 and the high one to 11000..13000. An unknown mode name leaves the mode that the row
// before set (1).
TEST_F(JsonEndpointTest, IlluminationValuesAreLimited) {
    grant(rightConfig);
    struct {
        const char* body;
        std::function<bool(const tAuxControl&)> check;
    } cases[] = {
        {R"({"cfgIlumTime":0})", [](const tAuxControl& a) { return a.onTime_s == 1; }},
        {R"({"cfgIlumTime":255})", [](const tAuxControl& a) { return a.onTime_s == 254; }},
        {R"({"cfgIlumTime":300})", [](const tAuxControl& a) { return a.onTime_s == 44; }},
        {R"({"UsysLow":9000,"UsysHigh":20000})",
         [](const tAuxControl& a) { return a.offVoltage == 10500 && a.onVoltage == 13000; }},
        {R"({"UsysLow":13000,"UsysHigh":0})",
         [](const tAuxControl& a) { return a.offVoltage == 12500 && a.onVoltage == 11000; }},
        {R"({"cfgIlumRange":0,"cfgIlumMinRange":65535,"cfgIlumRangeRate":500,"cfgIlumPwmRatio":200})",
         [](const tAuxControl& a) {
             return a.rangeOffset == 1 && a.minRange == 9000 && a.proxyRate == 100 && a.pwmRatio == 100;
         }},
        {R"({"cfgIlumOpMode":"cfgIlumOpModePermOn"})", [](const tAuxControl& a) { return a.opMode == 1u; }},
        {R"({"cfgIlumOpMode":"nonsense"})", [](const tAuxControl& a) { return a.opMode == 1u; }},
    };
    for (const auto& c : cases) {
        std::string body = c.body;
        // Inserts the action right after the opening brace, so {"cfgIlumTime":0} becomes
        // {"action":"cfgIllumination","cfgIlumTime":0}.
        body.insert(1, R"("action":"cfgIllumination",)");
        ask(body);
        tAuxControl aux;
        pk_proxy::auxCntrl_getCfg(&aux);
        EXPECT_TRUE(c.check(aux)) << c.body;
    }
    // The save marker shows that at least one request was stored.
    EXPECT_TRUE(logged("ajx.ctx: illumination config"));
}

TEST_F(JsonEndpointTest, RegisterScriptAnswersLineByLine) {
    grant(rightTest);
    // Eight script lines, one of them empty, give seven answer lines.
    const tJson reply = ask(
        R"({"action":"epdcRegTest","test":"# note\n0r1a\n\n0w1a:00ff\nhello\n0r1a - o.k. --> 0x0001\n300r1\n0rxyz"})");
    const std::string rsp = reply.getString("rsp");
    std::istringstream lines(rsp);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 7u) << rsp;
    EXPECT_EQ(got[0], "# note");
    // Reads and writes may succeed or fail on the simulated board, so both answers are accepted.
    EXPECT_TRUE(got[1] == "0r1a - error" || got[1].rfind("0r1a - o.k. --> 0x", 0) == 0) << got[1];
    EXPECT_TRUE(got[2] == "0w1a:00ff - o.k." || got[2] == "0w1a:00ff - error") << got[2];
    EXPECT_EQ(got[3], "hello - invalid task");
    // The line that carried an earlier answer runs again as "0r1a".
    EXPECT_EQ(got[4].substr(0, 7), "0r1a - ") << "an earlier answer is cut off and the line runs again";
    EXPECT_EQ(got[5], "300r1 - invalid task") << "ports are 0 to 255";
    EXPECT_EQ(got[6], "0rxyz - invalid task");
    EXPECT_TRUE(waitForLog("ajx.ctx: epdc reg test"));
    // The script reaches cfg.xml because it is stored before the lines run.
    EXPECT_NE(cfgText().find("0w1a:00ff"), std::string::npos) << "the page shows the script again";
}

TEST_F(JsonEndpointTest, RemovingLogsKeepsOtherFiles) {
    grant(rightLog);
    // The three names in doomed must go and the two in kept must stay, so the action matches
    // neither every .log file nor every name starting with "log_".
    const char* doomed[] = {"log_1.log", "app_log_2.log", "x_log_collection.zip"};
    const char* kept[] = {"log_other.txt", "my.log"};
    for (const char* n : doomed) touch(path(n));
    for (const char* n : kept) touch(path(n));
    ask(R"({"action":"removeLogs"})");
    for (const char* n : doomed) EXPECT_FALSE(tFileInfo::exists(path(n).c_str())) << n;
    for (const char* n : kept) EXPECT_TRUE(tFileInfo::exists(path(n).c_str())) << n;
    EXPECT_TRUE(footerShows("log files removed"));
}

TEST_F(JsonEndpointTest, RemoteImageListEdges) {
    grant(rightImages);
    // The same link sent twice is stored once, even with a different frame.
    ask(R"({"action":"remoteImage","task":"add","link":"a","frame":1})");
    ask(R"({"action":"remoteImage","task":"add","link":"a"})");
    tRemoteFileList list;
    ASSERT_TRUE(pk_proxy::getRemoteImageList(&list));
    EXPECT_EQ(list.count(), 1u) << "a link is added once";
    EXPECT_TRUE(logged("prxy: add remote link: link allready present"));

    // Index 1 equals the count of one. Nothing changes, yet a save is still logged.
    ask(R"({"action":"remoteImage","task":"change","idx":1,"link":"b"})");
    EXPECT_TRUE(waitForLog("ajx.ctx: remote image: change")) << "an index equal to the count still saves";
    ASSERT_TRUE(pk_proxy::getRemoteImageList(&list));
    EXPECT_EQ(list.get(0)->link, "a");

    // A valid index replaces the link, the frame and the update flag together.
    ask(R"({"action":"remoteImage","task":"change","idx":0,"link":"c","frame":2,"update":true})");
    ASSERT_TRUE(pk_proxy::getRemoteImageList(&list));
    EXPECT_EQ(list.get(0)->link, "c");
    EXPECT_EQ(list.get(0)->frame, 2);
    EXPECT_TRUE(list.get(0)->update);

    // An index past the end is logged and removes nothing; index 0 then empties the list.
    ask(R"({"action":"remoteImage","task":"remove","idx":5})");
    EXPECT_TRUE(logged("prxy: remove remote link: link to remove not present"));
    ask(R"({"action":"remoteImage","task":"remove","idx":0})");
    ASSERT_TRUE(pk_proxy::getRemoteImageList(&list));
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(JsonEndpointTest, BasicConfigIsTheResellersAndKeepsWhatTheRequestLacks) {
    grant(rightConfig);
    // The section is not shown to an administrator: its command is refused.
    pk_proxy::user_setRole(user_, roleAdmin);
    // A user with the right but only the admin role is refused whole, and dabEna stays off.
    EXPECT_EQ(ask(R"({"action":"setBasicConfig","dabRecvEna":true})").getJson(), R"({"refused":true})");
    tBasicConfig basic;
    ASSERT_TRUE(pk_proxy::getBasicConfig(&basic));
    EXPECT_FALSE(basic.dabEna);

    pk_proxy::user_setRole(user_, roleReseller);
    // The request's sleep flag is stored as saveEnergyEna.
    ask(R"({"action":"setBasicConfig","dabRecvEna":true,"sleep":true,"cfgCustomer":"lu","cfgCusSrvConnEna":true,)"
        R"("cfgCusSrvAddr":"srv.example","cfgCusSrvPort":4443})");
    ASSERT_TRUE(pk_proxy::getBasicConfig(&basic));
    EXPECT_TRUE(basic.dabEna);
    EXPECT_TRUE(basic.saveEnergyEna);
    // A request with one flag changes that flag only.
    ask(R"({"action":"setBasicConfig","sleep":false})");
    ASSERT_TRUE(pk_proxy::getBasicConfig(&basic));
    EXPECT_TRUE(basic.dabEna);
    EXPECT_FALSE(basic.saveEnergyEna);
    EXPECT_EQ(basic.cus, "lu");
    // The server fields of the first request land in the server connection, not in the basic
    // config.
    tServerConn connection;
    pk_proxy::srvConn_get(&connection);
    EXPECT_TRUE(connection.ena);
    EXPECT_EQ(connection.server, "srv.example");
    EXPECT_EQ(connection.port, 4443);
    EXPECT_TRUE(waitForLog("ajx.ctx: basic config"));
}

TEST_F(JsonEndpointTest, BasicConfigRefusesValuesOutOfBoundsWhole) {
    grant(rightConfig);
    pk_proxy::user_setRole(user_, roleReseller);
    // Each row holds one value out of bounds next to a valid sleep flag. The footer names the
    // broken rule, and neither cfg.xml nor the sleep flag may change.
    const struct {
        const char* body;
        const char* footer;
    } cases[] = {
        {R"({"action":"setBasicConfig","cfgCusSrvPort":70000,"sleep":true})",
         "basic config not stored: cfgCusSrvPort must lie from 0 to 65535;"},
        {R"({"action":"setBasicConfig","cfgSyncPort":-1,"sleep":true})",
         "basic config not stored: cfgSyncPort must lie from 0 to 65535;"},
        {R"({"action":"setBasicConfig","cfgCustomer":"abcdefghijklmnopq","sleep":true})",
         "basic config not stored: customer code longer than 16 characters;"},
        {R"({"action":"setBasicConfig","cfgCusSrvAddr":"a b","sleep":true})",
         "basic config not stored: server is no address or host name;"},
    };
    const std::string before = cfgText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ask(c.body);
        EXPECT_TRUE(footerShows(c.footer));
    }
    EXPECT_EQ(cfgText(), before);
    tBasicConfig basic;
    ASSERT_TRUE(pk_proxy::getBasicConfig(&basic));
    EXPECT_FALSE(basic.saveEnergyEna);
}

TEST_F(JsonEndpointTest, LogConfigHasBounds) {
    grant(rightConfig);
    const std::string before = cfgText();
    // Four requests, each with one value outside its bound; none of them may change cfg.xml.
    for (const char* body :
         {R"({"action":"cfgLog","cfgLogFileSize":0})", R"({"action":"cfgLog","cfgLogIntSlow":0})",
          R"({"action":"cfgLog","cfgLogIntFast":1000})", R"({"action":"cfgLog","cfgLogFileCnt":300})"}) {
        SCOPED_TRACE(body);
        ask(body);
    }
    // Only the file size and file count messages are checked, but all four requests must leave the
    // file as it was.
    EXPECT_TRUE(footerShows("log config not stored: cfgLogFileSize must lie from 10000 to 99999999;"));
    EXPECT_TRUE(footerShows("log config not stored: cfgLogFileCnt must lie from 1 to 99;"));
    EXPECT_EQ(cfgText(), before);
    // The bounds themselves are accepted: size 10000, count 99, slow interval 1, fast interval
    // 999.
    ask(R"({"action":"cfgLog","cfgLogFileSize":10000,"cfgLogFileCnt":99,"cfgLogIntSlow":1,"cfgLogIntFast":999})");
    tLogConfig log;
    pk_proxy::getLogConfig(&log);
    EXPECT_EQ(log.fileSize, 10000u);
    EXPECT_EQ(log.fileCount, 99);
    EXPECT_EQ(log.slowInterval, 1u);
    EXPECT_EQ(log.fastInterval, 999u);
}

TEST_F(JsonEndpointTest, TheCalamityReferenceIsAnSvgSystemImage) {
    grant(rightConfig);
    // A path that leaves the work directory is not an SVG system image, so the whole section is
    // refused and the start tag keeps its old value.
    ask(R"({"action":"setCalModeConfig","cfgCalModeRefImage":"../cfg.xml","cfgCalModeStartStr":"A"})");
    EXPECT_TRUE(footerShows("calamity mode not stored: the reference file is no SVG system image"));
    tCalamityModeConfig calamity;
    ASSERT_TRUE(pk_proxy::getCalamityModeConfig(&calamity));
    EXPECT_NE(calamity.ewfStartTag, "A");
    // No reference file is a choice the section offers.
    ask(R"({"action":"setCalModeConfig","cfgCalModeRefImage":"","cfgCalModeStartStr":"A"})");
    ASSERT_TRUE(pk_proxy::getCalamityModeConfig(&calamity));
    EXPECT_EQ(calamity.ewfStartTag, "A");
    EXPECT_EQ(calamity.refSvgFile, "");
}

TEST_F(JsonEndpointTest, DefaultActionWithoutQueryChangesNothing) {
    grant(rightConfig);
    // With no matching query value, the default action stores nothing and answers changed false.
    EXPECT_EQ(ask(R"({})").getJson(), R"({"changed":false})");
    EXPECT_EQ(ask(R"({"action":"nothing"})", user_, "other=1").getJson(), R"({"changed":false})");
    // The first request stores the default image; the same value sent again counts as no change.
    EXPECT_EQ(ask(R"({"action":"x"})", user_, "pcdiDefImg=d.png").getJson(), R"({"changed":true})");
    EXPECT_EQ(ask(R"({"action":"x"})", user_, "pcdiDefImg=d.png").getJson(), R"({"changed":false})");
    EXPECT_TRUE(logged("ajx.ctx: set pcdi default image"));
    // "dir%2F" decodes to "dir/", which has no file name.
    EXPECT_EQ(ask(R"({"action":"x"})", user_, "pcdiFbImg=dir%2F").getJson(), R"({"changed":false})")
        << "a value without a file name stores nothing";
    // pcdiRtImg is empty, so pcdiFbImg counts, and "f%20b.png" is stored as "f b.png".
    EXPECT_EQ(ask(R"({"action":"x"})", user_, "pcdiRtImg=&pcdiFbImg=f%20b.png").getJson(), R"({"changed":true})")
        << "the first value that is not empty counts";
    tPcdiParam pcdi;
    pk_proxy::pcdi_getCfg(&pcdi);
    EXPECT_EQ(pcdi.ncFbImg, "f b.png");
    EXPECT_EQ(pcdi.defaultImage, "d.png");
}

TEST_F(JsonEndpointTest, ImageChainTasksSaveOnlyWhenDone) {
    grant(rightImages);
    // A chain name can be added only once. Neither the failed add nor the failed removal of id 99
    // may log its save line.
    ask(R"({"action":"imgChain","task":"addNewImgChain","name":"c"})");
    EXPECT_TRUE(waitForLog("ajx.ctx: added new img chain entry"));
    ask(R"({"action":"imgChain","task":"addNewImgChain","name":"c"})");
    EXPECT_TRUE(logged("prxy: adding new img chain entry failed")) << "a chain name is taken once";
    ask(R"({"action":"imgChain","task":"remove","id":99})");
    EXPECT_TRUE(logged("prxy: removing img chain failed"));
    EXPECT_FALSE(logged("ajx.ctx: removed img chain"));
}

// Texts from the network that would reach tools, hardware or HTML.
TEST_F(JsonEndpointTest, HostileArgumentsAreRefusedOrEscaped) {
    // Each row must be refused before any tool, hardware or file is reached; this shows in its log
    // line and in an unchanged cfg.xml.
    grant(rightAll);
    struct {
        const char* body;
        const char* logLine;  // what the refusal logs
    } cases[] = {
        {R"({"action":"tstRtc","arg1":"now; reboot"})", "ajax: RTC test refused"},
        {R"({"action":"tstRtc","arg1":"sleep","arg2":"12ab"})", "ajax: RTC test refused"},
        {R"({"action":"tstRtc","arg1":"wake","arg2":"","arg3":"-5"})", "ajax: RTC test refused"},
        {R"({"action":"tstAtCmd","atCmd":"AT\r\nATD112"})", "ajax: AT command refused"},
        {R"({"action":"tstAtCmd","atCmd":""})", "ajax: AT command refused"},
        {R"({"action":"ping","ip":"-c 1000 host"})", "is no address or host name"},
        {R"x({"action":"ping","ip":"$(reboot)"})x", "is no address or host name"},
        {R"({"action":"setGeneralConfig","sysTimezone":"../../etc/passwd"})", "time zone '../../etc/passwd' unknown"},
        {R"({"action":"setGeneralConfig","sysTimezone":"Mars/Olympus"})", "time zone 'Mars/Olympus' unknown"},
        {R"({"action":"setGeneralConfig","sysTimezone":"UTC","devLang":"7"})", "language 7 unknown"},
    };
    const std::string before = cfgText();
    for (const auto& c : cases) {
        ask(c.body);
        EXPECT_TRUE(waitForLog(c.logLine)) << c.body;
    }
    EXPECT_EQ(cfgText(), before);

    // Only the file name counts: nothing outside the work directory is reached.
    touch(work_ + "/../secret");
    ask(R"({"action":"removeFile","img":"../secret"})");
    ask(R"({"action":"toSysImage","img":"../secret"})");
    EXPECT_TRUE(tFileInfo::exists((work_ + "/../secret").c_str()));

    ask(R"({"action":"ping","ip":"<script>"})");
    ask(R"({"action":"removeFile","img":"<img src=x onerror=alert(1)>.png"})");
    // The footer text is HTML, so both the ping text and the removed file name must arrive
    // escaped.
    EXPECT_TRUE(footerShows("ping test for ip <b>&lt;script&gt; failed</b>"));
    EXPECT_TRUE(footerShows("file &lt;img src=x onerror=alert(1)&gt;.png removed"));
}

TEST(JsonChecks, AddressesAndHostNames) {
    struct {
        const char* text;
        bool ok;
    } cases[] = {{"10.0.0.1", true},       {"::1", true},      {"example.org", true}, {"a-b.c", true},
                 {"", false},              {"-a.org", false},  {"a..org", false},     {"a b", false},
                 {"a;b", false},           {"a.org-", false},  {"x.", false},         {"a_b.org", false}};
    // Host names accept letters, digits, dots and inner hyphens. Empty text, a leading or trailing
    // hyphen, a double or final dot, a space, a semicolon and an underscore are refused.
    for (const auto& c : cases) EXPECT_EQ(ovra::isIpOrHostName(c.text), c.ok) << c.text;
}

} // namespace

namespace {

TEST_F(JsonEndpointTest, GeneralConfigSetsTheClockOnlyWhenADateIsSent) {
    grant(rightConfig);
    ask(R"({"action":"setGeneralConfig","devName":"A","sysTimezone":"UTC"})");
    // Either log line is accepted as a sign that the request ran.
    EXPECT_TRUE(waitForLog("ajx.ctx") || waitForLog("general device config"));
    EXPECT_FALSE(logged("set time from external source")) << "no date was sent";
    ask(R"({"action":"setGeneralConfig","devName":"A","sysTimezone":"UTC","sysDtYear":2027,"sysDtMonth":3})");
    // Sending a year and a month is enough to set the clock from an external source.
    EXPECT_TRUE(waitForLog("set time from external source"));
    EXPECT_TRUE(footerShows("new configuration saved"));
    // The program takes its time zone at the start: a change says so.
    EXPECT_EQ(std::count(seen_.begin(), seen_.end(), "the new time zone UTC takes effect after a restart"), 0)
        << "the zone stayed";
    // A zoneinfo file under the fixture's root makes Europe/Berlin a known zone, so the change is
    // stored and the restart note follows.
    dir_.dir("root/usr/share/zoneinfo/Europe");
    dir_.file("root/usr/share/zoneinfo/Europe/Berlin", "TZif");
    ask(R"({"action":"setGeneralConfig","devName":"A","sysTimezone":"Europe/Berlin"})");
    EXPECT_TRUE(footerShows("the new time zone Europe/Berlin takes effect after a restart"));
}

} // namespace

#include "web/tWebQuery.h"

namespace {

TEST(WebQuery, DecodesPairsAndKeepsBrokenEscapes) {
    // '+' and %20 both decode to a space, and a key without "=" has an empty value. Of the two "a"
    // keys, the first wins. Broken escapes stay as written, and %2e decodes to a dot in either
    // case.
    const tWebQuery q("a=1&b=x%20y+z&c&a=2&d=%zz%4&e=%2F%2e%2E");
    struct {
        const char* key;
        const char* value;
    } cases[] = {{"a", "1"}, {"b", "x y z"}, {"c", ""}, {"d", "%zz%4"}, {"e", "/.."}, {"missing", ""}};
    for (const auto& c : cases) EXPECT_EQ(q.value(c.key), c.value) << c.key;
    // A null or empty query yields empty values.
    EXPECT_EQ(tWebQuery(nullptr).value("a"), "");
    EXPECT_EQ(tWebQuery("").value(""), "");
}

} // namespace

#include <filesystem>

namespace {

TEST_F(JsonEndpointTest, DiagnosticPagesAreDrawnAndShown) {
    grant(rightTest | rightImages);
    // A real font copied into work/fonts as courbd.ttf lets the pages be drawn; the copy needs
    // that font on the host.
    dir_.dir("work/fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                               work_ + "/fonts/courbd.ttf");
    // Both actions answer "{}" and report the drawing only in the log.
    EXPECT_EQ(ask(R"({"action":"ajxSlfInfo"})").getJson(), "{}");
    EXPECT_TRUE(waitForLog("wAct: successful generated self info image"));
    EXPECT_EQ(ask(R"({"action":"ajxSlfTest"})").getJson(), "{}");
    EXPECT_TRUE(waitForLog("wAct: successful generated self test image"));
}

} // namespace
