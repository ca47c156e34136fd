// The requests of the customer system, answered without a connection.
#include <gtest/gtest.h>

#include <string>

#include "pcdi/pcdi_names.h"
#include "pcdi/pcdi_requests.h"
#include "pcdi_fake_table.h"

namespace {

// Runs tPcdiRequests directly on the fake controller, with no socket or thread.
class PcdiRequests : public ::testing::Test {
protected:
    // Answers one request text; the response's text, "" when none is sent.
    std::string ask(const std::string& text, int* code = nullptr) {
        tJson request;
        EXPECT_TRUE(request.parse(text)) << text;
        tJson response;
        // Stays -1 when handle sets no code.
        int c = -1;
        // Each request gets a fresh copy of the settings, taken under the fake's lock.
        const bool sent = requests_.handle(request, settingsNow(), response, c);
        if (code) *code = c;
        // An empty string means handle decided not to answer.
        return sent ? std::string(response.getJson(false)) : std::string();
    }
    tPcdiParam settingsNow() {
        std::lock_guard<std::mutex> l(fake_.lock);
        return fake_.pcdi;
    }

    FakePcdiController fake_;
    // Returned by the Link's first callable; the test sets it to simulate a running countdown.
    bool countdown_ = false;
    // Only the first Link callable, returning countdown_, is given; the other three are null.
    tPcdiRequests requests_{&fake_.table, fake_.calls,
                            tPcdiRequests::Link{[this] { return countdown_; }, nullptr, nullptr, nullptr}};
};

TEST_F(PcdiRequests, ResponseKeysFollowTheEnvelopeOrder) {
    // Keys come as action, type, id, then serial and deviceName (added because identify is true),
    // then the payload, errorCode last.
    EXPECT_EQ(ask(R"({"action":"version","type":"request","id":"r1","identify":true})"),
              R"({"action":"version","type":"response","id":"r1","serial":4711,"deviceName":"stop 7",)"
              R"("version":"1.21","core":"3.1.4","aux":"","base":"Cape_Rev0","errorCode":0})");
    const std::string timed = ask(R"({"action":"resetStatistic","type":"request","addProcessingTime":true})");
    EXPECT_NE(timed.find(R"("procTime":)"), std::string::npos);
    // procTime, when asked for, comes before errorCode.
    EXPECT_LT(timed.find("procTime"), timed.find("errorCode"));
    // resetStatistic raises the reset event with an empty argument.
    EXPECT_EQ(fake_.events.back(), std::to_string(PK_EVENT_RESET_STATISTICS) + ":");
    // A non-text id is not copied.
    EXPECT_EQ(ask(R"({"action":"setSystemTime","type":"request","id":5})"),
              R"({"action":"setSystemTime","type":"response","errorCode":1})");
}

// Without a type, or with type response or notification, nothing is sent; each case only logs.
TEST_F(PcdiRequests, WhatIsNoRequestGetsNoAnswer) {
    EXPECT_EQ(ask(R"({"action":"version"})"), "");
    EXPECT_TRUE(fake_.logged("no action and/or type specified"));
    EXPECT_EQ(ask(R"({"action":"version","type":"response"})"), "");
    EXPECT_TRUE(fake_.logged("invalid response"));
    EXPECT_EQ(ask(R"({"action":"version","type":"notification"})"), "");
    EXPECT_TRUE(fake_.logged("undefined type received (type: notification)"));
}

TEST_F(PcdiRequests, UnknownActionsGoToTheTelegramsAsTheCustomerSystem) {
    int code = 0;
    // An unknown action goes to the telegram handler as action@2; when it does not take the
    // request, the response has no errorCode key and the code is kUndefinedAction.
    EXPECT_EQ(ask(R"({"action":"restartSystem","type":"request","id":"x"})", &code),
              R"({"action":"restartSystem","type":"response","id":"x"})");
    EXPECT_EQ(code, tPcdiRequests::kUndefinedAction);
    EXPECT_TRUE(fake_.logged("undefined action requested (action: restartSystem)"));
    EXPECT_EQ(fake_.telegrams.back(), "restartSystem@2");

    // When the telegram handler takes it, its own keys and errorCode 0 are answered.
    fake_.telegramTakes = true;
    EXPECT_EQ(ask(R"({"action":"getInfo","type":"request","id":"y"})", &code),
              R"({"action":"getInfo","type":"response","id":"y","answer":"yes","errorCode":0})");
    EXPECT_EQ(code, 0);
}

// Codes seen here: 3 for a file that is absent, 10 for one that cannot be read (no content key
// then), 1 when the name is missing; systemImage reads from the system files.
TEST_F(PcdiRequests, FilesAreReadCheckedAndRemoved) {
    fake_.workFiles["a.png"] = "PNGDATA";
    fake_.workFiles["locked.png"] = "x";
    fake_.unreadable.push_back("locked.png");
    fake_.systemFiles["s.png"] = "SYS";
    struct Case {
        const char* request;
        const char* expected;
    } cases[] = {
        {R"({"action":"getFile","type":"request","name":"a.png"})",
         R"("name":"a.png","method":"base64","content":"UE5HREFUQQ==","errorCode":0})"},
        {R"({"action":"getFile","type":"request","name":"missing.png"})",
         R"("name":"missing.png","method":"base64","content":"","errorCode":3})"},
        {R"({"action":"getFile","type":"request","name":"locked.png"})",
         R"("name":"locked.png","method":"base64","errorCode":10})"},
        {R"({"action":"getFile","type":"request","name":"s.png","systemImage":true})",
         R"("content":"U1lT","errorCode":0})"},
        {R"({"action":"getFile","type":"request"})", R"("type":"response","errorCode":1})"},
        {R"({"action":"imagePresent","type":"request","name":"a.png"})",
         R"("checksum":"11ab96b2f4a4288197b05c308989e55638c14061","errorCode":0})"},
        {R"({"action":"imagePresent","type":"request","name":"b.png"})", R"("checksum":"","errorCode":3})"},
        {R"({"action":"removeImage","type":"request","name":"b.png"})", R"("type":"response","errorCode":3})"},
        {R"({"action":"removeImage","type":"request","name":"a.png"})", R"("type":"response","errorCode":0})"},
    };
    for (const Case& c : cases) {
        const std::string answer = ask(c.request);
        EXPECT_NE(answer.find(c.expected), std::string::npos) << c.request << " -> " << answer;
    }
    // The last case removed a.png from the work files.
    EXPECT_EQ(fake_.workFiles.count("a.png"), 0u);
}

TEST_F(PcdiRequests, HostileNamesChangeAndRevealNothing) {
    fake_.workFiles["cfg.xml"] = "<ovra pin='1234'/>";
    fake_.workFiles["client.key"] = "KEY";
    // The escaped \n and \t become a real newline and tab once the JSON is parsed.
    const std::string names[] = {"cfg.xml",    "client.key", "ca.crt",   "../cfg.xml", "/etc/shadow", "a/../../x",
                                 "events.xml", "ovra.log",   "up.7z",    "x.readErr",  "cfg_tmp.xml", "fileInfo.xml",
                                 "ttsInfo.xml", "statistics.stat", "new\\nline", "tab\\tname"};
    // Copy kept to prove that no request changed any work file.
    const auto before = fake_.workFiles;
    // Each name gets code 3 from getFile and imagePresent, 4 from removeImage and 2 from sendFile,
    // with no content and no checksum given back.
    for (const std::string& n : names) {
        const std::string name = "\"" + n + "\"";
        const std::string get = ask(R"({"action":"getFile","type":"request","name":)" + name + "}");
        EXPECT_NE(get.find(R"("content":"","errorCode":3)"), std::string::npos) << n << ": " << get;
        EXPECT_NE(ask(R"({"action":"imagePresent","type":"request","name":)" + name + "}")
                      .find(R"("checksum":"","errorCode":3)"),
                  std::string::npos)
            << n;
        EXPECT_NE(ask(R"({"action":"removeImage","type":"request","name":)" + name + "}").find(R"("errorCode":4)"),
                  std::string::npos)
            << n;
        EXPECT_NE(ask(R"({"action":"sendFile","type":"request","method":"base64","content":"QUJD","name":)" + name +
                      "}")
                      .find(R"("errorCode":2)"),
                  std::string::npos)
            << n;
    }
    EXPECT_EQ(fake_.workFiles, before);
    // No sendFile wrote a system file either.
    EXPECT_TRUE(fake_.systemFiles.empty());
}

TEST(PcdiNames, OnlySafeBaseNamesAndNoneOfTheProgramsOwn) {
    const tStringList vpn{"vpn/client.key"};
    using pcdi::NameVerdict;
    struct Case {
        std::string name;
        bool systemImage;
        NameVerdict verdict;
    } cases[] = {
        {"info2.png", false, NameVerdict::Allowed},   {std::string("a\0b.png", 7), false, NameVerdict::Unsafe},
        {"a/b.png", true, NameVerdict::Unsafe},       {"..", true, NameVerdict::Unsafe},
        {"client.key", false, NameVerdict::Kept},     {"client.key", true, NameVerdict::Allowed},
        {"oldcfg.xml", false, NameVerdict::Kept},     {"ovra.log", false, NameVerdict::Kept},
    };
    // A zero byte, a slash or ".." is Unsafe even for a system image; client.key, the base name of
    // the vpn list entry, is Kept as a work file but Allowed as a system image.
    for (const Case& c : cases)
        EXPECT_EQ(pcdi::judgeFileName(c.name, c.systemImage, vpn), c.verdict) << c.name;
}

TEST_F(PcdiRequests, SetSystemTime) {
    // utc gives code 9; localtime without all fields gives 1; only the complete request sets a
    // time.
    EXPECT_NE(ask(R"({"action":"setSystemTime","type":"request","format":"utc","year":2026})").find(R"("errorCode":9)"),
              std::string::npos);
    EXPECT_NE(ask(R"({"action":"setSystemTime","type":"request","format":"localtime","year":2026})")
                  .find(R"("errorCode":1)"),
              std::string::npos);
    EXPECT_NE(ask(R"({"action":"setSystemTime","type":"request","format":"localtime","year":2026,"month":3,)"
                  R"("day":4,"hour":5,"minute":6,"second":7})")
                  .find(R"("errorCode":0)"),
              std::string::npos);
    ASSERT_EQ(fake_.times.size(), 1u);
    // Fields are written without zero padding, followed by the source "pcdi".
    EXPECT_EQ(fake_.times[0], "2026-3-4 5:6:7 pcdi");
}

TEST_F(PcdiRequests, ChangeParameterLimitsStoresAndSaves) {
    const char* limited = R"({"action":"changeParameter","type":"request","name":"noConnectionFallbackTime","value":5000})";
    // 5000 is above the maximum 1200: the value is stored as 1200, saved once, and answered with
    // code 6.
    EXPECT_NE(ask(limited).find(R"("name":"noConnectionFallbackTime","errorCode":6)"), std::string::npos);
    EXPECT_EQ(settingsNow().ncFbTime, 1200);
    EXPECT_EQ(fake_.saves.size(), 1u);
    // The second request still gets 6, but the stored 1200 is unchanged, so nothing is saved.
    EXPECT_NE(ask(limited).find(R"("errorCode":6)"), std::string::npos);
    EXPECT_EQ(fake_.saves.size(), 1u) << "an unchanged value is not saved again";

    // serial is not editable: code 1.
    EXPECT_NE(ask(R"({"action":"changeParameter","type":"request","name":"serial","value":1})").find(R"("errorCode":1)"),
              std::string::npos);
    EXPECT_NE(ask(R"({"action":"changeParameter","type":"request","name":"realtimeImage","value":"/x/../rt.png"})")
                  .find(R"("errorCode":0)"),
              std::string::npos);
    // The path is cut to its base name.
    EXPECT_EQ(settingsNow().realtimeImage, "rt.png");
    ask(R"({"action":"changeParameter","type":"request","name":"deleteRealtimeImageOnFallback","value":false})");
    EXPECT_FALSE(fake_.optionFlags[CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK]);
    ask(R"({"action":"changeParameter","type":"request","name":"deviceName","value":"stop 8"})");
    EXPECT_EQ(fake_.deviceName, "stop 8");
}

TEST_F(PcdiRequests, ParameterListsDescribeAndReport) {
    // The plain list gives only name and current value; the description adds type, default, unit,
    // limits, invalid value and editable, with serial shown as not editable and without a default.
    const std::string values = ask(R"({"action":"parameter","type":"request"})");
    EXPECT_NE(values.find(R"({"name":"defaultImage","currentValue":"info1.png"})"), std::string::npos) << values;
    EXPECT_NE(values.find(R"({"name":"serial","currentValue":4711})"), std::string::npos);
    const std::string full = ask(R"({"action":"parameterDescription","type":"request"})");
    EXPECT_NE(full.find(R"({"name":"serial","type":"unsigned int","currentValue":4711,"editable":false})"),
              std::string::npos)
        << full;
    EXPECT_NE(full.find(R"({"name":"noConnectionFallbackTime","type":"unsigned int","default":180,"unit":"seconds",)"
                        R"("minValue":0,"maxValue":1200,"currentValue":180,"invalidValue":0,"editable":true})"),
              std::string::npos)
        << full;
    EXPECT_NE(full.find(R"({"name":"deleteRealtimeImageOnFallback","type":"boolean","default":true,)"
                        R"("currentValue":true,"editable":true})"),
              std::string::npos);
}

TEST_F(PcdiRequests, StateItemsAndVersionBase) {
    // 21.9 is reported as 21, so the value is cut, not rounded.
    fake_.systemState.panelTemperature[0] = 21.9;
    fake_.systemState.caseTemperature = -3;
    fake_.systemState.humidity_percent = 50;
    // heatingStage34On is reported as heating, and keystrokes[8] as vhcmActivationCount.
    fake_.systemState.heatingStage34On = true;
    fake_.systemState.keystrokes[8] = 5;
    const std::string state = ask(R"({"action":"state","type":"request"})");
    // The mobile block comes before the state block, with rssi as its first key.
    EXPECT_EQ(state.find(R"("mobile":{"rssi":{"value":)"), state.find("\"mobile\""));
    EXPECT_LT(state.find("\"mobile\""), state.find("\"state\":{"));
    for (const char* item : {R"("temp1":{"value":21,"unit":"degree"})", R"("tempCase":{"value":-3,"unit":"degree"})",
                             R"("heating":{"value":true})", R"("vhcmActivationCount":{"value":5})",
                             R"("freeRam":{"value":42,"unit":"%"})", R"("epdcState":true)",
                             R"("powerFailModeActive":false,"illuminationActive":false})"})
        EXPECT_NE(state.find(item), std::string::npos) << item << " in " << state;
    EXPECT_EQ(state.find("gyro"), std::string::npos);

    struct Case {
        int revision;
        const char* base;
    } cases[] = {{0, "Rev0"}, {4, "Rev4"}, {5, "Cape_Rev0"}, {6, "invalid"}, {-1, "invalid"}};
    for (const Case& c : cases) {
        fake_.hw.baseRevision = c.revision;
        EXPECT_NE(ask(R"({"action":"version","type":"request"})").find(std::string("\"base\":\"") + c.base + "\""),
                  std::string::npos)
            << c.revision;
    }
}

TEST_F(PcdiRequests, SendImageStoresAndShowsOnlyTheRealtimeImage) {
    // An image other than the realtime one is stored, decoded, but raises no event.
    EXPECT_NE(ask(R"({"action":"sendImage","type":"request","name":"other.png","method":"base64","content":"QUJD"})")
                  .find(R"("errorCode":0)"),
              std::string::npos);
    EXPECT_EQ(fake_.workFiles["other.png"], "ABC");
    EXPECT_TRUE(fake_.events.empty());

    // While the countdown runs, the realtime image is stored but not shown.
    countdown_ = true;
    ask(R"({"action":"sendImage","type":"request","name":"info2.png","method":"base64","content":"QUJD"})");
    EXPECT_TRUE(fake_.events.empty()) << "the countdown runs and the realtime image has low priority";
    countdown_ = false;
    ask(R"({"action":"sendImage","type":"request","id":"7","name":"info2.png","method":"base64","content":"QUJD"})");
    ASSERT_EQ(fake_.events.size(), 1u);
    // The show event carries name, 1 and the request's id 7.
    EXPECT_EQ(fake_.events[0], std::to_string(PK_EVENT_SHOW_CUSTOMER_IMAGE) + ":info2.png,1,7");

    // In emergency display mode showImage is refused with code 11.
    fake_.systemState.emergencyDisplayMode = true;
    EXPECT_NE(ask(R"({"action":"showImage","type":"request","name":"info2.png"})").find(R"("errorCode":11)"),
              std::string::npos);

    struct Case {
        const char* request;
        int code;
    } cases[] = {
        {R"({"action":"sendImage","type":"request","content":"QUJD","method":"base64"})", 1},
        {R"({"action":"sendImage","type":"request","name":"n.png","content":"QUJD"})", 1},
        {R"({"action":"sendImage","type":"request","name":"n.png","content":"QUJD","method":"hex"})", 9},
        {R"({"action":"sendImage","type":"request","name":"n.png","content":"!!","method":"base64"})", 3},
        {R"({"action":"sendImage","type":"request","name":"n.png"})", 1},
        {R"({"action":"sendImagePart","type":"request","name":"p.png","posX":1,"posY":2})", 1},
        {R"({"action":"sendImagePart","type":"request","name":"p.png","refName":"r.png","posY":2})", 1},
        {R"({"action":"sendImagePart","type":"request","name":"p.png","refName":"r.png","posX":"x","posY":2})", 1},
        {R"({"action":"sendImagePart","type":"request","name":"p.png","refName":"r.png","posX":"12","posY":2})", 3},
    };
    for (const Case& c : cases)
        EXPECT_NE(ask(c.request).find("\"errorCode\":" + std::to_string(c.code) + "}"), std::string::npos)
            << c.request;
    EXPECT_TRUE(fake_.logged("sendImagePart: warning: 'posX' is set as string, integer would be correct"));
    EXPECT_TRUE(fake_.logged("sendImagePart: referenced system image 'p.png' not present"));
}

} // namespace
