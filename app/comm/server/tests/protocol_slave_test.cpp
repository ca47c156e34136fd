/*
 * Exercises pk_protocolSlave through protHandler, which takes a serialized message in a blob and
 * leaves the serialized reply in the same blob, or empties it when there is none. exchange()
 * serializes a request, runs it and decodes the reply, and task() wraps a JSON task in a generic
 * request and parses the generic response's payload. The tests cover reply-version negotiation,
 * framebuffer and image messages, file tasks, setGloPos, the sleep notice's response handler, and
 * the texts and dBm figures of tMobileState. Every side effect is read back from the
 * FakeController, and log lines from the DfiLogCapture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dfi_log_capture.h"
#include "fake_controller.h"
#include "json/tJson.h"
#include "protocol/pk_messages.h"
#include "server/pk_protocolSlave.h"

namespace {

class ProtocolSlaveTest : public ::testing::Test {
protected:
    // fake.slave points back at the handler under test; fake is declared before slave, so it
    // exists when slave is built from fake.methods.
    ProtocolSlaveTest() : slave(nullptr, &fake.methods) { fake.slave = &slave; }

    // Sends one message as the server would; the decoded reply, or null.
    std::unique_ptr<pk_message> exchange(pk_message& request) {
        pk_serializer bytes;
        EXPECT_TRUE(request.serializeMsg(&bytes));
        tBlob blob(bytes.getBuf(), bytes.size());
        // The reply, if any, replaces the request's bytes in blob; an empty blob means no reply.
        slave.protHandler(pk_protocol::kAddressServer, &blob);
        if (blob.empty()) return nullptr;
        // The returned pointer owns the decoded message.
        return std::unique_ptr<pk_message>(pk_message::getMessage(&blob));
    }
    // A task as a generic request; the answer's object, or false.
    bool task(const char* json, tJson& answer) {
        // A version 4 request whose "json" member carries the task text.
        pk_messageGenericReq request(4);
        request.set("json", json);
        auto reply = exchange(request);
        // No reply comes for an unknown task or stage, so callers see false.
        if (!reply) return false;
        EXPECT_EQ(reply->type(), pk_message::TYPE_GENERIC_RSP);
        // Also false when the payload does not parse as JSON.
        return answer.parse(static_cast<pk_messageGenericRsp*>(reply.get())->getPayload());
    }

    DfiLogCapture log;
    FakeController fake;
    pk_protocolSlave slave;
};

TEST_F(ProtocolSlaveTest, StateRequestSetsTheReplyVersionWithinOneToFour) {
    struct {
        unsigned asked, used;
    } const cases[] = {{7, 4}, {0, 1}, {2, 2}};
    for (const auto& c : cases) {
        pk_messageStateReq request(c.asked);
        auto reply = exchange(request);
        ASSERT_TRUE(reply) << c.asked;
        EXPECT_EQ(reply->version(), c.used);
        EXPECT_EQ(slave.replyVersion(), c.used);
        const auto* state = static_cast<pk_messageStateRsp*>(reply.get());
        EXPECT_EQ(state->getDeviceSerial(), 4711u);
        EXPECT_EQ(state->getConfigChecksum(), tString("cfg-v") + tString::fromUInt(c.used));
        // Later replies keep the version.
        pk_messageStatisticsReq statistics(4);
        auto later = exchange(statistics);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->version(), c.used);
    }
    // reset() restores the default of 4.
    slave.reset();
    EXPECT_EQ(slave.replyVersion(), 4u);
}

TEST_F(ProtocolSlaveTest, FramebufferRequestAnswersOneFileOrNone) {
    for (bool readable : {true, false}) {
        fake.fbcReadable = readable;
        // Asked for framebuffer content, the reply holds one file named fbc of type image/png when
        // readable, and otherwise no file plus a log line.
        pk_messageImage request(4);
        request.setSendFramebufferContent(true);
        auto reply = exchange(request);
        ASSERT_TRUE(reply);
        const auto* image = static_cast<pk_messageImage*>(reply.get());
        if (!readable) {
            EXPECT_EQ(image->fileCount(), 0u);
            EXPECT_TRUE(log.contains("prtS: retrieving fbc FAILED"));
            continue;
        }
        ASSERT_EQ(image->fileCount(), 1u);
        EXPECT_EQ(image->getFile(0)->name, "fbc");
        EXPECT_EQ(image->getFile(0)->mimeType, "image/png");
    }
}

TEST_F(ProtocolSlaveTest, ReceivedImagesAreStoredByIdAndType) {
    pk_messageImage request(4);
    const char png[] = "png bytes";
    const char pdf[] = "pdf bytes";
    // The sent name plays no part: files are stored as image_id plus the id, with an extension
    // from the MIME type, so "../../etc/passwd" as image/png becomes image_id11.png.
    request.addFile(11, "../../etc/passwd", "image/png", tBlob(png, sizeof png));
    request.addFile(12, "x", "application/pdf", tBlob(pdf, sizeof pdf));
    auto reply = exchange(request);
    ASSERT_TRUE(reply);
    ASSERT_EQ(fake.saved.size(), 2u);
    EXPECT_EQ(fake.saved[0].name, "image_id11.png");
    EXPECT_EQ(fake.saved[1].name, "image_id12.pdf");
    EXPECT_FALSE(fake.saved[0].systemImage);
    // The reply lists what the device knows now.
    const auto* image = static_cast<pk_messageImage*>(reply.get());
    // The reply lists both stored files; the second has id 12.
    ASSERT_EQ(image->fileCount(), 2u);
    EXPECT_EQ(image->getFile(1)->id, 12u);
}

TEST_F(ProtocolSlaveTest, RemovalTakesOnlyTheImageOfThatExactName) {
    // image_id11.png starts like image_id1.png; id 1 must remove only the exact name, and id 2,
    // which matches no file, is logged as a failure.
    fake.images = {"image_id11.png", "image_id1.png"};
    pk_messageImage request(4);
    request.setRemoveImagesNotRelatedToSchedules(true);
    request.addFile(1, "", tString("cs"));
    request.addFile(2, "", tString("cs"));
    exchange(request);
    ASSERT_EQ(fake.removed.size(), 1u);
    EXPECT_EQ(fake.removed[0], "/work/image_id1.png");
    EXPECT_TRUE(log.contains("prtS: failed to remove file with uid: 2"));
}

TEST_F(ProtocolSlaveTest, SendFileAnswersWithoutTheContent) {
    tJson answer;
    // "AAEC" is four Base64 characters without padding, which gives three bytes; the string
    // imageId "77" is recorded as the number 77, and the answer leaves content out.
    ASSERT_TRUE(task(R"({"action":"handleTask","task":"addFile","stage":"sendFile","filename":"a.png",)"
                     R"("content":"AAEC","imageId":"77","id":3})",
                     answer));
    EXPECT_FALSE(answer.has("content"));
    EXPECT_TRUE(answer.getBool("result"));
    ASSERT_EQ(fake.saved.size(), 1u);
    EXPECT_EQ(fake.saved[0].name, "a.png");
    EXPECT_EQ(fake.saved[0].size, 3u);
    EXPECT_FALSE(fake.saved[0].systemImage);
    ASSERT_EQ(fake.imageInfos.size(), 1u);
    EXPECT_EQ(fake.imageInfos[0].second, 77u);
}

TEST_F(ProtocolSlaveTest, FileTasksRefuseNamesThatLeaveTheirDirectory) {
    struct {
        const char* json;
        const char* member;
    } const cases[] = {
        {R"({"action":"handleTask","task":"addFile","stage":"sendFile","filename":"../cfg.xml","content":"AA=="})",
         "result"},
        {R"({"action":"handleTask","task":"addFile","stage":"sendFile","filename":"a/b.png","content":"AA=="})",
         "result"},
        {R"({"action":"handleTask","task":"showFile","filename":"/etc/x.png"})", "result"},
        {R"({"action":"handleTask","task":"addFile","stage":"checkCs","filename":"..","cs":"x"})", "present"},
    };
    // presentSha1 equals the checkCs row's cs, so a false present there comes from the refused
    // name, not from a checksum mismatch.
    fake.presentSha1 = "x";
    for (const auto& c : cases) {
        tJson answer;
        ASSERT_TRUE(task(c.json, answer)) << c.json;
        // Each row reads its own member: result for the add and show rows, present for the
        // checksum stage.
        EXPECT_FALSE(answer.getBool(c.member)) << c.json;
    }
    EXPECT_TRUE(fake.saved.empty());
    EXPECT_TRUE(fake.shown.empty());
}

TEST_F(ProtocolSlaveTest, SystemFilesGoToTheSystemImageDirectoryOnlyWhenFlagged) {
    tJson answer;
    // Only an explicit systemFile true selects the system image directory; the second file,
    // without the member, is stored as a normal image.
    ASSERT_TRUE(task(R"({"action":"handleTask","task":"addFile","stage":"sendFile","filename":"logo.svg",)"
                     R"("content":"AA==","systemFile":true})",
                     answer));
    ASSERT_TRUE(task(R"({"action":"handleTask","task":"addFile","stage":"sendFile","filename":"b.png",)"
                     R"("content":"AA=="})",
                     answer));
    ASSERT_EQ(fake.saved.size(), 2u);
    EXPECT_TRUE(fake.saved[0].systemImage);
    EXPECT_FALSE(fake.saved[1].systemImage);
}

TEST_F(ProtocolSlaveTest, ShowFileWithoutFrameUsesTheRealtimeFrame) {
    // With no frame member, the shown file goes to the realtime frame set here, 3.
    fake.server.rtFrame = 3;
    tJson answer;
    ASSERT_TRUE(task(R"({"action":"handleTask","task":"showFile","filename":"a.png","realtime":true})", answer));
    EXPECT_TRUE(answer.getBool("result"));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].logicalDisplay, 3);
    EXPECT_TRUE(fake.shown[0].realtime);
    EXPECT_EQ(fake.shown[0].source, UPD_SRC_SERVER_SHOW_FILE);
}

TEST_F(ProtocolSlaveTest, UnknownTasksAndStagesGetNoAnswer) {
    tJson answer;
    // Both calls return false because no reply comes back; the refusal shows only in the log.
    EXPECT_FALSE(task(R"({"action":"handleTask","task":"format"})", answer));
    EXPECT_FALSE(task(R"({"action":"handleTask","task":"addFile","stage":"later"})", answer));
    EXPECT_TRUE(log.contains("prtS: invalid task: format"));
    EXPECT_TRUE(log.contains("prtS: invalid task stage: later"));
}

TEST_F(ProtocolSlaveTest, UndecodableMessagesGetNoReply) {
    // Two bytes do not decode as a message, so the handler empties the blob and nothing is sent
    // back.
    tBlob garbage("\x01\x00", 2);
    slave.protHandler(1, &garbage);
    EXPECT_TRUE(garbage.empty());
    EXPECT_TRUE(log.contains("prtS: deserialization failed"));
}

TEST_F(ProtocolSlaveTest, SetGlobalPositionKeepsThousandths) {
    tJson request, response;
    // Coordinates come in thousandths, so 48137 becomes 48.137; the fake records each pair as
    // (lon, lat).
    ASSERT_TRUE(request.parse(R"({"action":"setGloPos","lat":48137,"lon":11575})"));
    EXPECT_TRUE(slave.handleJsonTelegram(request, response, TLG_SRC_CENTRAL_SERVER, nullptr));
    // responseHasItems is false, so the response holds nothing to send.
    EXPECT_FALSE(pk_protocolSlave::responseHasItems(response));
    ASSERT_EQ(fake.positions.size(), 1u);
    EXPECT_DOUBLE_EQ(fake.positions[0].first, 11.575);
    EXPECT_DOUBLE_EQ(fake.positions[0].second, 48.137);
    // Only one of the two: nothing changes.
    ASSERT_TRUE(request.parse(R"({"action":"setGloPos","lat":48137})"));
    // Still true, though with only one coordinate nothing is stored.
    EXPECT_TRUE(slave.handleJsonTelegram(request, response, TLG_SRC_CENTRAL_SERVER, nullptr));
    EXPECT_EQ(fake.positions.size(), 1u);
}

// The answer to a notice decides; the server's silence sends the sign to
// sleep as well.
TEST_F(ProtocolSlaveTest, SleepNoticeAnswers) {
    tTelegramData telegram;
    // The timeout 5 is copied into responseTimeout_s; the payload is a generic request with action
    // "notify sleep" and the duration.
    ASSERT_TRUE(slave.notifySleep(&telegram, 600, 5));
    EXPECT_EQ(telegram.destination, 0xFFFFFFFBu);
    EXPECT_EQ(telegram.responseTimeout_s, 5);
    std::unique_ptr<pk_message> sent(pk_message::getMessage(&telegram.message));
    ASSERT_TRUE(sent);
    tJson notice;
    ASSERT_TRUE(notice.parse(static_cast<pk_messageGenericReq*>(sent.get())->getPayload()));
    EXPECT_EQ(notice.getString("action"), "notify sleep");
    EXPECT_EQ(notice.getInt("duration"), 600);
    // context travels in the telegram as an integer and is turned back into the pointer the
    // handler expects.
    void* context = reinterpret_cast<void*>(uintptr_t(telegram.context));

    pk_messageStateRsp wrongType(4);
    pk_serializer bytes;
    ASSERT_TRUE(wrongType.serializeMsg(&bytes));
    tBlob reply(bytes.getBuf(), bytes.size());
    // A reply of the wrong message type is ignored and raises no event.
    telegram.responseHandler(0xFFFFFFFBu, &reply, nullptr, false, context);
    EXPECT_TRUE(fake.events.empty());

    pk_messageGenericRsp generic(4);
    ASSERT_TRUE(generic.serializeMsg(&bytes));
    reply.setBlob(bytes.getBuf(), bytes.size());
    // A generic reply, here with no payload set, raises GO_TO_SLEEP with the duration as its
    // argument.
    telegram.responseHandler(0xFFFFFFFBu, &reply, nullptr, false, context);
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0].code, PK_EVENT_GO_TO_SLEEP);
    EXPECT_EQ(fake.events[0].args, tStringList{"600"});

    tTelegramData lowPower;
    ASSERT_TRUE(slave.notifySleepLowPower(&lowPower, 11500, 5));
    tBlob none;
    // The true flag with an empty blob is treated as a timeout; the low-power notice still sends
    // the device to sleep, with "16777215" and the voltage 11500 as arguments.
    lowPower.responseHandler(0xFFFFFFFBu, &none, nullptr, true, reinterpret_cast<void*>(uintptr_t(lowPower.context)));
    ASSERT_EQ(fake.events.size(), 2u);
    EXPECT_EQ(fake.events[1].args, (tStringList{"16777215", "11500"}));
    EXPECT_TRUE(log.contains("prtS: sleep notification response timed out, go to sleep anyway"));
    // Without a telegram to fill, notifySleep returns false.
    EXPECT_FALSE(slave.notifySleep(nullptr, 1, 5));
}

TEST(MobileState, FiguresAndTexts) {
    tMobileState s;
    // A fresh state reports 99 dBm and "invalid" for both mode and registration texts.
    EXPECT_EQ(s.rssi_dbm(), 99);
    EXPECT_STREQ(s.mode_str(), "invalid");
    EXPECT_STREQ(s.regState_str(), "invalid");
    // update with 99, 99 is refused, while 31, 0 is accepted; the rssi of 31 gives -51 dBm, rated
    // excellent, and an rssi of 0 gives -115, rated marginal.
    EXPECT_FALSE(s.update(99, 99, true));
    EXPECT_TRUE(s.update(31, 0, true));
    EXPECT_EQ(s.rssi_dbm(), -51);
    EXPECT_STREQ(s.condition(), "excellent");
    s.rssi = 0;
    EXPECT_EQ(s.rssi_dbm(), -115);
    EXPECT_STREQ(s.condition(), "marginal");
    s.regState = 5;
    EXPECT_STREQ(s.regState_str(), "registered (roaming)");
    EXPECT_STREQ(tMobileState::mode_str(MOBILE_RAN_UTRAN_HSDPA_HSUPA), "UTRAN w/HSDPA and HSUPA");
    tMobileState copy;
    // set copies the state, regState among its fields.
    copy.set(s);
    EXPECT_EQ(copy.regState, 5);
}

} // namespace
