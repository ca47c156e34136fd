/*
 * Drives pk_protocolSlave::handleJsonTelegram with JSON text against a FakeController and a
 * temporary work directory, then checks the response members and the fake's recorded state. Before
 * each test the fixture fills the directory with one image, one log and one font. Every test goes
 * through handle(), which parses the text and passes it on with a chosen source, the central
 * server unless a test names the customer system. The tests cover which actions and
 * configureDevice groups each source may use, masking of mobile secrets, clamping of configured
 * values, the file list, and the restart, framebuffer and event answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "dfi_log_capture.h"
#include "fake_controller.h"
#include "json/tJson.h"
#include "protocol/pk_messageEvents.h"
#include "server/pk_protocolSlave.h"
#include "testsupport/temp_dir.h"

namespace {

// Fields are built in declaration order, so fake already exists when slave takes the address of
// fake.methods, and dir exists before the constructor body writes into it; reordering the fields
// would break both.
class JsonTelegramsTest : public ::testing::Test {
protected:
    JsonTelegramsTest() : slave(nullptr, &fake.methods) {
        // The trailing slash is needed because the paths below are built by plain concatenation,
        // e.g. workDir + "a.png".
        fake.workDir = dir.path() + "/";
        dir.file("a.png", std::string("png"));
        dir.file("ovra.log", std::string("log"));
        dir.dir("fonts");
        dir.file("fonts/sans.ttf", std::string("ttf"));
        // Lists a.png twice plus an empty entry; the file list test still expects exactly one
        // entry under "images".
        fake.images = {fake.workDir + "a.png", fake.workDir + "a.png", ""};
    }

    // Handles text as from source; the response, with the result.
    bool handle(const std::string& text, tJson& response, teTlgSource_ source = TLG_SRC_CENTRAL_SERVER) {
        tJson request;
        // A parse failure is reported together with the text, but the request is still handed on,
        // so a broken test telegram shows up here rather than as an odd handler result.
        EXPECT_TRUE(request.parse(text)) << text;
        // Returns the handler's own result; the last argument is null in every call in this file.
        return slave.handleJsonTelegram(request, response, source, nullptr);
    }

    testsupport::TempDir dir;
    DfiLogCapture log;
    FakeController fake;
    pk_protocolSlave slave;
};

// Every action from both sources: the central server may run all of them;
// the customer system only its own, and a refused one is answered as
// refused (code 13 and a text naming the action) and changes nothing.
TEST_F(JsonTelegramsTest, ActionsBySource) {
    // One row per action; a null answerKey marks an action the handler does not know, for which
    // both sources must get false.
    struct Row {
        const char* telegram;
        bool customer;  // the customer system may run it
        const char* answerKey;  // a member of the answer ("" for an empty one)
    };
    const Row rows[] = {
        {R"({"action":"state"})", true, "deviceSerial"},
        {R"({"action":"events","task":1})", false, "task"},
        {R"({"action":"config"})", false, "checksum"},
        {R"({"action":"time","time":0})", true, ""},
        {R"({"action":"getInfo"})", true, "info"},
        {R"({"action":"statistics"})", true, "imageUpdateCount"},
        {R"({"action":"displayConfig"})", true, ""},
        {R"({"action":"schedules"})", false, "checksum"},
        {R"({"action":"images"})", false, ""},
        {R"({"action":"setGloPos","lat":1,"lon":2})", false, ""},
        {R"({"action":"retrieveFramebufferContent"})", true, "content"},
        {R"({"action":"restartSystem","mode":"reboot"})", false, "errorCode"},
        {R"({"action":"getMobileState"})", true, "operation"},
        {R"({"action":"configureDevice"})", true, "errorCode"},
        {R"({"action":"getNetworkState"})", true, "networkInterfaces"},
        {R"({"action":"getDeviceInfo"})", true, "powerSupply"},
        {R"({"action":"playTTS","text":"hallo"})", true, "errorCode"},
        {R"({"action":"getFileList"})", true, "images"},
        {R"({"action":"clearEvents"})", false, "errorCode"},
        {R"({"action":"getEvents"})", true, "events"},
        {R"({"action":"format"})", false, nullptr},
    };
    for (const Row& row : rows) {
        tJson response;
        // known is false only for the "format" row in this table.
        const bool known = row.answerKey != nullptr;
        EXPECT_EQ(handle(row.telegram, response), known) << row.telegram;
        // An empty answerKey checks the result only, as for time, displayConfig, images and
        // setGloPos.
        if (known && *row.answerKey) {
            EXPECT_TRUE(response.has(row.answerKey)) << row.telegram << response.getJson();
        }

        // Counted after the central server's run, so the comparison below sees only events the
        // customer run might add.
        const size_t eventsBefore = fake.events.size() + fake.delayedEvents.size();
        tJson customer;
        EXPECT_EQ(handle(row.telegram, customer, TLG_SRC_CUSTOMER_INTERFACE), known) << row.telegram;
        // Rows the customer may run are checked for their result only, not for their answer.
        if (known && !row.customer) {
            EXPECT_EQ(customer.getInt("errorCode"), pk_protocolSlave::kRefusedForSource) << row.telegram;
            tJson asked;
            ASSERT_TRUE(asked.parse(row.telegram));
            // The action is read back from the telegram, so the expected text follows the row,
            // e.g. "action 'config' is not allowed for the customer system".
            const std::string action = asked.getString("action");
            EXPECT_EQ(customer.getString("errorText"),
                      "action '" + action + "' is not allowed for the customer system");
            EXPECT_EQ(fake.events.size() + fake.delayedEvents.size(), eventsBefore) << row.telegram;
        }
    }
    // The server's position, once; the customer's went nowhere.
    EXPECT_EQ(fake.positions.size(), 1u);
}

// For mode PowerDown with delay 100 and offTime 2, the test expects one delayed power-nap event
// with argument "5" and 20 as its delay.
TEST_F(JsonTelegramsTest, RestartSystemLimitsDelayAndOffTime) {
    tJson response;
    ASSERT_TRUE(handle(R"({"action":"restartSystem","mode":"PowerDown","delay":100,"offTime":2})", response));
    ASSERT_EQ(fake.delayedEvents.size(), 1u);
    EXPECT_EQ(fake.delayedEvents[0].first.code, PK_EVENT_FORCE_POWER_NAP);
    EXPECT_EQ(fake.delayedEvents[0].first.args, tStringList{"5"});
    EXPECT_EQ(fake.delayedEvents[0].second, 20);
    // Without a mode, the test expects one immediate RESTART_PROGRAM event and no further delayed
    // one.
    ASSERT_TRUE(handle(R"({"action":"restartSystem"})", response));
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0].code, PK_EVENT_RESTART_PROGRAM);
    ASSERT_TRUE(handle(R"({"action":"restartSystem","mode":"halt"})", response));
    EXPECT_EQ(response.getInt("errorCode"), 9);
    // Still one event: mode "halt" answered errorCode 9 and added nothing.
    EXPECT_EQ(fake.events.size(), 1u);
}

// Besides echoing action and tag, the answer carries info.system.epdc with four entries, the
// second naming "panel.wbf".
TEST_F(JsonTelegramsTest, GetInfoEchoesTheRequest) {
    tJson response;
    ASSERT_TRUE(handle(R"({"action":"getInfo","tag":"x7"})", response));
    EXPECT_EQ(response.getString("action"), "getInfo");
    EXPECT_EQ(response.getString("tag"), "x7");
    EXPECT_TRUE(response.getBool("result"));
    tJson info, system;
    ASSERT_TRUE(response.getObject("info", info));
    ASSERT_TRUE(info.getObject("system", system));
    EXPECT_EQ(system.arraySize("epdc"), 4);
    tJson port1;
    ASSERT_TRUE(system.arrayItem("epdc", 1, port1));
    EXPECT_EQ(port1.getString("wf"), "panel.wbf");
}

TEST_F(JsonTelegramsTest, FramebufferContentErrors) {
    tJson response;
    // An unsupported mimeType answers errorCode 9 and echoes the asked type; an unreadable
    // framebuffer answers 10 without a content member.
    ASSERT_TRUE(handle(R"({"action":"retrieveFramebufferContent","mimeType":"image/jpeg"})", response));
    EXPECT_EQ(response.getInt("errorCode"), 9);
    EXPECT_EQ(response.getString("mimeType"), "image/jpeg");
    fake.fbcReadable = false;
    ASSERT_TRUE(handle(R"({"action":"retrieveFramebufferContent"})", response));
    EXPECT_EQ(response.getInt("errorCode"), 10);
    EXPECT_FALSE(response.has("content"));
}

TEST_F(JsonTelegramsTest, MobileSecretsNeverLeave) {
    // The secrets are set on the fake so the answer text can be searched for them; the APN domain
    // is no secret and must appear.
    fake.mobile.pin = "4711";
    fake.mobile.umtsControl.password = "geheim";
    fake.mobile.umtsControl.providerDomain = "internet.example";
    tJson response;
    ASSERT_TRUE(handle(R"({"action":"getMobileState","deviceInfo":true,"simInfo":true,"apnInfo":true})", response));
    const std::string text = response.getJson();
    EXPECT_EQ(text.find("4711"), std::string::npos);
    EXPECT_EQ(text.find("geheim"), std::string::npos);
    EXPECT_NE(text.find("internet.example"), std::string::npos);
    // The server sees that a secret is set: "****", never a real PIN.
    EXPECT_NE(text.find(R"("PIN":"****")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("password":"****")"), std::string::npos) << text;
    // With no password stored the answer shows an empty string rather than the mask, so the peer
    // can tell unset from set.
    fake.mobile.umtsControl.password.clear();
    ASSERT_TRUE(handle(R"({"action":"getMobileState","apnInfo":true})", response));
    EXPECT_NE(response.getJson().find(R"("password":"")"), std::string::npos) << response.getJson();
    // Real new values are stored as given.
    ASSERT_TRUE(handle(R"({"action":"configureDevice","mobile":{"sim":{"PIN":"1234"},)"
                       R"("apn":{"domain":"d","username":"u","password":"p4ss"}}})",
                       response));
    EXPECT_EQ(fake.mobile.pin, "1234");
    EXPECT_EQ(fake.mobile.umtsControl.password, "p4ss");
    // A peer that sends the mask back keeps the stored secrets.
    ASSERT_TRUE(handle(R"({"action":"configureDevice","mobile":{"sim":{"PIN":"****"},)"
                       R"("apn":{"domain":"d","username":"u","password":"****"}}})",
                       response));
    EXPECT_EQ(fake.mobile.pin, "1234");
    EXPECT_EQ(fake.mobile.umtsControl.password, "p4ss");
    // No log line may carry the new PIN or password, from any of the configureDevice calls above.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("1234"), std::string::npos) << line;
        EXPECT_EQ(line.find("p4ss"), std::string::npos) << line;
    }
}

TEST_F(JsonTelegramsTest, FileListSortsAndOmitsWhatWasNotAsked) {
    tJson response;
    ASSERT_TRUE(handle(R"({"action":"getFileList","listFonts":false,"checksum":true})", response));
    EXPECT_FALSE(response.has("fonts"));
    ASSERT_EQ(response.arraySize("images"), 1);
    tJson image;
    ASSERT_TRUE(response.arrayItem("images", 0, image));
    EXPECT_EQ(image.getString("name"), "a.png");
    // a.png holds "png", hence size 3; with checksum true each image carries a 40-character
    // checksum, and listFonts false drops the fonts member while logs are still listed.
    EXPECT_EQ(image.getInt("size"), 3);
    EXPECT_EQ(image.getString("checksum").size(), 40u);
    ASSERT_EQ(response.arraySize("logs"), 1);
    ASSERT_TRUE(handle(R"({"action":"getFileList"})", response));
    // A bare request lists the one font, so fonts are listed unless listFonts is false.
    EXPECT_EQ(response.arraySize("fonts"), 1);
}

TEST_F(JsonTelegramsTest, EventsCarryCategoryNames) {
    tJson response;
    ASSERT_TRUE(handle(R"({"action":"getEvents"})", response));
    tJson event;
    ASSERT_TRUE(response.arrayItem("events", 0, event));
    // The first event's type comes as a category name, "CON", and it has no subs member.
    EXPECT_EQ(event.getString("type"), "CON");
    EXPECT_FALSE(event.has("subs"));
    // typeName maps index 0 to "inv." and 6 to "KELOS"; index 7 yields "unknown".
    EXPECT_STREQ(pk_messageEvent::typeName(0), "inv.");
    EXPECT_STREQ(pk_messageEvent::typeName(6), "KELOS");
    EXPECT_STREQ(pk_messageEvent::typeName(7), "unknown");
}

TEST_F(JsonTelegramsTest, ConfigureDeviceSavesOnceWithTheLastReason) {
    fake.hw.baseRevision = 1;
    tJson response;
    // Two groups changed in one telegram give a single save whose reason is the last group's,
    // "protocol.general"; a volume of 80 is expected stored as 48.
    ASSERT_TRUE(handle(R"({"action":"configureDevice","audio":{"volume":80},"general":{"name":"Hbf"}})", response));
    EXPECT_EQ(response.getInt("errorCode"), 0);
    EXPECT_EQ(fake.audio.volume, 48);
    EXPECT_EQ(fake.deviceName, "Hbf");
    EXPECT_EQ(fake.saveReasons, std::vector<std::string>{"protocol.general"});

    fake.saveReasons.clear();
    // A weather group answers errorCode 0 yet causes no save at all.
    ASSERT_TRUE(handle(R"({"action":"configureDevice","weather":{"rain":1}})", response));
    EXPECT_EQ(response.getInt("errorCode"), 0);
    EXPECT_TRUE(fake.saveReasons.empty());
}

TEST_F(JsonTelegramsTest, ConfigureDeviceClampsBeforeNarrowing) {
    struct {
        const char* heating;
        int minTemp, updateTemp, balance;
    } const cases[] = {
        {R"({"minUpdateTemp":-40,"updateTemp":5,"balanceTime":3})", -25, 5, 3},
        {R"({"minUpdateTemp":200,"updateTemp":300,"balanceTime":300})", 127, 127, 255},
        {R"({"minUpdateTemp":-300,"updateTemp":-300,"balanceTime":-1})", -25, -128, 0},
    };
    // The bounds 127, -128 and 255 show clamping before the value is stored: updateTemp 300
    // becomes 127 where wrapping would give 44, balanceTime -1 becomes 0 where wrapping would give
    // 255, and minTemp is held at -25 from below.
    for (const auto& c : cases) {
        tJson response;
        ASSERT_TRUE(handle(std::string(R"({"action":"configureDevice","heating":)") + c.heating + "}", response));
        EXPECT_EQ(fake.update.minTemp, c.minTemp) << c.heating;
        EXPECT_EQ(fake.update.updateTemp, c.updateTemp) << c.heating;
        EXPECT_EQ(fake.update.balanceTime, c.balance) << c.heating;
    }
    tJson response;
    ASSERT_TRUE(handle(R"({"action":"configureDevice","illumination":{"pwmRatio":250},)"
                       R"("display":{"cfgIndex":70000},"powerFail":{"lowVolt":-3}})",
                       response));
    // pwmRatio 250 is held at 100 and cfgIndex 70000 at 65535; a negative lowVolt is expected to
    // leave an activation voltage of 11800 and low-voltage sleep off.
    EXPECT_EQ(fake.aux.pwmRatio, 100);
    EXPECT_EQ(fake.selectedSw, 65535);
    EXPECT_EQ(fake.fallback.activationVoltage, 11800u);
    EXPECT_FALSE(fake.sleepOnLowVoltage);
}

TEST_F(JsonTelegramsTest, PingCheckDefaults) {
    fake.mobile.umtsControl.pingServer = "9.9.9.9";
    fake.mobile.umtsControl.pingInterval = 600;
    tJson response;
    // Members missing from pingCheck are reset (server to empty, interval to 15), and errTrials 0
    // is raised to a trial count of 1, saved under "protocol.mobile.ping".
    ASSERT_TRUE(handle(R"({"action":"configureDevice","mobile":{"pingCheck":{"errTrials":0}}})", response));
    EXPECT_EQ(fake.mobile.umtsControl.pingServer, "");
    EXPECT_EQ(fake.mobile.umtsControl.pingInterval, 15);
    EXPECT_EQ(fake.mobile.umtsControl.trialCount, 1);
    EXPECT_EQ(fake.saveReasons, std::vector<std::string>{"protocol.mobile.ping"});
}

TEST_F(JsonTelegramsTest, CustomerSystemReachesOnlyItsOwnGroups) {
    tJson response;
    // Refused groups (mobile, powerSupply) are mixed with an allowed one (audio); audio is applied
    // and saved, while the PIN and heating type stay untouched.
    ASSERT_TRUE(handle(R"({"action":"configureDevice","mobile":{"sim":{"PIN":"0000"}},"audio":{"volume":50},)"
                       R"("powerSupply":{"hwType":2}})",
                       response, TLG_SRC_CUSTOMER_INTERFACE));
    EXPECT_EQ(fake.mobile.pin, "");
    EXPECT_EQ(fake.hw.heatingType, 1);
    EXPECT_EQ(fake.audio.volume, 50);
    EXPECT_EQ(fake.saveReasons, std::vector<std::string>{"protocol.audio"});
    // The peer reads which groups were refused.
    EXPECT_EQ(response.getInt("errorCode"), pk_protocolSlave::kRefusedForSource);
    EXPECT_EQ(response.getString("errorText"), "groups not allowed for the customer system: mobile, powerSupply");

    tJson own;
    // With only its own group the answer has errorCode 0 and no errorText member at all.
    ASSERT_TRUE(handle(R"({"action":"configureDevice","audio":{"volume":40}})", own, TLG_SRC_CUSTOMER_INTERFACE));
    EXPECT_EQ(own.getInt("errorCode"), 0);
    EXPECT_FALSE(own.has("errorText"));
}

} // namespace
